// The raster filter mode: the print path of a queue's job.
#include <platterline/RunModes.h>

#include <rasterjob/ARasterFilterMode.h>

IFilterRunMode* CreateRasterFilterMode(int argc, char** argv)
{
    return CreateRasterJobFilterMode(argc, argv);
}
