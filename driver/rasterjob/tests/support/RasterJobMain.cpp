// Runs the raster filter job from a filter command line, as the driver's
// raster filter mode does; the end-to-end tests start it as CUPS would.
#include <rasterjob/RasterFilterRun.h>

#include <frontend/AJob.h>

#include <exception>

int main(int argc, char** argv)
{
    try {
        AJob const job(argv, argc);
        return RunRasterFilterJob(job);
    } catch (std::exception const&) {
        return 1;
    }
}
