// The SVG file: a root <svg> of the picture's size in pixels, then the elements in painting order
// (a later one covers an earlier one): the page, the header, the keyboard, the rows, the measure
// lines and numbers, the notes (one <g> per voice run, holding the fill), the loop mark and the
// legend.
#include "formats/svg_roll.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <cmath>
#include <optional>
#include <string_view>
#include <vector>

namespace psgtune {
namespace {

constexpr int kTitleBaseline = 20;
constexpr int kTitleSize = 15;
constexpr int kSubtitleBaseline = 38;
constexpr int kSubtitleSize = 11;
// Works out at 58, between the subtitle's baseline at 38 and the grid's top at 64.
constexpr int kMeasureNumberBaseline = kRollGridTop - 6;
constexpr int kMeasureNumberSize = 10;
constexpr int kMeasureNumberRoom = 28;  // pixels a number needs ("200" and a gap)
// Must stay in ascending order: MeasureNumberStep takes the first step that leaves enough room.
constexpr std::array<int, 8> kMeasureNumberSteps{1, 2, 5, 10, 20, 50, 100, 200};
constexpr int kLoopMarkTop = 42;
constexpr int kLoopFlagWidth = 8;
constexpr int kLoopFlagHeight = 8;
constexpr int kMargin = 8;
constexpr int kKeyLabelInset = 4;
constexpr int kLargestKeyLabel = 10;
constexpr int kSmallestKeyLabel = 8;  // below this only the C rows are named, at this size
constexpr int kOutlineWidth = 2;
constexpr int kLegendGap = 12;
constexpr int kLegendLine = 18;
constexpr int kLegendSwatch = 12;
constexpr int kLegendText = 11;
constexpr int kLegendLoopSwatch = 4;
constexpr int kSmallestWidth = 480;  // room for the title and the legend's lines

constexpr RollColour kPage{0xff, 0xff, 0xff};
constexpr RollColour kText{0x21, 0x21, 0x21};
constexpr RollColour kKeyGap{0xbd, 0xbd, 0xbd};
constexpr RollColour kWhiteKey{0xff, 0xff, 0xff};
constexpr RollColour kBlackKey{0x3a, 0x3a, 0x3a};
constexpr RollColour kBlackKeyText{0xff, 0xff, 0xff};
constexpr RollColour kLowestPitchSwatch{0xbd, 0xbd, 0xbd};

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";  // U+FFFD

bool IsContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// The length of the valid UTF-8 sequence at the start of `text` that XML 1.0 may carry, or 0.
std::size_t XmlCharacterLength(std::string_view text) {
  // Reads byte 0 unchecked, so `text` must not be empty. The cast matters where char is signed:
  // bytes from 0x80 up would otherwise compare as negative.
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(0);
  if (lead < 0x80) return lead >= 0x20 || lead == '\t' || lead == '\n' || lead == '\r' ? 1 : 0;
  std::size_t length = 0;
  unsigned char low = 0x80;  // the range of the second byte
  unsigned char high = 0xBF;
  // 0xC0 and 0xC1 are left out because they could only begin overlong forms of ASCII.
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;   // no overlong forms
    if (lead == 0xED) high = 0x9F;  // no surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;  // nothing above U+10FFFF
  } else {
    return 0;
  }
  // The size test has to come first, as it keeps byte(1) from reading past a sequence cut short.
  // The range also proves that the second byte is a continuation, so the loop below starts at the
  // third.
  if (text.size() < length || byte(1) < low || byte(1) > high) return 0;
  for (std::size_t i = 2; i < length; ++i) {
    if (!IsContinuation(byte(i))) return 0;
  }
  // U+FFFE and U+FFFF are no characters of XML.
  if (length == 3 && lead == 0xEF && byte(1) == 0xBF && byte(2) >= 0xBE) return 0;
  return length;
}

// `text` as XML character data or an attribute's value.
std::string Escaped(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  while (!text.empty()) {
    const std::size_t length = XmlCharacterLength(text);
    if (length == 0) {
      out += kReplacement;
      // Dropping one byte, not the length the lead byte promised, keeps what follows a broken
      // sequence: E2 82 41 gives two replacements and then "A".
      text.remove_prefix(1);
      continue;
    }
    // The bytes of a longer sequence are all 0x80 or above, so its lead byte matches none of these
    // cases and the sequence is copied whole. The apostrophe stays as it is, so an attribute
    // holding this text must stand in double quotes.
    switch (text.front()) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      default:
        out.append(text.substr(0, length));
    }
    text.remove_prefix(length);
  }
  return out;
}

