#include "BuildTreeBundle.h"

// No build tree: the installed driver finds its bundle around itself only.
// The test programs and tools of the build tree link the definition that
// names the build's bundle (BuildTreeBundlePath.cpp), which takes the place
// of this one.
__attribute__((weak)) char const* BuildTreeDriverBundle()
{
    return "";
}
