/*
 * Picks server or filter by the first argument and returns the outcome as an exit code. The filter
 * path starts the relay, builds the job, runs it and reads its wait status. Exceptions there end
 * in code 1, so the relay stop is still reached.
 */
#include <classicentry/ClassicEntry.h>

#include <legacyutility/BundlePaths.h>
#include <repository/ARepositoryServer.h>

#include <frontend/AJob.h>
#include <frontend/AProcess.h>
#include <frontend/SignalRelay.h>
#include <rasterjob/RasterFilterRun.h>

#include <trvutils/CriticalRegion.h>

#include <cstring>

namespace classic {

int RunEntry(int argc, char** argv, void const* codeAddress, FilterJobMaker makeFilter)
{
    // For `prog server -v` the server gets two words, `server` and `-v`.
    if (argc > 1 && std::strcmp(argv[1], "server") == 0)
        return RunServerEntry(argc - 1, argv + 1);
    return RunFilterMode(argc, argv, codeAddress, makeFilter);
}

int RunFilterMode(int argc, char** argv, void const* codeAddress, FilterJobMaker makeFilter)
{
    // The main thread registers before any second thread exists.
    __qv_register_thread();
    StartSignalRelay();
    int code = 1;
    try {
        InitBundlePaths(codeAddress);
        std::unique_ptr<AProcess> filter;
        {
            AJob const job(argv, argc);
            filter = makeFilter(job);
        }
        filter->Start(kStdInDescriptor, kStdOutDescriptor, kStdErrDescriptor);
        // A status of 0x0300 gives 3; 9, a death by signal, gives 1.
        code = ExitCodeOfWaitStatus(filter->GetExitReason());
        filter.reset();
    } catch (...) {
        // The job reported its own failure; the entry writes nothing.
        code = 1;
    }
    StopSignalRelay(true);
    return code;
}

}  // namespace classic
