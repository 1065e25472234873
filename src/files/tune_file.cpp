// The tune file's writer and reader (docs/tune-file.md).
#include "files/tune_file.h"

#include <algorithm>
#include <array>
#include <vector>

#include "core/numbers.h"

namespace psgtune {
namespace {

constexpr char kLineFeed = '\n';
constexpr char kCarriageReturn = '\r';
constexpr std::size_t kParameterCount = 5;  // the parameter line's numbers, in Tune's order

constexpr std::array<float Tune::*, kParameterCount> kParameters{
    &Tune::shortest_note, &Tune::slots_per_measure, &Tune::measure_count, &Tune::voice_count,
    &Tune::tempo};

// The parameter line: each number in the number form (so blanks only between them), a line end.
std::string ParameterLine(const Tune& tune) {
  std::string line;
  for (const auto parameter : kParameters) line += NumberForm(tune.*parameter);
  line += kLineFeed;
  return line;
}

std::string Line(int number) { return "LINE " + std::to_string(number) + ": "; }

// The parameters every tune file keeps to (see kLargestSlotsPerMeasure); `at` goes before the
// message ("LINE 1: ").
Status CheckParameters(const Tune& tune, const std::string& at = "") {
  const float count = tune.measure_count;
  if (!(count >= 0 && count <= kHighestMeasure &&
        count == static_cast<float>(RoundToWhole(count)))) {
    return Status::Error(at + "MEASURE COUNT " + NumberText(count) +
                         " IS NOT A WHOLE NUMBER FROM 0 TO " + std::to_string(kHighestMeasure));
  }
  if (!(tune.voice_count >= 0 && tune.voice_count <= kLargestVoiceCount)) {
    return Status::Error(at + "VOICE COUNT " + NumberText(tune.voice_count) + " IS NOT FROM 0 TO " +
                         std::to_string(kLargestVoiceCount));
  }
  if (!(tune.slots_per_measure >= 0 && tune.slots_per_measure <= kLargestSlotsPerMeasure)) {
    return Status::Error(at + "SLOTS PER MEASURE " + NumberText(tune.slots_per_measure) +
                         " IS NOT FROM 0 TO " + std::to_string(kLargestSlotsPerMeasure));
  }
  return Status();
}

// Takes the next line off `rest`, without its line end. False when nothing is left;
// `ended` tells whether a line end closed the line (a file cut short has none).
bool TakeLine(std::string_view& rest, std::string_view& line, bool& ended) {
  if (rest.empty()) return false;
  const auto end = rest.find(kLineFeed);
  ended = end != std::string_view::npos;
  line = rest.substr(0, end);
  rest = ended ? rest.substr(end + 1) : std::string_view{};
  // Carriage returns before the line feed belong to the line end (CR LF, and CR CR LF of files
  // that went through two conversions); the writer never ends a measure with one.
  while (ended && !line.empty() && line.back() == kCarriageReturn) line.remove_suffix(1);
  return true;
}

// The blank-separated items of the parameter line.
std::vector<std::string> Items(std::string_view line) {
  std::vector<std::string> items;
  std::size_t at = 0;
  while ((at = line.find_first_not_of(" \t", at)) != std::string_view::npos) {
    const auto end = line.find_first_of(" \t", at);
    items.emplace_back(line.substr(at, end - at));
    at = end;
  }
  return items;
}

// Reads the parameter line into `tune`'s parameters.
Status ParseParameterLine(std::string_view line, Tune& tune) {
  const auto items = Items(line);
  if (items.size() != kParameterCount) {
    return Status::Error(Line(1) + "EXPECTED " + std::to_string(kParameterCount) +
                         " NUMBERS, FOUND " + std::to_string(items.size()));
  }
  for (std::size_t i = 0; i < kParameterCount; ++i) {
    if (!ParseNumber(items[i], tune.*kParameters[i])) {
      return Status::Error(Line(1) + "ITEM " + std::to_string(i + 1) + " IS NOT A NUMBER");
    }
  }
  return CheckParameters(tune, Line(1));
}

// The last line has no line feed: the file was cut short, or, when carriage returns stand in the
// line, its line ends are those of old Macintosh files (CR alone), which are not read.
std::string CutShort(int line_number, std::string_view line) {
  if (line.find(kCarriageReturn) != std::string_view::npos) {
    return Line(line_number) + "THE LINE ENDS ARE CR ONLY; LF OR CR LF LINE ENDS ARE READ";
  }
  return Line(line_number) + "NO LINE END, THE FILE IS CUT SHORT";
}

// The measures a save writes: 1 to the measure count (and never above measure 200).
int SavedMeasures(const Tune& tune) {
  return std::min(RoundToWhole(tune.measure_count), kHighestMeasure);
}

}  // namespace

Status CheckTuneFileLimits(const Tune& tune) {
  if (Status limits = CheckParameters(tune); !limits.ok()) return limits;
  const int count = RoundToWhole(tune.measure_count);
  std::size_t size = ParameterLine(tune).size();
  for (int i = 1; i <= count; ++i) {
    const std::string& measure = tune.measures[i];
    const std::string which = "MEASURE " + std::to_string(i);
    if (measure.find(kLineFeed) != std::string::npos) {
      return Status::Error(which + " HOLDS A LINE END (BYTE 10)");
    }
    if (!measure.empty() && measure.back() == kCarriageReturn) {
      return Status::Error(which + " ENDS IN A CARRIAGE RETURN (BYTE 13)");
    }
    size += measure.size() + 1;
  }
  static_assert(kLargestTuneFile == 16 * 1024 * 1024, "the message below names 16 MiB");
  if (size > kLargestTuneFile) return Status::Error("THE FILE WOULD BE LARGER THAN 16 MiB");
  return Status();
}

std::vector<std::string_view> TuneFilePieces(const Tune& tune, std::string& parameter_line) {
  static constexpr char kLineEnd[] = {kLineFeed};
  parameter_line = ParameterLine(tune);
  std::vector<std::string_view> pieces{parameter_line};
  const int count = SavedMeasures(tune);
  for (int i = 1; i <= count; ++i) {
    pieces.emplace_back(tune.measures[i]);
    pieces.emplace_back(kLineEnd, 1);
  }
  return pieces;
}

std::string FormatTuneFile(const Tune& tune) {
  std::string parameter_line;
  const auto pieces = TuneFilePieces(tune, parameter_line);
  std::size_t size = 0;
  for (const std::string_view piece : pieces) size += piece.size();
  std::string bytes;
  bytes.reserve(size);
  for (const std::string_view piece : pieces) bytes += piece;
  return bytes;
}

bool SavesTheSame(const Tune& a, const Tune& b) {
  if (ParameterLine(a) != ParameterLine(b)) return false;
  const int count = SavedMeasures(a);
  for (int i = 1; i <= count; ++i) {
    if (a.measures[i] != b.measures[i]) return false;
  }
  return true;
}

// The whole file is checked before anything of the tune changes; the measures are then made
// from the file's bytes and swapped in, so the tune is never held twice.
Status ParseTuneFile(std::string_view bytes, Tune& tune) {
  while (!bytes.empty() && bytes.back() == kEndOfFilePadding) bytes.remove_suffix(1);
  std::string_view line;
  bool ended = false;
  if (!TakeLine(bytes, line, ended)) return Status::Error("THE FILE IS EMPTY");
  if (!ended) return Status::Error(CutShort(1, line));

  Tune parameters;  // only its five parameters are used
  if (Status parsed = ParseParameterLine(line, parameters); !parsed.ok()) return parsed;
  const int count = RoundToWhole(parameters.measure_count);
  std::vector<std::string_view> lines;
  for (int i = 1; i <= count; ++i) {
    const int line_number = i + 1;
    if (!TakeLine(bytes, line, ended)) {
      return Status::Error(Line(line_number) + "FILE ENDS BEFORE MEASURE " + std::to_string(i) +
                           " OF " + std::to_string(count));
    }
    if (!ended) return Status::Error(CutShort(line_number, line));
    lines.push_back(line);
  }
  std::vector<std::string> measures(lines.begin(), lines.end());  // may throw: nothing changed
  for (const auto parameter : kParameters) tune.*parameter = parameters.*parameter;
  for (std::size_t i = 0; i < measures.size(); ++i) tune.measures[i + 1].swap(measures[i]);
  return Status();
}

Status WriteTuneFile(FileAccess& files, const std::string& name, const Tune& tune) {
  if (Status limits = CheckTuneFileLimits(tune); !limits.ok()) return limits;
  std::string parameter_line;
  return files.write_atomically(name, TuneFilePieces(tune, parameter_line));
}

Result<std::string> WriteNewTuneFile(FileAccess& files, const NameSequence& names,
                                     const Tune& tune) {
  if (Status limits = CheckTuneFileLimits(tune); !limits.ok()) return limits;
  std::string parameter_line;
  return files.write_new(names, TuneFilePieces(tune, parameter_line));
}

}  // namespace psgtune
