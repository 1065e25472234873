// Byte output to a file descriptor for the consoles: written at once and whole.
#pragma once

#include <string_view>

namespace psgtune {

// Writes all of `bytes` to `fd`, going on after an interrupted or partial write, so that a
// signal never loses output. When the descriptor fails (a closed pipe, a terminal that has gone
// away) gives up and returns the errno; 0 when everything was written.
int WriteAll(int fd, std::string_view bytes);

// WriteAll for standard output: a failure is noted (NoteOutputFailure) so that the run ends.
// `terminal` tells whether `fd` was a terminal when the console was set up.
void WriteOutput(int fd, std::string_view bytes, bool terminal);

}  // namespace psgtune
