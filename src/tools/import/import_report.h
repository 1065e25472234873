// The report of an import: on standard error one line per kind of change, with its count and the
// first few places as measure:slot; as JSON (--report FILE.json) every change with its place and
// the MIDI event it came from.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "tools/import/midi_import.h"

namespace psgtune {

// How many places a line of the report shows before "and N more".
inline constexpr std::size_t kPlacesShown = 5;

// The lines, without line ends: what the tune is, then one line per kind of change (or that
// nothing changed), the tempo's difference from the file's last.
std::vector<std::string> ReportLines(const ImportedTune& imported, std::string_view tune_file);

// The JSON document of the report: the files, the tune's parameters, the tempo and every change.
std::string ReportJson(const ImportedTune& imported, std::string_view midi_file,
                       std::string_view tune_file);

}  // namespace psgtune
