// Platterline: the disc printer's CUPS raster driver. One program plays the
// queue's filter, the CUPS driver interface, the auto-setup tool and the
// build's generators; the command line picks the role. The queue's filter
// is the start program, which runs the job program (PlatterlineJob) for a
// job whose rasterizer it started, and this program for every other call
// and for a job whose PPD only this program reads.
#include <frontend/IFilterRunMode.h>
#include <platterline/CloseInheritedDescriptors.h>
#include <platterline/RunModes.h>
#include <posix/WaitUntilPipeIsRead.h>

#include <chrono>

int main(int argc, char** argv)
{
    CloseInheritedDescriptors();
    IFilterRunMode* mode = CreateRunMode(argc, argv);
    if (mode == nullptr)
        return 1;
    int const result = mode->Run();
    mode->Release();
    // A failed job's reason reaches the scheduler before the exit does: one
    // that reaped the filter first would show its own "Filter failed".
    if (result != 0)
        posix::WaitUntilPipeIsRead(2, std::chrono::seconds(10));
    return result;
}
