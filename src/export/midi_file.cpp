// The Standard MIDI File: a header chunk (MThd) and one track chunk (MTrk) per track; every event
// is a variable-length delta time in ticks and the event's bytes.
#include "export/midi_file.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string_view>
#include <vector>

#include "core/numbers.h"
#include "sound/voices.h"

namespace psgtune {
namespace {

constexpr int kFormatMultiTrack = 1;  // format 1: tracks played together
constexpr std::int64_t kTicksPerWhole = 4 * kMidiTicksPerQuarter;
constexpr std::int64_t kTicksPerSixteenth = kTicksPerWhole / 16;
constexpr int kLongestNumerator = 255;              // the time signature's numerator is one byte
constexpr std::int64_t kLongestDelta = 0x0FFFFFFF;  // 28 bits: four bytes of a delta time

constexpr std::uint8_t kNoteOff = 0x80;
constexpr std::uint8_t kNoteOn = 0x90;
constexpr std::uint8_t kProgramChange = 0xC0;
constexpr std::uint8_t kMeta = 0xFF;
constexpr std::uint8_t kMetaText = 0x01;
constexpr std::uint8_t kMetaTrackName = 0x03;
constexpr std::uint8_t kMetaEndOfTrack = 0x2F;
constexpr std::uint8_t kMetaTempo = 0x51;
constexpr std::uint8_t kMetaTimeSignature = 0x58;
// The metronome clicks once a quarter (24 MIDI clocks); eight 32nds make a quarter.
constexpr std::uint8_t kClocksPerClick = 24;
constexpr std::uint8_t kThirtySecondsPerQuarter = 8;

// The system plays every note at one volume, attenuation 6, 12 dB below full; in the General
// MIDI curve (40 log10(velocity / 127) dB) velocity 64 is 11.9 dB below full.
constexpr std::uint8_t kVelocity = 64;
// General MIDI program 81, "Lead 1 (square)": the chip's tone voices are square waves.
constexpr std::uint8_t kSquareLead = 80;

struct VoiceTrack {
  std::string_view name;
  std::uint8_t channel;  // 0-based: 9 is channel 10
};
// Voices 1 to 4; the fourth plays on the chip's noise channel, so it goes to the percussion
// channel of General MIDI.
constexpr std::array<VoiceTrack, 5> kVoiceTracks{
    {{"", 0}, {"Soprano", 0}, {"Alto", 1}, {"Bass", 2}, {"Noise", 9}}};
constexpr std::uint8_t kPercussionChannel = 9;
static_assert(kVoiceTracks.size() == kHighestVoice + 1, "a track for every voice the player plays");

// The events of one track, with their delta times.
class Track {
 public:
  // An event of `bytes` at `tick` (never before the last event's).
  void add(std::int64_t tick, std::initializer_list<std::uint8_t> bytes) {
    put_delta(tick - tick_);
    tick_ = tick;
    events_.insert(events_.end(), bytes.begin(), bytes.end());
  }
  void add_meta(std::int64_t tick, std::uint8_t type, std::string_view data) {
    add(tick, {kMeta, type});
    put_number(static_cast<std::int64_t>(data.size()));
    events_.insert(events_.end(), data.begin(), data.end());
  }
  // The track chunk, ended by the end-of-track event at `end_tick`.
  std::string chunk(std::int64_t end_tick) {
    add_meta(end_tick, kMetaEndOfTrack, "");
    std::string bytes = "MTrk";
    PutBigEndian(bytes, events_.size(), 4);
    bytes.append(events_.begin(), events_.end());
    return bytes;
  }

  static void PutBigEndian(std::string& bytes, std::uint64_t value, int width) {
    for (int i = width - 1; i >= 0; --i) bytes.push_back(static_cast<char>(value >> (8 * i)));
  }

 private:
  // A delta longer than four bytes hold is made of empty text events.
  void put_delta(std::int64_t delta) {
    while (delta > kLongestDelta) {
      put_number(kLongestDelta);
      events_.insert(events_.end(), {kMeta, kMetaText, 0});
      delta -= kLongestDelta;
    }
    put_number(delta);
  }
  // A variable-length number: seven bits a byte, the highest first, bit 7 set on all but the last.
  void put_number(std::int64_t value) {
    std::uint8_t groups[5];
    int count = 0;
    do {
      groups[count++] = static_cast<std::uint8_t>(value & 0x7F);
      value >>= 7;
    } while (value > 0);
    while (count > 1) events_.push_back(static_cast<std::uint8_t>(groups[--count] | 0x80));
    events_.push_back(groups[0]);
  }