std::string Hex(const RollColour& colour) {
  constexpr std::string_view kDigits = "0123456789abcdef";
  std::string hex = "#";
  for (const std::uint8_t part : {colour.red, colour.green, colour.blue}) {
    hex += kDigits[part >> 4];
    hex += kDigits[part & 0xF];
  }
  return hex;
}

// Collects the file in one string, in call order, which is also the painting order. Numbers are
// written as given, so callers must pass sizes that are not negative.
class SvgText {
 public:
  // A rectangle filled with `fill`, or with its group's fill when there is none; `outlined`: the
  // dark outline of the notes the chip plays at its lowest pitch.
  void rect(int x, int y, int width, int height, std::optional<RollColour> fill,
            bool outlined = false) {
    out_ += "<rect x=\"" + N(x) + "\" y=\"" + N(y) + "\" width=\"" + N(width) + "\" height=\"" +
            N(height) + "\"";
    // Without the attribute the rectangle inherits the fill of the <g> around it, which notes()
    // relies on.
    if (fill) out_ += " fill=\"" + Hex(*fill) + "\"";
    if (outlined) {
      // SVG centres a stroke on the edge, so a width of 2 puts one pixel inside the note and one
      // outside it, over the gap to its neighbours.
      out_ += " stroke=\"" + Hex(kRollLowestPitchOutline) + "\" stroke-width=\"" +
              N(kOutlineWidth) + "\"";
    }
    out_ += "/>\n";
  }
  void text(int x, double y, int size, const RollColour& fill, std::string_view content,
            std::string_view extra = {}) {
    out_ += "<text x=\"" + N(x) + "\" y=\"" + Tenths(y) + "\" font-size=\"" + N(size) +
            "\" fill=\"" + Hex(fill) + "\"";
    // `extra` goes in unescaped and must be complete attributes, while `content` is escaped below.
    if (!extra.empty()) out_ += " " + std::string(extra);
    out_ += ">" + Escaped(content) + "</text>\n";
  }
  // Nothing is escaped here: text from the roll must go through Escaped() first, as draw() does
  // for the title.
  void raw(std::string_view text) { out_ += text; }
  std::string take() { return std::move(out_); }

  static std::string N(int value) { return std::to_string(value); }
  // A non-negative number to one decimal: "38.5", "20.0".
  static std::string Tenths(double value) {
    // Rounding to whole tenths before splitting lets a carry reach the integer part: 19.96 becomes
    // 200 and then "20.0". Building it from integers also keeps the decimal point a dot in any
    // locale.
    const auto tenths = static_cast<long>(std::lround(value * 10));
    return std::to_string(tenths / 10) + "." + std::to_string(tenths % 10);
  }

 private:
  std::string out_;
};

// The measures numbered: every one, or every second, fifth, tenth, ... when they are narrow.
int MeasureNumberStep(const PianoRoll& roll, const RollCell& cell) {
  // The first measure's width stands for all of them.
  const int width = roll.measures.empty() ? 0 : roll.measures.front().length * cell.width;
  // With 4 slots of 2 pixels a measure is 8 wide: steps 1 and 2 give 8 and 16, too little for 28,
  // and step 5 gives 40.
  for (const int step : kMeasureNumberSteps) {
    if (step * width >= kMeasureNumberRoom) return step;
  }
  // Reached when the width is 0, as in a roll without measures, since a single pixel times 200
  // would already be enough.
  return kMeasureNumberSteps.back();
}

bool AnyLowestPitch(const PianoRoll& roll) {
  return std::any_of(roll.notes.begin(), roll.notes.end(),
                     [](const RollNote& note) { return note.lowest_pitch; });
}

struct LegendLine {
  enum Kind { kVoice, kLowestPitch, kLoop };
  Kind kind;
  std::string text;
  RollColour colour;
};

std::vector<LegendLine> LegendOf(const PianoRoll& roll) {
  std::vector<LegendLine> lines;
  for (const RollVoice& voice : roll.voices)
    lines.push_back({LegendLine::kVoice, voice.name, voice.colour});
  // An outlined note gets no legend line when the roll has no meaning to print for it.
  if (AnyLowestPitch(roll) && !roll.lowest_pitch_meaning.empty()) {
    lines.push_back({LegendLine::kLowestPitch, roll.lowest_pitch_meaning, kLowestPitchSwatch});
  }
  if (roll.loop_measure) lines.push_back({LegendLine::kLoop, roll.loop_meaning, kRollLoopMark});
  return lines;
}

