// The save and load commands: the tune to and from a tune file (format in docs/tune-file.md).
#include "files/tune_file_commands.h"

#include <string>
#include <string_view>

#include "core/dialogue.h"
#include "core/messages.h"
#include "core/state.h"
#include "files/tune_file.h"
#include "platform/file_access.h"

namespace psgtune {
namespace {

constexpr std::string_view kFileNamePrompt = "FILE NAME? ";

// The file name typed, or empty after telling the user that none was given.
std::string AskFileName(Session& session) {
  std::string name = AskText(session, kFileNamePrompt);
  if (name.empty()) WriteLine(session, messages::kEmptyFileName);
  return name;
}

// One line naming what failed, the file and why: "CANNOT SAVE tune.tun: No such file or directory".
std::string Report(std::string_view what, const std::string& name, const std::string& why) {
  std::string line(what);
  line += ' ';
  line += name;
  line += ": ";
  line += why;
  return line;
}

}  // namespace

// Writes the five parameters and measures 1 to the measure count. A save that fails leaves the
// earlier file as it was and says why; the tune in memory is never touched.
void SaveTune(Session& session) {
  const std::string name = AskFileName(session);
  if (name.empty()) return;
  const Status status = WriteTuneFile(session.files, name, session.state.tune);
  if (!status.ok()) {
    WriteLine(session, Report(messages::kCannotSave, name, status.why()));
    return;
  }
  session.state.tune_as_saved = session.state.tune;
}

// Reads the whole file and checks all of it before anything of the tune changes: a file that
// cannot be read or is not a tune file leaves the tune as it was and says why.
void LoadTune(Session& session) {
  const std::string name = AskFileName(session);
  if (name.empty()) return;
  if (const Status loaded = LoadTuneFile(session, name); !loaded.ok()) {
    WriteLine(session, loaded.why());
  }
}

Status LoadTuneFile(Session& session, const std::string& name) {
  const Result<std::string> bytes = session.files.read_all(name, kLargestTuneFile);
  if (!bytes.ok()) return Status::Error(Report(messages::kCannotLoad, name, bytes.why()));
  if (const Status parsed = ParseTuneFile(*bytes, session.state.tune); !parsed.ok()) {
    return Status::Error(Report(messages::kNotATuneFile, name, parsed.why()));
  }
  session.state.tune_as_saved = session.state.tune;
  return Status();
}

}  // namespace psgtune
