// Byte output to a file descriptor for the consoles: written at once and whole.
#pragma once

#include <string_view>

namespace psgtune {

// Writes all of `bytes` to `fd`, going on after an interrupted or partial write, so that a
// signal never loses output. Gives up silently when the descriptor fails (a terminal that has
// gone away).
void WriteAll(int fd, std::string_view bytes);

}  // namespace psgtune
