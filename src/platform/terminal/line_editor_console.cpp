#include "platform/terminal/line_editor_console.h"

#include <editline/readline.h>
#include <langinfo.h>
#include <unistd.h>

#include <algorithm>
#include <cassert>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "platform/os/signals.h"
#include "platform/terminal/console_io.h"

namespace psgtune {
namespace {

constexpr std::size_t kHistoryPerPrompt = 500;

// The state of the one line reading in progress, for the key reader that readline calls.
struct KeyReading {
  unsigned interrupts_before = 0;
  bool moved_to_end = false;  // after a Ctrl-C: the cursor was sent to the answer's end
  bool utf8 = false;
  bool in_use = false;  // a LineEditorConsole exists
};
KeyReading key_reading;

// After Ctrl-Z and fg: the shell has had the terminal in the meantime, so its modes are set for
// line editing again and the prompt with the answer typed so far is drawn anew on the line.
void RedrawAfterStop() {
  rl_deprep_terminal();
  rl_prep_terminal(0);
  WriteOutput(STDOUT_FILENO, "\r", true);
  rl_forced_update_display();
}

// The key that moves the cursor to the end of the answer (ed-move-to-end, in libedit's emacs and
// vi insert bindings alike).
constexpr int kEndOfLineKey = 0x05;  // Ctrl-E

// Reads one byte of a key from standard input; -1 at the end of input, on an error, or when a
// signal asks for the answer to be dropped. For a Ctrl-C the cursor is first sent to the end of
// the answer, where its ^C mark goes.
int ReadByte() {
  const InputWait wait = WaitForInput(STDIN_FILENO, key_reading.interrupts_before, RedrawAfterStop);
  if (wait == InputWait::kInterrupted && !key_reading.moved_to_end) {
    key_reading.moved_to_end = true;
    return kEndOfLineKey;
  }
  if (wait != InputWait::kReady) return -1;
  unsigned char byte = 0;
  for (;;) {
    const ssize_t count = read(STDIN_FILENO, &byte, 1);
    if (count == 1) return byte;
    if (count < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    // The terminal is in its raw mode here, so a Ctrl-D comes as a byte: no byte at all is a
    // terminal that has gone away, or an error.
    NoteIfHungUp(STDIN_FILENO, count < 0 ? errno : 0);
    return -1;
  }
}

// readline's key reader. It waits in poll() so that a signal ends the wait (readline's own
// reading would go on after Ctrl-C), and it hands over whole characters: readline takes what it
// returns as one wide character, so UTF-8 is decoded here.
int ReadKey(FILE*) {
  const int first = ReadByte();
  if (first < 0 || !key_reading.utf8 || first < 0xC2 || first > 0xF4) return first;
  const int continuations = first >= 0xF0 ? 3 : first >= 0xE0 ? 2 : 1;
  int code = first & (0x3F >> continuations);
  for (int i = 0; i < continuations; ++i) {
    const int next = ReadByte();
    if (next < 0) return -1;
    if ((next & 0xC0) != 0x80) return first;  // not UTF-8 after all: the lead byte alone
    code = (code << 6) | (next & 0x3F);
  }
  return code;
}

bool HasControlBytes(std::string_view text) {
  return std::any_of(text.begin(), text.end(), [](char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte < 0x20 || byte == 0x7F;
  });
}

}  // namespace

LineEditorConsole::LineEditorConsole() : modes_(STDIN_FILENO) {
  assert(!key_reading.in_use && "only one LineEditorConsole at a time");
  key_reading.in_use = true;
  key_reading.utf8 = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
  // The signals are the program's own (see signals.h): readline must not catch them.
  rl_catch_signals = 0;
  rl_getc_function = ReadKey;
  rl_instream = stdin;
  rl_outstream = stdout;
  rl_initialize();
  using_history();
  modes_.no_answer_awaited();
}

LineEditorConsole::~LineEditorConsole() {
  clear_history();
  key_reading.in_use = false;
}

void LineEditorConsole::write(std::string_view bytes) {
  WriteOutput(STDOUT_FILENO, bytes, true);
  const auto end = bytes.rfind('\n');
  if (end == std::string_view::npos) {
    line_so_far_.append(bytes);
  } else {
    line_so_far_.assign(bytes.substr(end + 1));
  }
}

std::optional<std::string> LineEditorConsole::read_line(std::string_view prompt) {
  if (RunMustEnd()) return std::nullopt;
  const std::string key(prompt);
  load_history(key);
  for (;;) {
    key_reading.interrupts_before = InterruptCount();
    key_reading.moved_to_end = false;
    const std::string shown = prompt_for(prompt);
    std::fflush(stdout);
    const std::unique_ptr<char, decltype(&std::free)> line(readline(shown.c_str()), &std::free);
    std::fflush(stdout);
    // readline gives the terminal back the modes it found: no echo until the next prompt.
    modes_.no_answer_awaited();
    if (line) {
      std::string answer(line.get());
      remember(key, answer);
      line_so_far_.clear();
      return answer;
    }
    // The answer was dropped (Ctrl-C: marked ^C, as shells do), or the input has ended: either
    // way a new line.
    const bool interrupted = InterruptCount() != key_reading.interrupts_before;
    WriteOutput(STDOUT_FILENO, interrupted && !RunMustEnd() ? "^C\n" : "\n", true);
    if (RunMustEnd() || !interrupted) {
      line_so_far_.clear();
      return std::nullopt;
    }
  }
}

std::string LineEditorConsole::prompt_for(std::string_view prompt) {
  if (line_so_far_.empty() || HasControlBytes(line_so_far_)) return std::string(prompt);
  WriteOutput(STDOUT_FILENO, "\r", true);
  return line_so_far_ + std::string(prompt);
}

void LineEditorConsole::load_history(const std::string& prompt) {
  clear_history();
  const auto found = history_.find(prompt);
  if (found == history_.end()) return;
  for (const auto& answer : found->second) add_history(answer.c_str());
}

void LineEditorConsole::remember(const std::string& prompt, const std::string& answer) {
  auto& answers = history_[prompt];
  if (answer.empty() || (!answers.empty() && answers.back() == answer)) return;
  answers.push_back(answer);
  if (answers.size() > kHistoryPerPrompt) answers.erase(answers.begin());
}

}  // namespace psgtune
