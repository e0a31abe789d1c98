// platterline-classic: the older build of the raster driver. Started with
// "server", it is the PPD repository server; otherwise the CUPS filter of
// one print job.
#include <classicentry/ClassicEntry.h>

#include <posix/WaitUntilPipeIsRead.h>

#include <chrono>

int main(int argc, char** argv)
{
    int const result =
        classic::RunEntry(argc, argv, reinterpret_cast<void const*>(&main), classic::MakeRasterFilterJob);
    // A failed job's reason reaches the scheduler before the exit does: one
    // that reaped the filter first would show its own "Filter failed".
    if (result != 0)
        posix::WaitUntilPipeIsRead(2, std::chrono::seconds(10));
    return result;
}
