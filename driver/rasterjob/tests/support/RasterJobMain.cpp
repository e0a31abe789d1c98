// Runs the raster filter mode from a filter command line, as the driver
// program does; the print-run tests start it as CUPS would start a filter.
// For the tests of the job's waits, TRV_TEST_WAIT_LIMITS="READY,END,KEEPALIVE"
// (seconds) sets shorter limits; the driver program has no such setting.
#include <rasterjob/ARasterFilter.h>
#include <rasterjob/ARasterFilterMode.h>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv)
{
    if (char const* limits = std::getenv("TRV_TEST_WAIT_LIMITS")) {
        ARasterFilter::WaitLimits wait;
        if (std::sscanf(limits, "%d,%d,%d", &wait.readySeconds, &wait.endOfJobSeconds, &wait.keepAliveSeconds) == 3)
            ARasterFilter::SetWaitLimits(wait);
    }
    IFilterRunMode* mode = CreateRasterJobFilterMode(argc, argv);
    if (mode == nullptr)
        return 1;
    int const result = mode->Run();
    mode->Release();
    return result;
}
