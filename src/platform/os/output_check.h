// The checks of the files a run will write (the outputs named on its command line), made before
// any of them is created or truncated: a run that cannot start leaves every file as it was.
#pragma once

#include <span>
#include <string>

#include "platform/status.h"

namespace psgtune {

// Ok when no file is named twice among `paths`, neither by the same name nor through another
// path to it (a link, "./"); otherwise which names meet, in one line. Two outputs in one file
// would write over each other, and one of them would be lost.
Status CheckOutputsDistinct(std::span<const std::string> paths);

// Ok when each of `paths` can be written: an existing file the caller may write (not a folder,
// not write-protected; a device such as /dev/null may be named), or a new name in a folder that
// exists and can be written. Otherwise the first that cannot, and why ("cannot write
// nodir/x.wav: No such file or directory").
Status CheckOutputsWritable(std::span<const std::string> paths);

}  // namespace psgtune
