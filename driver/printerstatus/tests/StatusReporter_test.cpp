// The status reporter's decisions with a scripted interpreter and a clock
// that runs a poll's two seconds in no time, and its stop from each of its
// waits. Runs under ThreadSanitizer too.
#include <printerstatus/ADMFPrinterStatus.h>
#include <printerstatus/AStatusReporter.h>

#include "FakeStatusEngine.h"

#include <printerdb/IJobSettingsServer.h>

#include <trvutils/AThread.h>

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using trvutils::AQVString;

namespace {

bool Cancelled()
{
    return trvutils::AThread::IsCancelled();
}

// A poll's sleeps advance the time instantly while the script runs; once it
// has run out (or when asked to), sleeps wait for real until the thread is
// cancelled, so only a cooperative stop ends them.
class AFakeClock : public IStatusClock {
public:
    std::int64_t NowMicroseconds() override { return now_; }
    void Sleep(std::uint64_t microseconds) override
    {
        if (!frozen_) {
            now_ += static_cast<std::int64_t>(microseconds);
            return;
        }
        parked_ = true;
        while (!Cancelled())
            trvutils::AThread::Sleep(1000);
    }
    void Freeze() { frozen_ = true; }
    // Whether the reporter sleeps for good.
    bool Parked() const { return parked_; }

private:
    std::atomic<bool> parked_{false};
    std::atomic<std::int64_t> now_{1000000000000000};
    std::atomic<bool> frozen_{false};
};

APrinterStatusInfo Event(std::int32_t code, std::int32_t type, char const* message = "")
{
    return APrinterStatusInfo(code, type, AQVString(message), nullptr);
}

// One event per poll; an entry may wait for the test to open its gate.
// When the script has run out the clock freezes and the last event repeats.
class AScriptedInterpreter : public IStatusInterpreter {
public:
    struct Step {
        APrinterStatusInfo event;
        bool gated = false;
    };

    AScriptedInterpreter(std::vector<Step> script, AFakeClock& clock) : script_(std::move(script)), clock_(clock) {}

    void OpenGate()
    {
        std::lock_guard<std::mutex> const lock(mutex_);
        gateOpen_ = true;
        changed_.notify_all();
    }
    int Polls()
    {
        std::lock_guard<std::mutex> const lock(mutex_);
        return polls_;
    }

    long Retain() override { return 1; }
    long Release() override { return 1; }
    void UpdateStatus() override {}
    APrinterStatusInfo GetStatusInfo() override
    {
        std::unique_lock<std::mutex> lock(mutex_);
        std::size_t const index = polls_ < static_cast<int>(script_.size()) ? polls_ : script_.size() - 1;
        if (script_[index].gated)
            while (!gateOpen_ && !Cancelled())
                changed_.wait_for(lock, std::chrono::milliseconds(1));
        if (++polls_ >= static_cast<int>(script_.size()))
            clock_.Freeze();
        return script_[index].event;
    }
    bool IsRecoverableErrorPending() override { return false; }
    void SetJobParameter(AQVString const&) override {}
    bool IsPrinterReadyForJob() override { return true; }
    bool ShouldContinueReportStatus() override { return false; }
    AQVString GetReportLevels() override { return AQVString(); }
    void SetInternalError(std::int32_t) override {}
    std::int32_t GetInternalError() override { return 0; }
    void Init(IPrinterStatus*, IPrinterInformation*, IJobSettingsServer*) override {}

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<Step> script_;
    AFakeClock& clock_;
    int polls_ = 0;
    bool gateOpen_ = false;
};

// Records what is reported, one text per call.
class ARecordingNotification : public IStatusNotification {
public:
    std::vector<std::string> Calls()
    {
        std::lock_guard<std::mutex> const lock(mutex_);
        return calls_;
    }
    void WaitForCalls(std::size_t count)
    {
        while (Calls().size() < count)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }

