// The command line's tools beside the editor: `psgtune TOOL ARGUMENT...` runs one (import,
// render, list, roll, info, tones, help), `psgtune FILE.tun` (or `SONG.mid`) or `psgtune open
// FILE` starts the editor with a tune file loaded (or a MIDI file imported), and anything else is
// the editor's command line.
#pragma once

#include <string>
#include <vector>

#include "platform/status.h"

namespace psgtune {

struct Session;

// What the command line asks for.
struct CommandLine {
  bool ended = false;  // a tool has run, or the command line was refused: the run ends
  Status status;       // with this status, its line told
  std::vector<std::string> editor_arguments;  // otherwise the editor's options,
  std::string tune_file;                      // and the tune file to load first, or empty
};

// Finds the tool that `arguments` (those after the program name) name: the first one that is
// neither an option nor an option's value. Runs it, or tells the editor's part: no such word, a
// word ending in ".tun", or "open FILE". A tool that fails, and an unknown tool, is one line on
// standard error ("psgtune render: ...") and a status of its kind.
CommandLine RunTools(const std::vector<std::string>& arguments);

// The text of psgtune --help and psgtune help: the editor's options and the tools.
std::string EditorHelp();

// Loads the tune file `name` into the session as menu choice 5 would, before the first menu, or
// imports the MIDI file `name` (tools/import/import_tool.h), its report's lines to `report`. A
// file that does not load or import: why not, and the editor goes on with no tune.
Status OpenAtStart(Session& session, const std::string& name, const WarningSink& report);

}  // namespace psgtune
