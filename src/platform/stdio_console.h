// The Console on standard input and output, bytes passed through unchanged: the prompt is
// written and flushed, then one line is read (LF or CR LF), with no echo of its own.
#pragma once

#include <cstdio>

#include "platform/console.h"

namespace psgtune {

class StdioConsole final : public Console {
 public:
  // The streams must stay open while the console is in use.
  StdioConsole(std::FILE* in, std::FILE* out) : in_(in), out_(out) {}

  void write(std::string_view bytes) override;
  std::optional<std::string> read_line(std::string_view prompt) override;

 private:
  std::FILE* in_;
  std::FILE* out_;
};

}  // namespace psgtune
