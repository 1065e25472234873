/*
 * Reads prompted lines and writes raw bytes over two C streams.
 */
#include "platform/stdio_console.h"

namespace psgtune {

void StdioConsole::write(std::string_view bytes) { std::fwrite(bytes.data(), 1, bytes.size(), out_); }

std::optional<std::string> StdioConsole::read_line(std::string_view prompt) {
  write(prompt);
  std::fflush(out_);
  std::string line;
  int c = 0;
  while ((c = std::fgetc(in_)) != EOF && c != '\n') line.push_back(static_cast<char>(c));
  // Input that ends in "ab" without a line end still returns "ab"; the next call, finding nothing,
  // returns nullopt.
  if (c == EOF && line.empty()) return std::nullopt;
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

}  // namespace psgtune
