// The MIDI encoder's bytes, written out here from the format's description: the header chunk,
// the tempo track, note tracks with their delta times, and deltas too long for four bytes.
#include "formats/midi_file.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace psgtune {
namespace {

std::string Bytes(std::initializer_list<int> bytes) {
  std::string text;
  for (const int byte : bytes) text += static_cast<char>(byte);
  return text;
}

TEST(MidiEncoder, HeaderTempoTrackAndNoteTracks) {
  MidiSequence sequence;
  sequence.microseconds_per_quarter = 500'000;
  sequence.time_signature = MidiTimeSignature{3, 4};
  sequence.end_tick = 960;
  sequence.tracks.push_back({"Bass", 2, 80, 64, {{45, 0, 480}, {47, 480, 960}}});
  sequence.tracks.push_back({"Noise", kMidiPercussionChannel, std::nullopt, 64, {{38, 0, 960}}});
  const std::string expected =
      Bytes({'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1, 0, 3, 0x01, 0xE0}) +  // format 1, 480 a quarter
      Bytes({'M', 'T', 'r', 'k', 0, 0, 0, 20}) +
      Bytes({0, 0xFF, 0x58, 4, 3, 2, 24, 8}) +       // 3/4, a click a quarter
      Bytes({0, 0xFF, 0x51, 3, 0x07, 0xA1, 0x20}) +  // 500,000 us a quarter
      Bytes({0x87, 0x40, 0xFF, 0x2F, 0}) +           // the end at tick 960
      Bytes({'M', 'T', 'r', 'k', 0, 0, 0, 33}) + Bytes({0, 0xFF, 0x03, 4, 'B', 'a', 's', 's'}) +
      Bytes({0, 0xC2, 80}) +                               // channel 3 plays program 81
      Bytes({0, 0x92, 45, 64, 0x83, 0x60, 0x82, 45, 0}) +  // on at 0, off at 480
      Bytes({0, 0x92, 47, 64, 0x83, 0x60, 0x82, 47, 0}) +  // the next on at the same tick
      Bytes({0, 0xFF, 0x2F, 0}) +                          //
      Bytes({'M', 'T', 'r', 'k', 0, 0, 0, 22}) +
      Bytes({0, 0xFF, 0x03, 5, 'N', 'o', 'i', 's', 'e'}) +
      Bytes({0, 0x99, 38, 64, 0x87, 0x40, 0x89, 38, 0}) +  // channel 10, no program change
      Bytes({0, 0xFF, 0x2F, 0});
  EXPECT_EQ(EncodeMidiFile(sequence), expected);
}

TEST(MidiEncoder, ADeltaBeyondFourBytesIsSplitByEmptyTextEvents) {
  MidiSequence sequence;
  sequence.microseconds_per_quarter = 1;
  sequence.end_tick = 0x0FFFFFFF + 5;
  const std::string bytes = EncodeMidiFile(sequence);
  // The longest delta (four bytes), an empty text event, then the 5 ticks left and the end.
  EXPECT_TRUE(bytes.ends_with(Bytes({0xFF, 0xFF, 0xFF, 0x7F, 0xFF, 0x01, 0, 5, 0xFF, 0x2F, 0})));
  EXPECT_TRUE(EncodeMidiFile({}).find("MTrk") != std::string::npos);  // a tempo track at least
}

// The file made in pieces is the file made whole, each piece about as long as asked, and its
// length and its tracks' lengths are counted right: here with deltas that need empty text events.
TEST(MidiEncoder, PiecesMakeTheWholeFileOfTheCountedLength) {
  MidiSequence sequence;
  sequence.time_signature = MidiTimeSignature{3, 4};
  for (int t = 0; t < 3; ++t) {
    MidiTrack track{"Voice", static_cast<std::uint8_t>(t), std::uint8_t{80}, 64, {}};
    for (std::int64_t n = 0; n < 200; ++n) {
      const std::int64_t on = n * (std::int64_t{1} << 30);
      track.notes.push_back({40 + t, on, on + (std::int64_t{1} << 29)});
    }
    sequence.tracks.push_back(track);
  }
  sequence.end_tick = 200 * (std::int64_t{1} << 30);
  const std::string whole = EncodeMidiFile(sequence);
  std::string joined;
  int pieces = 0;
  EncodeMidiFile(sequence, 1000, [&](std::string_view piece) {
    EXPECT_LE(piece.size(), 1000u);
    joined += piece;
    ++pieces;
  });
  EXPECT_EQ(joined, whole);
  EXPECT_GT(pieces, 20);
  EXPECT_EQ(MidiFileLength(sequence), whole.size());
  const std::vector<std::uint64_t> lengths = MidiTrackLengths(sequence);
  ASSERT_EQ(lengths.size(), 4u);
  std::size_t at = 14;
  for (const std::uint64_t length : lengths) {
    const auto field = [&](std::size_t i) { return static_cast<std::uint8_t>(whole[at + 4 + i]); };
    EXPECT_EQ(whole.substr(at, 4), "MTrk");
    EXPECT_EQ(std::uint64_t{field(0)} << 24 | field(1) << 16 | field(2) << 8 | field(3), length);
    at += 8 + length;
  }
  EXPECT_EQ(at, whole.size());
}

}  // namespace
}  // namespace psgtune
