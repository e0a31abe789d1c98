// trv-test-status-filter: a CUPS filter that runs a job's status steps over
// the shipped model and the plug-in's simulator (the scenario named by
// TRV_DMF_SCENARIO): it reports the printer's levels, starts the status
// reporter, waits while the printer shows a recoverable error, and ends once
// the printer is ready. Its input is not read.
#include <printerstatus/AStatusNotification.h>
#include <printerstatus/AStatusReporter.h>

#include "FakeStatusEngine.h"
#include "JobStop.h"

#include <cstdio>

using printerstatus_test::AJobStop;
using printerstatus_test::WaitWhile;

int main()
{
    printerstatus_test::StatusJob job(printerstatus_test::SimulatorBundle());
    IStatusInterpreter* const interpreter = job.interpreter.Get();
    AStatusNotification notification(2);
    AJobStop stop;
    AStatusReporter reporter(new AStatusReporterImpl(&stop, interpreter, &notification));

    interpreter->UpdateStatus();
    reporter.Start();
    notification.WriteRawText(interpreter->GetReportLevels());
    // Before the pages: held while the printer shows a recoverable error,
    // first until the reporter has reported it, then until it recovers.
    if (interpreter->IsRecoverableErrorPending()) {
        WaitWhile([&] { return reporter.GetLastStatusInfo().GetErrorCode() == 0; }, stop, 6000);
        WaitWhile(
            [&] {
                APrinterStatusInfo const last = reporter.GetLastStatusInfo();
                return last.GetErrorCode() != 0 && last.GetEventType() == 4;
            },
            stop, 6000);
    }
    notification.WriteRawText(interpreter->GetReportLevels());
    std::fprintf(stderr, "DEBUG: status steps done, last event %d/%d\n", reporter.GetLastStatusInfo().GetErrorCode(),
                 reporter.GetLastStatusInfo().GetEventType());
    return stop.IsJobStopped() ? 1 : 0;
}
