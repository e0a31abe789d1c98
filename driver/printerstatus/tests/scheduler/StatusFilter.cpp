// trv-test-status-filter: a CUPS filter that runs a job's status steps over
// the shipped model and the plug-in's simulator (the scenario named by
// TRV_DMF_SCENARIO): it reports the printer's levels, starts the status
// reporter, waits while the printer shows a recoverable error, and ends once
// the printer is ready. Its input is not read.
#include <printerstatus/AStatusNotification.h>
#include <printerstatus/AStatusReporter.h>

#include "FakeStatusEngine.h"

#include <trvutils/AThread.h>

#include <atomic>
#include <cstdio>

namespace {

class AJobStop : public IJobCancellingController {
public:
    void StopJobOnPrinterError() override { stopped_ = true; }
    bool IsJobStopped() override { return stopped_; }
    void CancelJob() override { stopped_ = true; }

private:
    std::atomic<bool> stopped_{false};
};

// Waits in steps of 10 milliseconds while the condition holds, the job runs
// and at most `limit` steps.
template <class Condition>
void WaitWhile(Condition condition, IJobCancellingController& job, int limit)
{
    for (int i = 0; i < limit && condition() && !job.IsJobStopped(); ++i)
        trvutils::AThread::Sleep(10000);
}

}  // namespace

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