// Fixes all sizes on construction, then draw() writes the elements. Good for one draw(), because
// the text is moved out at its end.
class RollDrawing {
 public:
  // Example: 20 columns and 24 rows of 12 x 12 cells with 4 legend lines need 72 + 240 + 8 = 320
  // pixels across, raised to 480, and 64 + 288 + 12 + 72 + 8 = 444 down.
  RollDrawing(const PianoRoll& roll, const RollCell& cell)
      : roll_(roll),
        cell_(cell),
        rows_(static_cast<int>(roll.rows.size())),
        grid_width_(roll.columns() * cell.width),
        grid_height_(rows_ * cell.height),
        legend_(LegendOf(roll)),
        width_(std::max(kRollGridLeft + grid_width_ + kMargin, kSmallestWidth)),
        height_(kRollGridTop + grid_height_ + kLegendGap +
                static_cast<int>(legend_.size()) * kLegendLine + kMargin) {}

  std::string draw() {
    const std::string w = SvgText::N(width_);
    const std::string h = SvgText::N(height_);
    svg_.raw("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n");
    // The viewBox repeats the size in pixels, so one user unit is one pixel at the image's natural
    // size.
    svg_.raw("<svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.1\" width=\"" + w +
             "\" height=\"" + h + "\" viewBox=\"0 0 " + w + " " + h +
             "\" font-family=\"sans-serif\" shape-rendering=\"crispEdges\">\n");
    svg_.raw("<title>" + Escaped(roll_.title) + "</title>\n");
    svg_.rect(0, 0, width_, height_, kPage);
    svg_.text(kMargin, kTitleBaseline, kTitleSize, kText, roll_.title, "font-weight=\"bold\"");
    svg_.text(kMargin, kSubtitleBaseline, kSubtitleSize, kText, roll_.subtitle);
    keyboard();
    rows();
    measures();
    notes();
    loop_mark();
    legend();
    svg_.raw("</svg>\n");
    return svg_.take();
  }

 private:
  int row_top(int row) const { return kRollGridTop + row * cell_.height; }
  int column_left(int column) const { return kRollGridLeft + column * cell_.width; }

  void keyboard() {
    if (rows_ == 0) return;
    // The keys are painted a pixel smaller than their cells on top of this, and what stays visible
    // forms the lines between them.
    svg_.rect(0, kRollGridTop, kRollGridLeft, grid_height_, kKeyGap);
    // A label needs a pixel free above and below: height 10 leaves 8 and names all rows, height 9
    // leaves 7 and names the shaded ones.
    const bool every_row = cell_.height - 2 >= kSmallestKeyLabel;
    const int size = every_row ? std::min(cell_.height - 2, kLargestKeyLabel) : kSmallestKeyLabel;
    for (int r = 0; r < rows_; ++r) {
      const RollRow& row = roll_.rows[static_cast<std::size_t>(r)];
      svg_.rect(0, row_top(r), kRollGridLeft - 1, cell_.height - 1,
                row.black_key ? kBlackKey : kWhiteKey);
      if (!every_row && !row.shaded) continue;
      const RollColour& ink = row.black_key ? kBlackKeyText : kText;
      // The baseline that centres capitals (about 0.7 of the size high) in the row.
      const double baseline = row_top(r) + (cell_.height + 0.7 * size) / 2;
      svg_.text(kKeyLabelInset, baseline, size, ink, row.name);
      svg_.text(kRollGridLeft - kKeyLabelInset, baseline, size, ink, row.scientific_name,
                "text-anchor=\"end\"");
    }
  }

  void rows() {
    if (grid_width_ == 0) return;
    for (int r = 0; r < rows_; ++r) {
      // Other rows are not painted: the white page already shows there, the same colour as
      // kRollPlainRow.
      if (roll_.rows[static_cast<std::size_t>(r)].shaded) {
        svg_.rect(kRollGridLeft, row_top(r), grid_width_, cell_.height, kRollShadedRow);
      }
    }
  }

