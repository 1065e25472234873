// The program's exit statuses, the same for the editor, the end of its run and every tool.
#pragma once

namespace psgtune {

inline constexpr int kExitSuccess = 0;
// A file that does not load, an output that cannot be written or a recording that stopped on
// the way, standard output that failed, a tune that had to be rescued and could not be.
inline constexpr int kExitFailure = 1;
inline constexpr int kExitUsage = 2;         // a bad command line
inline constexpr int kExitSignalBase = 128;  // ended by signal N: 128 + N, as shells report it

}  // namespace psgtune