  std::vector<std::uint8_t> events_;
  std::int64_t tick_ = 0;
};

std::string Bytes(std::initializer_list<std::uint8_t> bytes) {
  return std::string(bytes.begin(), bytes.end());
}

int Log2(int power_of_two) {
  int exponent = 0;
  while ((1 << exponent) < power_of_two) ++exponent;
  return exponent;
}

std::string TempoTrack(const MidiFile& file, std::int64_t end_tick) {
  Track track;
  if (const auto& signature = file.time_signature) {
    track.add_meta(0, kMetaTimeSignature,
                   Bytes({static_cast<std::uint8_t>(signature->numerator),
                          static_cast<std::uint8_t>(Log2(signature->denominator)), kClocksPerClick,
                          kThirtySecondsPerQuarter}));
  }
  const auto quarter = static_cast<std::uint64_t>(file.microseconds_per_quarter);
  track.add_meta(
      0, kMetaTempo,
      Bytes({static_cast<std::uint8_t>(quarter >> 16), static_cast<std::uint8_t>(quarter >> 8),
             static_cast<std::uint8_t>(quarter)}));
  return track.chunk(end_tick);
}

// One voice's notes over measures first to last.
std::string VoiceTrackOf(const Tune& tune, int voice, int first, int last,
                         std::int64_t ticks_per_slot) {
  const VoiceTrack& which = kVoiceTracks[static_cast<std::size_t>(voice)];
  const auto on = static_cast<std::uint8_t>(kNoteOn | which.channel);
  const auto off = static_cast<std::uint8_t>(kNoteOff | which.channel);
  Track track;
  track.add_meta(0, kMetaTrackName, which.name);
  if (which.channel != kPercussionChannel) {
    track.add(0, {static_cast<std::uint8_t>(kProgramChange | which.channel), kSquareLead});
  }
  constexpr int kNoKey = -1;
  int sounding = kNoKey;  // the key of the note sounding
  const auto start = [&](std::int64_t tick, int note_index) {
    sounding = note_index + kMidiKeyOfNoteIndex0;
    track.add(tick, {on, static_cast<std::uint8_t>(sounding), kVelocity});
  };
  const auto stop = [&](std::int64_t tick) {
    if (sounding != kNoKey) track.add(tick, {off, static_cast<std::uint8_t>(sounding), 0});
    sounding = kNoKey;
  };
  if (const HeldIntoMeasure held = HeldInto(tune, voice, first);
      held.kind == HeldIntoMeasure::kSounding) {
    start(0, held.note_index);
  }
  const int slots = RoundToWhole(tune.slots_per_measure);
  std::int64_t tick = 0;
  for (int m = first; m <= last; ++m) {
    const std::string& measure = tune.measures[static_cast<std::size_t>(m)];
    for (int j = 1; j <= slots; ++j, tick += ticks_per_slot) {
      const SlotAction action = ActionOf(SlotCodeAt(measure, slots, voice, j));
      if (action.kind == SlotAction::kHold) continue;
      stop(tick);
      if (action.kind == SlotAction::kNote) start(tick, action.note_index);
    }
  }
  stop(tick);
  return track.chunk(tick);
}

}  // namespace

std::optional<MidiTimeSignature> TimeSignatureOf(std::int64_t measure_ticks) {
  if (measure_ticks <= 0) return std::nullopt;
  // Sixteenths, thirty-seconds, 64ths, 128ths: the units whose ticks are whole (120, 60, 30, 15).
  for (std::int64_t denominator = 16; denominator <= 128; denominator *= 2) {
    const std::int64_t unit = kTicksPerWhole / denominator;
    if (measure_ticks % unit != 0) continue;
    std::int64_t numerator = measure_ticks / unit;
    while (numerator % 2 == 0 && denominator > 4) {
      numerator /= 2;
      denominator /= 2;
    }
    if (numerator > kLongestNumerator) return std::nullopt;
    return MidiTimeSignature{static_cast<int>(numerator), static_cast<int>(denominator)};
  }
  return std::nullopt;
}

std::int64_t TicksPerSlot(float shortest_note) {
  constexpr double kLongestSlotTicks = 0x1p40;  // far beyond any shortest note of a tune
  const double ticks = std::round(static_cast<double>(shortest_note) * kTicksPerSixteenth);
  return static_cast<std::int64_t>(std::clamp(ticks, 1.0, kLongestSlotTicks));
}

MidiFile MakeMidiFile(const Tune& tune, int first, int last, std::int64_t slot_us) {
  MidiFile file;
  file.ticks_per_slot = TicksPerSlot(tune.shortest_note);
  const auto quarter_of = [&] {
    const double quarter = std::round(static_cast<double>(slot_us) * kMidiTicksPerQuarter /
                                      static_cast<double>(file.ticks_per_slot));
    return std::max<std::int64_t>(1, static_cast<std::int64_t>(quarter));
  };
  while (quarter_of() > kLongestMidiQuarterUs) {
    file.ticks_per_slot *= 2;
    file.note_value_scale *= 2;
  }
  file.microseconds_per_quarter = quarter_of();
  const int slots = std::max(0, RoundToWhole(tune.slots_per_measure));
  file.time_signature = TimeSignatureOf(slots * file.ticks_per_slot);

  const int voices = VoicesPlayed(tune);
  const std::int64_t end_tick =
      std::max(0, last - first + 1) * static_cast<std::int64_t>(slots) * file.ticks_per_slot;
  std::string tracks = TempoTrack(file, end_tick);
  for (int v = 1; v <= voices; ++v)
    tracks += VoiceTrackOf(tune, v, first, last, file.ticks_per_slot);

  file.bytes = "MThd";
  Track::PutBigEndian(file.bytes, 6, 4);
  Track::PutBigEndian(file.bytes, kFormatMultiTrack, 2);
  Track::PutBigEndian(file.bytes, static_cast<std::uint64_t>(voices + 1), 2);
  Track::PutBigEndian(file.bytes, kMidiTicksPerQuarter, 2);
  file.bytes += tracks;
  return file;
}

}  // namespace psgtune
