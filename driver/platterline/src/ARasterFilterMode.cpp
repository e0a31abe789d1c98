// The raster filter mode: the print path of a queue's job.
// (Placeholder until the print path is built: it refuses every job.)
#include <platterline/RunModes.h>

#include <cstdio>

IFilterRunMode* CreateRasterFilterMode(int /*argc*/, char** /*argv*/)
{
    std::fprintf(stderr, "ERROR: The raster filter is not available in this build\n");
    return nullptr;
}
