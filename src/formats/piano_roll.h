// A piano roll laid out for drawing: rows of pitch from the top down, columns of slots from the
// left, each note one run of cells, and the measures the columns fall in. The roll tool lays it
// out from a tune (tools/roll/roll_layout.h); the SVG writer (svg_roll.h) and the terminal roll
// draw it. Plain data: nothing here knows the tune model.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace psgtune {

struct RollColour {
  std::uint8_t red = 0;
  std::uint8_t green = 0;
  std::uint8_t blue = 0;
  bool operator==(const RollColour&) const = default;
};

// The loop's start, marked in this colour in the SVG and in the terminal alike.
inline constexpr RollColour kRollLoopMark{0xff, 0x87, 0x00};

// The sharp in the roll's UTF-8 text (RollRow::name, the legend's lines).
inline constexpr std::string_view kRollSharp = "\u266f";  // ♯

// One row of pitch.
struct RollRow {
  std::string name;             // the editor's name in UTF-8, the sharp as kRollSharp ("C♯3")
  std::string ascii_name;       // the same with "#" for the sharp ("C#3")
  std::string scientific_name;  // octaves counted from C ("C#4")
  bool shaded = false;          // a C row, shaded to find the octaves
  bool black_key = false;       // a sharp: a black key of the keyboard
  bool lowest_pitch = false;    // a note the chip can only play at its lowest pitch
};

// One voice of the legend.
struct RollVoice {
  std::string name;   // "Soprano"
  char letter = '?';  // its mark in the text grid: S, A, B, X
  RollColour colour;
};

// One note: `length` cells of one row from `column` on.
struct RollNote {
  std::size_t voice = 0;  // index into PianoRoll::voices
  int row = 0;            // 0 is the top row
  int column = 0;         // 0 is the first slot drawn
  int length = 1;
  bool lowest_pitch = false;  // marked: the chip plays it at its lowest pitch
  bool operator==(const RollNote&) const = default;
};

// One measure: `length` columns from `column` on.
struct RollMeasure {
  int number = 0;
  int column = 0;
  int length = 0;
  bool operator==(const RollMeasure&) const = default;
};

struct PianoRoll {
  std::string title;     // the tune file's name
  std::string subtitle;  // "tempo 4, 21.5 s, measures 1 to 16"
  std::vector<RollRow> rows;
  std::vector<RollMeasure> measures;  // one after the other from column 0
  std::vector<RollVoice> voices;
  std::vector<RollNote> notes;              // in drawing order: a later note covers an earlier one
  std::optional<std::size_t> loop_measure;  // index into measures: where the loop begins
  std::string lowest_pitch_meaning;  // the legend's line for marked notes, when there are any
  std::string loop_meaning;          // the legend's line for the loop mark

  // The columns of all measures together.
  int columns() const {
    return measures.empty() ? 0 : measures.back().column + measures.back().length;
  }
};

}  // namespace psgtune
