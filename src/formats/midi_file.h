// A Standard MIDI File (format 1) as bytes, for sequencers and DAWs: a tempo track (the tempo and
// the time signature), then one track of notes per part, on a grid of ticks. Pure: tracks of
// notes in, the file's bytes out (tools/tune_midi.h makes the tracks of a tune).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace psgtune {

// The file's division: ticks per quarter note.
inline constexpr int kMidiTicksPerQuarter = 480;
// The longest quarter a tempo event holds: 24 bits of microseconds (16.78 s).
inline constexpr std::int64_t kLongestMidiQuarterUs = 0xFFFFFF;
// The channel of percussion in General MIDI (channel 10, counted from 0), which takes no program.
inline constexpr std::uint8_t kMidiPercussionChannel = 9;

struct MidiTimeSignature {
  int numerator;
  int denominator;  // a power of two
  bool operator==(const MidiTimeSignature&) const = default;
};

// The time signature that shows a measure of `measure_ticks` ticks as one bar: its length in
// sixteenths over 16, or where that is no whole number in thirty-seconds over 32 (and so on down
// to 128ths), halved while the numerator is even and the denominator above 4 (16/16 is 4/4, 12/16
// is 3/4). nullopt when no signature MIDI holds (a numerator of 1 to 255) fits.
std::optional<MidiTimeSignature> TimeSignatureOf(std::int64_t measure_ticks);

// One note: `key` from tick `on` to tick `off`.
struct MidiNote {
  int key;  // 0 to 127
  std::int64_t on;
  std::int64_t off;
};

// One track of notes on one channel, named, with the program its channel plays (none on the
// percussion channel).
struct MidiTrack {
  std::string name;
  std::uint8_t channel;                 // 0 to 15
  std::optional<std::uint8_t> program;  // a General MIDI program, 0 to 127
  std::uint8_t velocity;                // of every note
  std::vector<MidiNote> notes;          // in time order, each ending before or as the next starts
};

// A tempo event after the first: from `tick` on, a quarter lasts `microseconds_per_quarter`.
struct MidiTempoChange {
  std::int64_t tick;
  std::int64_t microseconds_per_quarter;  // 1 to kLongestMidiQuarterUs
};

// What the file holds: the tempo (and its changes), the time signature (none: a sequencer shows
// 4/4), text events at the start of the tempo track, the tracks, all ending at `end_tick`.
struct MidiSequence {
  std::int64_t microseconds_per_quarter = 500'000;  // at most kLongestMidiQuarterUs
  std::vector<MidiTempoChange> tempo_changes;       // in time order, none before tick 0
  std::optional<MidiTimeSignature> time_signature;
  std::vector<std::string> texts;
  std::vector<MidiTrack> tracks;
  std::int64_t end_tick = 0;
};

// The file's bytes: the tempo track, then a track for each of `sequence`'s. A delta time longer
// than the four bytes of a MIDI delta hold is made of empty text events.
std::string EncodeMidiFile(const MidiSequence& sequence);

// The same bytes in pieces of about `piece_bytes`, each handed to `take` in order, so that a file
// of any length is made in a piece's memory (each track is counted before it is written, for its
// length field).
void EncodeMidiFile(const MidiSequence& sequence, std::size_t piece_bytes,
                    const std::function<void(std::string_view)>& take);

// The longest track chunk: its length field is 32 bits.
inline constexpr std::uint64_t kMidiLongestTrack = 0xFFFFFFFF;

// The lengths of the file's track chunks' events (the tempo track first), as their length fields
// count them, and the whole file's length (from those lengths, when they are known: each track
// is counted event by event).
std::vector<std::uint64_t> MidiTrackLengths(const MidiSequence& sequence);
std::uint64_t MidiFileLength(const MidiSequence& sequence);
std::uint64_t MidiFileLength(std::span<const std::uint64_t> track_lengths);

}  // namespace psgtune