    void ClearReasons(ReasonList const&) override {}
    void ReportRecovered(std::int32_t code) override { Add("recovered " + std::to_string(code)); }
    void ReportMessage(std::int32_t, char const*, ...) override {}
    void ReportEvent(APrinterStatusInfo const& event) override
    {
        std::string text = "event " + std::to_string(event.GetErrorCode()) + "/" + std::to_string(event.GetEventType());
        for (AQVString const& m : event.GetMessageArguments())
            text += " " + std::string(m.GetCString());
        Add(text);
    }
    void ReportPage(unsigned long, unsigned long) override {}
    void ReportProgress(unsigned long, unsigned long) override {}
    void WriteRawText(AQVString const&) override {}
    void SetBundle(trvutils::ABundle const&) override {}
    trvutils::ABundle GetBundle() const override { return trvutils::ABundle(); }
    bool CanReportReasons(ReasonList const&) override { return false; }

private:
    void Add(std::string text)
    {
        std::lock_guard<std::mutex> const lock(mutex_);
        calls_.push_back(std::move(text));
    }

    std::mutex mutex_;
    std::vector<std::string> calls_;
};

class AFakeJob : public IJobCancellingController {
public:
    void StopJobOnPrinterError() override { ++stopsOnError; }
    bool IsJobStopped() override { return stopsOnError > 0 || cancels > 0; }
    void CancelJob() override { ++cancels; }

    std::atomic<int> stopsOnError{0};
    std::atomic<int> cancels{0};
};

using Script = std::vector<AScriptedInterpreter::Step>;

struct Reporter {
    explicit Reporter(Script script)
        : interpreter(std::move(script), clock),
          impl(new AStatusReporterImpl(&job, &interpreter, &notification, &clock)),
          reporter(std::make_unique<AStatusReporter>(impl))
    {
    }

    // Starts and waits until the script has been polled through and the
    // last poll reported.
    void RunScript()
    {
        reporter->Start();
        while (!clock.Parked())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }

    AFakeClock clock;
    AFakeJob job;
    ARecordingNotification notification;
    AScriptedInterpreter interpreter;
    AStatusReporterImpl* impl;  // owned by the reporter
    std::unique_ptr<AStatusReporter> reporter;
};

TEST(AStatusReporter, WhatIsReportedFromASequenceOfPolls)
{
    APrinterStatusInfo const recoverable = Event(5, 4, "Cover open.");
    APrinterStatusInfo const normal = Event(0, 1, "Printing.");
    APrinterStatusInfo const informational = Event(0, 2, "Busy.");
    struct Case {
        char const* name;
        Script script;
        std::vector<std::string> expected;
    };
    // Each poll is two seconds: 900 polls are the half hour.
    Script halfHour(902, {recoverable});
    Case const cases[] = {
        {"a recoverable error is reported once, and again after 30 minutes",
         halfHour,
         {"event 5/4 Cover open.", "event 5/4 Cover open."}},
        {"a normal event with a message is reported on every poll",
         {{normal}, {normal}, {normal}},
         {"event 0/1 Printing.", "event 0/1 Printing.", "event 0/1 Printing."}},
        {"a normal event after an informational one is not reported",
         {{informational}, {normal}, {normal}},
         {"event 0/2 Busy."}},
        {"recovering reports the error's code",
         {{recoverable}, {recoverable}, {normal}},
         {"event 5/4 Cover open.", "recovered 5"}},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        Reporter r(c.script);
        r.RunScript();
        EXPECT_EQ(r.notification.Calls(), c.expected);
    }

    Reporter r({{informational}, {normal}});
    r.RunScript();
    EXPECT_EQ(r.reporter->GetLastStatusInfo(), informational);

    // Polls of a minute (two steps of 30 s): the half hour is 30 polls.
    Reporter slow(Script(32, {recoverable}));
    slow.impl->SetPollInterval(2, 30000000);
    slow.RunScript();
    EXPECT_EQ(slow.notification.Calls(), (std::vector<std::string>{"event 5/4 Cover open.", "event 5/4 Cover open."}));
}

TEST(AStatusReporter, AWaitingSenderWakesWhenTheErrorRecovers)
{
    Reporter r({{Event(5, 4, "Cover open.")}, {Event(0, 1), true}});
    r.reporter->Start();
    r.notification.WaitForCalls(1);
    std::atomic<bool> gateOpened{false};
    std::atomic<bool> returnedAfterGate{false};
    std::atomic<bool> locked{false};
    std::thread sender([&] {
        locked = r.reporter->LockOutput();
        returnedAfterGate = gateOpened.load();
        if (locked)
            r.reporter->UnlockOutput();
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    gateOpened = true;
    r.interpreter.OpenGate();
    sender.join();
    EXPECT_TRUE(locked);
    EXPECT_TRUE(returnedAfterGate);
    EXPECT_EQ(r.notification.Calls(), (std::vector<std::string>{"event 5/4 Cover open.", "recovered 5"}));
}

TEST(AStatusReporter, AFatalEventStopsTheJobAndBlocksUntilReleased)
{
    Reporter r({{Event(9, 5, "Hardware error.")}});
    r.reporter->Start();
    while (r.job.stopsOnError == 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_FALSE(r.reporter->LockOutput());
    EXPECT_TRUE(r.notification.Calls().empty());  // blocked before reporting
    r.reporter->ReleaseBlockedReport();
    r.notification.WaitForCalls(1);
    EXPECT_EQ(r.notification.Calls(), std::vector<std::string>{"event 9/5 Hardware error."});
    EXPECT_EQ(r.job.stopsOnError, 1);
    EXPECT_EQ(r.job.cancels, 0);
}

TEST(AStatusReporter, ACancellingPrinterCancelsTheJob)
{
    Reporter r({{Event(12, 2, "Canceling.")}});
    r.reporter->Start();
    r.notification.WaitForCalls(1);
    while (r.job.cancels == 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_FALSE(r.reporter->LockOutput());  // stopped
}

// Destroying the reporter ends its thread from each of its waits; a waiting
// sender is refused. A stop that is not cooperative hangs here.
TEST(AStatusReporter, DestructionStopsTheThreadInEachWait)
{
    {
        SCOPED_TRACE("in the poll's sleep");
        Reporter r({{Event(0, 1)}});
        r.RunScript();
    }
    {
        SCOPED_TRACE("blocked after a fatal event, never released");
        Reporter r({{Event(9, 5, "Hardware error.")}});
        r.reporter->Start();
        while (r.job.stopsOnError == 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    {
        SCOPED_TRACE("waiting for the status, a sender waiting for the output lock");
        Reporter r({{Event(5, 4, "Cover open.")}, {Event(0, 1), true}});
        r.reporter->Start();
        r.notification.WaitForCalls(1);
        std::atomic<int> answer{-1};
        AStatusReporter* reporter = r.reporter.get();
        std::thread sender([&answer, reporter] { answer = reporter->LockOutput() ? 1 : 0; });
        // The sender must be inside LockOutput before the reporter goes: a
        // call that comes after would reach a destroyed reporter.
        while (r.impl->SendersInLockOutput() == 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        r.reporter.reset();
        sender.join();
        EXPECT_EQ(answer, 0);
    }
}

// The thread inside the plug-in's status update when the reporter goes.
TEST(AStatusReporter, DestructionInsideAPlugInUpdate)
{
    using printerstatus_test::FakeStatusEngine;
    FakeStatusEngine& engine = FakeStatusEngine::Instance();
    engine.Reset();
    engine.SetValues("<key>check-sequence</key><array><string>kCheckPrinterAndSuppliesStatus</string></array>"
                     "<key>printer-state</key><string>kPrintingState</string>");
    engine.SetOnUpdate([&engine] {
        if (engine.Updates() < 2)
            return;
        while (!Cancelled())  // a long device query that looks at the cancel
            trvutils::AThread::Sleep(1000);
    });
    printerstatus_test::StatusJob statusJob;
    IStatusInterpreter* const interpreter = statusJob.interpreter.Get();
    ARecordingNotification notification;
    AFakeJob job;
    AFakeClock clock;
    {
        AStatusReporter reporter(new AStatusReporterImpl(&job, interpreter, &notification, &clock));
        reporter.Start();
        while (engine.Updates() < 2)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(notification.Calls(), std::vector<std::string>{"event 0/1 Printing the disc."});
    engine.Reset();
}

}  // namespace
