// Where the guide and the example tunes are for the program that runs: the installed ones beside
// an installed program, the checkout's for one run from its build folder.
#pragma once

#include <string>

namespace psgtune {

struct DocumentPlaces {
  std::string guide;     // the guide to a first session (docs/guide.md in the checkout)
  std::string examples;  // the folder of example tunes
};

// `cmake --install` puts the guide and the example tunes at fixed places below the prefix the
// program is installed to (share/doc/psgtune/guide.md and share/psgtune/examples beside
// bin/psgtune), so the program finds them from where it runs, whatever prefix the install was
// given. A program with no installed guide beside it names the checkout it was built from (or,
// when that has gone, the places in a checkout: docs/guide.md and examples/).
DocumentPlaces FindDocuments();

}  // namespace psgtune
