// psgtune import SONG.mid [-o SONG.tun] [OPTION]...: a Standard MIDI File converted into a tune
// file (tools/import/midi_import.h has the rules), with a report of every change on standard
// error. Also the editor's start with a MIDI file: the imported tune loaded, as unsaved.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/status.h"
#include "tools/import/midi_import.h"

namespace psgtune {

class FileAccess;
struct Session;

// Runs the import tool on its arguments (those after "import"); returns the exit status: 0 when
// a tune file was written (whatever was reported), 1 for a MIDI file refused or a tune file not
// written (nothing is left under its name then), 2 for a bad command line.
int RunImport(const std::vector<std::string>& arguments);

// Whether `option` of import takes a value.
bool ImportTakesValue(std::string_view option);

// The text of psgtune import --help.
std::string ImportHelp();

// Whether `bytes` begin as a Standard MIDI File does (a header chunk, MThd).
bool LooksLikeMidi(std::string_view bytes);

// Reads the MIDI file `name` and converts it; why not in one line, naming the file.
Result<ImportedTune> ImportMidiFile(FileAccess& files, const std::string& name,
                                    const ImportChoices& choices);

// The editor's start with the MIDI file `name`: the imported tune in the session's tune, counted
// as unsaved; the report on standard error. A file that does not import: its line there, and
// the tune is left as it was.
void OpenMidiAtStart(Session& session, const std::string& name);

}  // namespace psgtune
