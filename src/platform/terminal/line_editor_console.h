// The Console on a terminal with line editing, through libedit's readline interface: the arrow
// keys move within the answer being typed, and up and down recall earlier answers to the same
// prompt ("PITCH, DURATION: " lines, file names, menu choices each have their own history).
// Ctrl-C drops the answer being typed, marks it with ^C at its end, as shells do, and shows the
// prompt again on a new line; Ctrl-D on an empty answer ends the input. While no answer is
// awaited the terminal does not echo (TerminalModes): what is typed ahead shows once, behind the
// prompt that reads it.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/console.h"
#include "platform/os/terminal_modes.h"

namespace psgtune {

class LineEditorConsole final : public Console {
 public:
  // Standard input and output must be terminals. readline keeps its state for the whole process,
  // so only one LineEditorConsole may exist at a time.
  LineEditorConsole();
  ~LineEditorConsole() override;
  LineEditorConsole(const LineEditorConsole&) = delete;
  LineEditorConsole& operator=(const LineEditorConsole&) = delete;

  void write(std::string_view bytes) override;
  std::optional<std::string> read_line(std::string_view prompt) override;

 private:
  // readline's prompt for `prompt`: the output since the last line end is given to readline with
  // it (the cursor is first sent back to the start of the line), so that readline knows the
  // column where the answer starts and redraws the whole line when the answer is edited.
  std::string prompt_for(std::string_view prompt);
  void load_history(const std::string& prompt);
  void remember(const std::string& prompt, const std::string& answer);

  TerminalModes modes_;
  std::string line_so_far_;  // output written since the last line end
  std::map<std::string, std::vector<std::string>, std::less<>> history_;  // answers per prompt
};

}  // namespace psgtune
