/*
 * Runs one raster filter job and turns its end into an exit code. The signal relay and alarm
 * cleanup are installed before the filter exists, the filter works on the standard descriptors,
 * and any exception gives 1.
 */
#include <rasterjob/RasterFilterRun.h>

#include <rasterjob/ARasterFilter.h>
#include <rasterjob/AlarmCleanup.h>

#include <frontend/SignalRelay.h>

#include <trvutils/CriticalRegion.h>

#include <memory>
#include <utility>

int ExitCodeOfWaitStatus(int status)
{
    if ((status & 0x7F) == 0)
        return (status >> 8) & 0xFF;
    // Status 0x0300 gave 3 above; a stopped status is passed on whole, and one ended by a signal
    // gives 1.
    if ((status & 0x7F) == 0x7F)
        return status;
    return 1;
}

int RunRasterFilterJob(AJob const& job, std::optional<StartedRasterizer> started)
{
    __qv_register_thread();
    InstallSignalRelay();
    AlarmCleanup::Install();
    int result = 1;
    try {
        auto filter = std::make_unique<ARasterFilter>(job);
        if (started)
            filter->SetStartedRasterizer(std::move(*started));
        filter->Start(kStdInDescriptor, kStdOutDescriptor, kStdErrDescriptor);
        result = ExitCodeOfWaitStatus(filter->GetExitReason());
        filter->KeepModelToProcessEnd();
    } catch (...) {
        result = 1;
    }
    return result;
}
