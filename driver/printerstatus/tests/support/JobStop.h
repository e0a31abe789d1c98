// What the test filters' status steps ask of the job they run for: a stop
// they record; and waits for the printer's state.
#ifndef PRINTERSTATUS_TESTS_JOBSTOP_H
#define PRINTERSTATUS_TESTS_JOBSTOP_H

#include <printerstatus/IJobCancellingController.h>

#include <trvutils/AThread.h>

#include <atomic>

namespace printerstatus_test {

class AJobStop final : public IJobCancellingController {
public:
    void StopJobOnPrinterError() override { stopped_ = true; }
    bool IsJobStopped() override { return stopped_; }
    void CancelJob() override { stopped_ = true; }

private:
    std::atomic<bool> stopped_{false};
};

// Waits in steps of 10 milliseconds while the condition holds, at most
// `limit` steps.
template <class Condition>
void WaitWhile(Condition condition, int limit)
{
    for (int i = 0; i < limit && condition(); ++i)
        trvutils::AThread::Sleep(10000);
}

// The same while the job is not stopped either.
template <class Condition>
void WaitWhile(Condition condition, IJobCancellingController& job, int limit)
{
    WaitWhile([&] { return condition() && !job.IsJobStopped(); }, limit);
}

}  // namespace printerstatus_test

#endif