  void measures() {
    const int step = MeasureNumberStep(roll_, cell_);
    for (std::size_t i = 0; i < roll_.measures.size(); ++i) {
      const RollMeasure& measure = roll_.measures[i];
      const int x = column_left(measure.column);
      if (rows_ > 0) svg_.rect(x, kRollGridTop, 1, grid_height_, kRollMeasureLine);
      // Counts positions, not the measures' own numbers, so the first measure drawn is numbered
      // whatever its number is.
      if (i % static_cast<std::size_t>(step) == 0) {
        svg_.text(x + 2, kMeasureNumberBaseline, kMeasureNumberSize, kText,
                  std::to_string(measure.number));
      }
    }
    if (!roll_.measures.empty() && rows_ > 0) {
      // Closes the last measure. It lies one pixel column past the grid, inside the right margin.
      svg_.rect(kRollGridLeft + grid_width_, kRollGridTop, 1, grid_height_, kRollMeasureLine);
    }
  }

  void notes() {
    // Empty until the first note, and an empty optional differs from any voice, so voice 0 opens
    // its group too. A voice whose notes are not adjacent in the list gets several groups.
    std::optional<std::size_t> group;
    for (const RollNote& note : roll_.notes) {
      assert(note.voice < roll_.voices.size());
      if (group != note.voice) {
        if (group) svg_.raw("</g>\n");
        group = note.voice;
        svg_.raw("<g fill=\"" + Hex(roll_.voices[note.voice].colour) + "\">\n");
      }
      svg_.rect(column_left(note.column), row_top(note.row), note.length * cell_.width - 1,
                cell_.height - 1, std::nullopt, note.lowest_pitch);
    }
    if (group) svg_.raw("</g>\n");
  }

  void loop_mark() {
    if (!roll_.loop_measure) return;
    // loop_measure is an index into the measures, not a measure's number, and must be within
    // range.
    const int x = column_left(roll_.measures[*roll_.loop_measure].column);
    // Two pixels wide, straddling the measure's left edge, from above the measure numbers to the
    // grid's bottom.
    svg_.rect(x - 1, kLoopMarkTop, 2, kRollGridTop - kLoopMarkTop + grid_height_, kRollLoopMark);
    // A flag pointing right: from (x + 1, 42) to (x + 9, 46), back to (x + 1, 50), then closed.
    svg_.raw("<path d=\"M" + SvgText::N(x + 1) + " " + SvgText::N(kLoopMarkTop) + "l" +
             SvgText::N(kLoopFlagWidth) + " " + SvgText::N(kLoopFlagHeight / 2) + "l-" +
             SvgText::N(kLoopFlagWidth) + " " + SvgText::N(kLoopFlagHeight / 2) + "z\" fill=\"" +
             Hex(kRollLoopMark) + "\"/>\n");
  }

  void legend() {
    // This start and the step of kLegendLine must agree with the sum for height_ in the
    // constructor, or the last lines fall outside the image.
    int y = kRollGridTop + grid_height_ + kLegendGap;
    for (const LegendLine& line : legend_) {
      if (line.kind == LegendLine::kLoop) {
        // Centres the narrow bar in the swatch's column: (12 - 4) / 2 = 4 pixels in.
        svg_.rect(kMargin + (kLegendSwatch - kLegendLoopSwatch) / 2, y, kLegendLoopSwatch,
                  kLegendSwatch, line.colour);
      } else {
        svg_.rect(kMargin, y, kLegendSwatch, kLegendSwatch, line.colour,
                  line.kind == LegendLine::kLowestPitch);
      }
      svg_.text(kMargin + kLegendSwatch + kMargin, y + kLegendSwatch - 2, kLegendText, kText,
                line.text);
      y += kLegendLine;
    }
  }

  // Held by reference, so the roll must outlive the drawing. The order of these members matters:
  // they are initialised as declared, and the grid sizes need rows_, height_ needs legend_.
  const PianoRoll& roll_;
  const RollCell cell_;
  const int rows_;
  const int grid_width_;
  const int grid_height_;
  const std::vector<LegendLine> legend_;
  const int width_;
  const int height_;
  SvgText svg_;
};

}  // namespace

std::string SvgOfRoll(const PianoRoll& roll, const RollCell& cell) {
  // A side below 2 would leave a one-slot note no pixels once the gap is taken off.
  assert(cell.width >= kSmallestRollCell && cell.height >= kSmallestRollCell);
  return RollDrawing(roll, cell).draw();
}

}  // namespace psgtune
