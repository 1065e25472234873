// The program's exit statuses, the same for the editor, the end of its run and every tool, and
// the one place that turns the kind of a Status into one.
#pragma once

#include "platform/status.h"

namespace psgtune {

inline constexpr int kExitSuccess = 0;
// A file that does not load, an output that cannot be written or a recording that stopped on
// the way, standard output that failed, a tune that had to be rescued and could not be.
inline constexpr int kExitFailure = 1;
inline constexpr int kExitUsage = 2;         // a bad command line
inline constexpr int kExitSignalBase = 128;  // ended by signal N: 128 + N, as shells report it

// The exit status of a run that ended with `status`: 0 when ok, 1 for a failure, 2 for a bad
// command line, 128 + N when signal N stopped it.
inline int ExitStatusOf(const Status& status) {
  switch (status.kind()) {
    case StatusKind::kOk:
      return kExitSuccess;
    case StatusKind::kFailure:
      return kExitFailure;
    case StatusKind::kUsage:
      return kExitUsage;
    case StatusKind::kStopped:
      return kExitSignalBase + status.signal();
  }
  return kExitFailure;
}

}  // namespace psgtune
