// The bundle look-ups of the older driver: InitBundlePaths, called once
// before the look-ups with a code address inside the program, finds the
// bundle that holds the program's file (X.bundle/Contents/MacOS/x).
#ifndef LEGACYUTILITY_BUNDLEPATHS_H
#define LEGACYUTILITY_BUNDLEPATHS_H

#include <legacyutility/ClassicTypes.h>

namespace classic {

// Answers whether the code address lies in a file inside a bundle.
bool InitBundlePaths(void const* codeAddress);
// That bundle; without one, the process's main bundle.
ABundle GetMainBundle();
// The driver bundle, which holds the print module; no bundle without one.
ABundle GetPMBundle();

}  // namespace classic

#endif
