// The Standard MIDI File: a header chunk (MThd) and one track chunk (MTrk) per track; every event
// is a variable-length delta time in ticks and the event's bytes.
#include "formats/midi_file.h"

#include <initializer_list>
#include <string_view>

namespace psgtune {
namespace {

constexpr int kFormatMultiTrack = 1;  // format 1: tracks played together
constexpr std::int64_t kTicksPerWhole = 4 * kMidiTicksPerQuarter;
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

void PutBigEndian(std::string& bytes, std::uint64_t value, int width) {
  for (int i = width - 1; i >= 0; --i) bytes.push_back(static_cast<char>(value >> (8 * i)));
}

// The events of one track, with their delta times: counted only, or appended to `out` and handed
// on whenever a piece is full.
class Track {
 public:
  // Counts the events' bytes.
  Track() = default;
  // Appends the events to `out`, handing it to `take` (and clearing it) each time it holds
  // `piece_bytes`.
  Track(std::string& out, std::size_t piece_bytes,
        const std::function<void(std::string_view)>& take)
      : out_(&out), piece_bytes_(piece_bytes), take_(&take) {}

  // An event of `bytes` at `tick` (never before the last event's).
  void add(std::int64_t tick, std::initializer_list<std::uint8_t> bytes) {
    put_delta(tick - tick_);
    tick_ = tick;
    for (const std::uint8_t byte : bytes) put(byte);
  }
  void add_meta(std::int64_t tick, std::uint8_t type, std::string_view data) {
    add(tick, {kMeta, type});
    put_number(static_cast<std::int64_t>(data.size()));
    for (const char c : data) put(static_cast<std::uint8_t>(c));
  }
  // The end-of-track event at `end_tick`; the bytes of the events, all told.
  std::uint64_t end(std::int64_t end_tick) {
    add_meta(end_tick, kMetaEndOfTrack, "");
    return length_;
  }

 private:
  void put(std::uint8_t byte) {
    ++length_;
    if (out_ == nullptr) return;
    out_->push_back(static_cast<char>(byte));
    if (out_->size() >= piece_bytes_) {
      (*take_)(*out_);
      out_->clear();
    }
  }
  // A delta longer than four bytes hold is made of empty text events.
  void put_delta(std::int64_t delta) {
    while (delta > kLongestDelta) {
      put_number(kLongestDelta);
      for (const std::uint8_t byte : {kMeta, kMetaText, std::uint8_t{0}}) put(byte);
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
    while (count > 1) put(static_cast<std::uint8_t>(groups[--count] | 0x80));
    put(groups[0]);
  }

  std::string* out_ = nullptr;
  std::size_t piece_bytes_ = 0;
  const std::function<void(std::string_view)>* take_ = nullptr;
  std::uint64_t length_ = 0;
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

void TempoTrack(const MidiSequence& sequence, Track& track) {
  if (const auto& signature = sequence.time_signature) {
    track.add_meta(0, kMetaTimeSignature,
                   Bytes({static_cast<std::uint8_t>(signature->numerator),
                          static_cast<std::uint8_t>(Log2(signature->denominator)), kClocksPerClick,
                          kThirtySecondsPerQuarter}));
  }
  for (const std::string& text : sequence.texts) track.add_meta(0, kMetaText, text);
  const auto tempo = [&](std::int64_t tick, std::int64_t microseconds_per_quarter) {
    const auto quarter = static_cast<std::uint64_t>(microseconds_per_quarter);
    track.add_meta(
        tick, kMetaTempo,
        Bytes({static_cast<std::uint8_t>(quarter >> 16), static_cast<std::uint8_t>(quarter >> 8),
               static_cast<std::uint8_t>(quarter)}));
  };
  tempo(0, sequence.microseconds_per_quarter);
  for (const MidiTempoChange& change : sequence.tempo_changes) {
    tempo(change.tick, change.microseconds_per_quarter);
  }
}

void NoteTrack(const MidiTrack& notes, Track& track) {
  const auto on = static_cast<std::uint8_t>(kNoteOn | notes.channel);
  const auto off = static_cast<std::uint8_t>(kNoteOff | notes.channel);
  track.add_meta(0, kMetaTrackName, notes.name);
  if (notes.program) {
    track.add(0, {static_cast<std::uint8_t>(kProgramChange | notes.channel), *notes.program});
  }
  for (const MidiNote& note : notes.notes) {
    const auto key = static_cast<std::uint8_t>(note.key);
    track.add(note.on, {on, key, notes.velocity});
    track.add(note.off, {off, key, 0});
  }
}

// The events of track `index` of the file (0 the tempo track) into `track`, ended.
std::uint64_t EventsOf(const MidiSequence& sequence, std::size_t index, Track& track) {
  if (index == 0) {
    TempoTrack(sequence, track);
  } else {
    NoteTrack(sequence.tracks[index - 1], track);
  }
  return track.end(sequence.end_tick);
}

constexpr std::size_t kChunkHeadBytes = 8;  // a chunk's id ("MThd", "MTrk") and its length
constexpr std::size_t kHeaderChunkBytes = kChunkHeadBytes + 6;  // "MThd", 6, and its six bytes

std::string HeaderChunk(const MidiSequence& sequence) {
  std::string bytes = "MThd";
  PutBigEndian(bytes, kHeaderChunkBytes - kChunkHeadBytes, 4);
  PutBigEndian(bytes, kFormatMultiTrack, 2);
  PutBigEndian(bytes, sequence.tracks.size() + 1, 2);
  PutBigEndian(bytes, kMidiTicksPerQuarter, 2);
  return bytes;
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

void EncodeMidiFile(const MidiSequence& sequence, std::size_t piece_bytes,
                    const std::function<void(std::string_view)>& take) {
  std::string out = HeaderChunk(sequence);
  for (std::size_t index = 0; index <= sequence.tracks.size(); ++index) {
    Track counting;
    out += "MTrk";
    PutBigEndian(out, EventsOf(sequence, index, counting), 4);
    Track track(out, piece_bytes, take);
    EventsOf(sequence, index, track);
  }
  if (!out.empty()) take(out);
}

std::string EncodeMidiFile(const MidiSequence& sequence) {
  std::string bytes;
  EncodeMidiFile(sequence, std::size_t{1} << 20, [&](std::string_view piece) { bytes += piece; });
  return bytes;
}

std::vector<std::uint64_t> MidiTrackLengths(const MidiSequence& sequence) {
  std::vector<std::uint64_t> lengths;
  for (std::size_t index = 0; index <= sequence.tracks.size(); ++index) {
    Track counting;
    lengths.push_back(EventsOf(sequence, index, counting));
  }
  return lengths;
}

std::uint64_t MidiFileLength(const MidiSequence& sequence) {
  return MidiFileLength(MidiTrackLengths(sequence));
}

std::uint64_t MidiFileLength(std::span<const std::uint64_t> track_lengths) {
  std::uint64_t length = kHeaderChunkBytes;
  for (const std::uint64_t events : track_lengths) length += kChunkHeadBytes + events;
  return length;
}

}  // namespace psgtune
