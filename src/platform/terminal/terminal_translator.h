// Turns the editor's terminal bytes into what today's terminals (xterm, GNOME Terminal, tmux,
// the Linux console, macOS Terminal) show as intended:
//   ESC Y row column (each plus 32)  ->  CSI row+1 ; column+1 H, CSI K   (the ANSI cursor
//                                        position, then the rest of that line erased)
//   ESC y 5 (cursor on)              ->  CSI ? 25 h, CSI J   (then the rest of the screen erased)
//   byte 156 (the listing's sharp)   ->  the sharp mark of the character set ("♯" or "#")
// Everything else passes as written. A sequence split across two pieces of output is still
// recognised: its beginning is held back until the rest comes.
#pragma once

#include <string>
#include <string_view>

namespace psgtune {

// The sharp mark for a terminal: "♯" (U+266F, UTF-8) when the locale's character set is UTF-8,
// "#" otherwise and on the Linux console (TERM=linux), whose fonts lack the sign. Either one is a
// single column wide, so listing rows keep five columns per slot.
std::string SharpMarkFor(std::string_view codeset, std::string_view term);

class TerminalTranslator {
 public:
  explicit TerminalTranslator(std::string sharp_mark);

  // Translates the next piece of output.
  std::string translate(std::string_view bytes);

  // Hands back, as written, the beginning of a sequence that is still being held (for output that
  // must be shown now, before an answer is read). Empty when nothing is held.
  std::string release();

 private:
  // Translates the escape sequence at the start of `bytes` into `out` and returns how many bytes
  // it took, or 0 when `bytes` ends before the sequence does.
  std::size_t translate_escape(std::string_view bytes, std::string& out) const;
  void translate_byte(unsigned char byte, std::string& out);

  std::string sharp_mark_;
  bool utf8_;                 // the sharp mark is UTF-8, so the output is taken to be UTF-8 too
  int continuation_due_ = 0;  // UTF-8 continuation bytes still due within a character
  std::string held_;          // the beginning of an unfinished escape sequence
};

}  // namespace psgtune
