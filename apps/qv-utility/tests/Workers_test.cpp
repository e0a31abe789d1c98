// The utility's threads without its windows: the reconnect worker over the
// simulated disc printer (back, still silent, aborted from the main
// thread), the reachability checking of a device whose answer changes, and
// the blink thread asking the main thread to repaint. Each hands its
// answers to the main thread through the main run loop's inbox, which the
// tests run here as the windows' event loop does.
#include <gtest/gtest.h>

#include <CoreFoundation/CFRunLoop.h>
#include <KLDCommonLib/KLDDeviceInfo.h>
#include <KLDCommonLib/KLDTransport.h>

#include <testsupport/DiscPrinterSimulator.h>
#include <testsupport/TempFolder.h>
#include <testsupport/TreePaths.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "KLDDeviceBlinker.h"
#include "KLDMainThreadInbox.h"
#include "KLDReachabilityChecker.h"
#include "KLDReconnectWorker.h"

namespace kld::utility {

namespace {

// Runs the main run loop until `done` holds or `seconds` pass.
bool RunUntil(const std::function<bool()>& done, double seconds = 20)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        CFRunLoopRunInMode(kCFRunLoopDefaultMode, 0.02, true);
    }
    return true;
}

KLDDeviceInfo Device(const char* uri)
{
    return *KLDDeviceInfo::deviceInfoWithURI(uri);
}

TEST(ReconnectWorkerTest, TheCodeComesBackOnTheMainThread)
{
    const struct {
        const char* what;
        double silent;   // seconds the printer stays quiet
        double timeout;  // the reconnect's time
        bool abort;      // stopReconnect from the main thread while it waits
        int code;
    } rows[] = {
        {"back within the reconnect", 1.5, 30, false, KLDTransport::kReconnectDone},
        {"still silent", 60, 1, false, KLDTransport::kReconnectFailed},
        {"aborted", 60, 30, true, KLDTransport::kReconnectAborted},
    };
    const std::thread::id mainThread = std::this_thread::get_id();
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        testsupport::TempFolder folder;
        testsupport::WriteFile(folder / "scenario.plist",
                               "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
                               "<key>device-id</key><string>MFG:Varnholt;MDL:Quenby;SN:S1;</string>"
                               "<key>updates</key><array><dict/><dict/><dict><key>silent</key><real>" +
                                   std::to_string(row.silent) + "</real></dict></array></dict></plist>\n");
        testsupport::DiscPrinterSimulator printer(testsupport::BuildPath(TRV_DISC_PRINTER_SIM),
                                                  folder / "scenario.plist");
        ASSERT_NE(printer.port(), 0);
        std::shared_ptr<KLDTransport> transport = KLDTransport::transportWithDeviceInfo(Device(printer.uri().c_str()));
        ASSERT_TRUE(transport);
        ASSERT_EQ(transport->modelName(), "Quenby");
        ASSERT_FALSE(transport->deviceIDString()) << "the printer goes quiet at the next question";
        transport->setReconnectTimeout(row.timeout);

        KLDMainThreadInbox inbox;
        std::vector<int> codes;
        bool onMainThread = true;
        KLDReconnectWorker worker;
        worker.performReconnect(transport, inbox, [&](int code) {
            codes.push_back(code);
            onMainThread = onMainThread && std::this_thread::get_id() == mainThread;
        });
        if (row.abort) {
            CFRunLoopRunInMode(kCFRunLoopDefaultMode, 0.3, false);
            transport->stopReconnect();
        }
        ASSERT_TRUE(RunUntil([&] { return !codes.empty(); }));
        worker.join();
        EXPECT_EQ(codes, std::vector<int>{row.code});
        EXPECT_TRUE(onMainThread);
        EXPECT_EQ(transport->deviceIDString().has_value(), row.code == KLDTransport::kReconnectDone);
    }
}

TEST(ReachabilityCheckerTest, ChangesComeOnTheMainThreadAndAStopWaitsForTheRound)
{
    const std::thread::id mainThread = std::this_thread::get_id();
    const KLDDeviceInfo device = Device("socket://127.0.0.1:9100/");
    std::atomic<bool> answer{false};
    std::atomic<int> probes{0};
    std::vector<bool> changes;
    bool onMainThread = true;
    KLDReachabilityChecker checker(
        [&](const KLDDeviceInfo&) {
            ++probes;
            return answer.load();
        },
        [&](const KLDDeviceInfo& changed, bool available) {
            EXPECT_TRUE(changed.isEqual(device));
            changes.push_back(available);
            onMainThread = onMainThread && std::this_thread::get_id() == mainThread;
        },
        0.05);
    checker.startCheckingDevice(device);
    EXPECT_TRUE(checker.isChecking(device));
    // The first answer counts as a change; the same answer again does not.
    ASSERT_TRUE(RunUntil([&] { return changes.size() == 1; }));
    const int asked = probes;
    ASSERT_TRUE(RunUntil([&] { return probes >= asked + 3; }));
    answer = true;
    ASSERT_TRUE(RunUntil([&] { return changes.size() == 2; }));
    EXPECT_EQ(changes, (std::vector<bool>{false, true}));
    EXPECT_TRUE(onMainThread);

    // Once the synchronous stop returns, the device is asked no more.
    checker.stopCheckingDevice(device, false);
    EXPECT_FALSE(checker.isChecking(device));
    const int last = probes;
    CFRunLoopRunInMode(kCFRunLoopDefaultMode, 0.3, false);
    EXPECT_EQ(probes, last);
    EXPECT_EQ(changes.size(), 2u);
}

TEST(DeviceBlinkerTest, TheAnimationThreadAsksTheMainThreadToRepaint)
{
    const KLDDeviceInfo device = Device("socket://127.0.0.1:9101/");
    int repaints = 0;
    std::vector<double> alphas;  // read on the main thread, as the list draws them
    KLDMainThreadInbox inbox;
    std::atomic<double> now{0.0};
    KLDDeviceBlinker blinker([&now] { return now.load(); },
                             [&] {
                                 inbox.post([&] {
                                     ++repaints;
                                     alphas.push_back(blinker.alphaOf(device).value_or(-1));
                                 });
                             });
    blinker.startAnimateDevices({device});
    ASSERT_TRUE(RunUntil([&] { return repaints >= 3; }, 5));
    EXPECT_DOUBLE_EQ(alphas.front(), 1.0);
    // Past three seconds the thread stops asking.
    now = 3.5;
    ASSERT_TRUE(RunUntil([&] { return !blinker.isBlinking(); }, 10));
    const int last = repaints;
    CFRunLoopRunInMode(kCFRunLoopDefaultMode, 0.3, false);
    EXPECT_LE(repaints, last + 1) << "at most the request of the last frame";
}

}  // namespace

}  // namespace kld::utility
