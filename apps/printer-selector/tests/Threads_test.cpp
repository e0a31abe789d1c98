// The selector's tests that run threads (also under ThreadSanitizer).
#include <PrinterSelector/Availability.h>
#include <PrinterSelector/DiscoveryThreads.h>
#include <PrinterSelector/QueueListMonitor.h>

#include <Tolvast/LocalMacSystem.h>
#include <Tolvast/USBPrinterAddress.h>

#include <CoreFoundation/CFArray.h>

#include <gtest/gtest.h>
#include <testsupport/TempFolder.h>
#include <testsupport/TreePaths.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

TEST(DiscoveryThreads, StartOnceAndStopThroughTheFlag)
{
    selector::FoundPrinterList found([](bool, const selector::PrinterDict&) {});
    selector::DiscoveryThreads::Options options;
    options.browse = false;
    options.localNetwork = [] { return std::optional<selector::LocalNetwork>({0x0A010228, 0xFFFFFF00}); };
    std::atomic<int> asked{0};
    // No host ever answers, so nothing is found and the counter alone shows the work. It is atomic
    // because the discovery threads raise it while the test reads it.
    options.query = [&](const std::string&, int) -> std::optional<std::string> {
        ++asked;
        return std::nullopt;
    };
    options.recheck = std::chrono::milliseconds(10);
    options.resweep = std::chrono::milliseconds(0);
    options.pace.hostsPerSecond = 100000;
    selector::DiscoveryThreads threads(found, options);
    EXPECT_TRUE(threads.Start());
    EXPECT_FALSE(threads.Start());
    while (threads.SweepPasses() < 2)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    threads.Stop();
    const int after = asked;
    // The network has 254 host addresses; less the computer's own that makes 253 a pass, so two
    // passes ask at least 506. It is a lower bound because a third pass may have begun before the
    // stop.
    EXPECT_GE(after, 2 * 253);
    // Five times the recheck interval of 10 ms: a thread still at work after Stop would have time
    // to raise the count.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(asked, after);
}

// The printer browser's reports from the test plug-ins of the framework in
// the build tree: found, then removed; a payload that is no property list
// adds nothing.
TEST(DiscoveryThreads, BrowserReportsReachTheFoundList)
{
    // These three are declared before the list and the threads, so they are destroyed after them
    // and a late report still finds them alive.
    std::mutex lock;
    std::condition_variable changed;
    std::vector<std::string> said;
    selector::FoundPrinterList found([&](bool isFound, const selector::PrinterDict& printer) {
        std::lock_guard<std::mutex> hold(lock);
        said.push_back(std::string(isFound ? "found " : "lost ") + printer.Text("DeviceURI").value_or("?"));
        changed.notify_all();
    });
    selector::DiscoveryThreads::Options options;
    selector::DiscoveryThreads threads(found, options);
    threads.Start();
    {
        std::unique_lock<std::mutex> hold(lock);
        // The predicate also covers reports that came before the wait began. On a timeout the
        // comparison below still runs and shows what was heard.
        changed.wait_for(hold, std::chrono::seconds(10), [&] { return said.size() >= 2; });
        EXPECT_EQ(said, (std::vector<std::string>{"found test://B", "lost test://B"}));
    }
    threads.Stop();
    auto hold = found.Lock();
    EXPECT_TRUE(found.Entries().empty());
}

// The simulated bus and the device-access library's places, chosen once per
// process before any browser runs: the disc printer is attached while its
// file exists (not before the test below makes it).
testsupport::TempFolder gBus;
// The initializer does the work and the bool only gives it a place to run. gBus is defined above
// it in the same file, so the folder exists by then.
const bool kBusChosen = [] {
    testsupport::WriteFile(
        gBus / "scenario.plist",
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict><key>Devices</key><array><dict>"
        "<key>Manufacturer</key><string>Varnholt</string><key>Product</key><string>Quenby</string>"
        "<key>SerialNumber</key><string>U9</string><key>DeviceID</key><string>MFG:Varnholt;MDL:Quenby;SN:U9;</string>"
        "<key>Interfaces</key><array><dict><key>Class</key><integer>7</integer><key>Subclass</key><integer>1</integer>"
        "<key>Protocol</key><integer>2</integer><key>Endpoints</key><array><dict><key>Address</key><integer>129</"
        "integer>"
        "</dict><dict><key>Address</key><integer>1</integer></dict></array></dict></array><key>PresentWhile</key>"
        "<string>" +
            gBus / "attached" + "</string></dict></array></dict></plist>\n");
    // The last argument replaces a value already in the environment; setenv copies the text, so
    // the temporary strings may go.
    setenv("TRV_USB_SCENARIO", (gBus / "scenario.plist").c_str(), 1);
    setenv("TRV_SERVICES_ROOT", testsupport::BuildPath(TRV_USBBROWSER_TEST_ROOT).c_str(), 1);
    return true;
}();

// A USB printer that arrives on the bus is found by the selector's browser
// thread through the USB plug-in: its row is available.
TEST(DiscoveryThreads, AUSBPrinterOnTheBusIsAvailable)
{
    ASSERT_TRUE(kBusChosen);
    std::mutex lock;
    std::condition_variable changed;
    std::vector<std::string> said;
    selector::FoundPrinterList found([&](bool isFound, const selector::PrinterDict& printer) {
        std::lock_guard<std::mutex> hold(lock);
        said.push_back(std::string(isFound ? "found " : "lost ") + printer.Text("DeviceURI").value_or("?"));
        changed.notify_all();
    });
    selector::DiscoveryThreads::Options options;
    selector::DiscoveryThreads threads(found, options);
    threads.Start();
    // The scenario names this file under PresentWhile, so creating it plugs the printer in while
    // the browser is already running.
    testsupport::WriteFile(gBus / "attached", "");
    // Searches all reports so far, not just the newest, so other printers' reports and an early
    // arrival do no harm.
    const auto heard = [&](const std::string& line) {
        std::unique_lock<std::mutex> hold(lock);
        return changed.wait_for(hold, std::chrono::seconds(10),
                                [&] { return std::find(said.begin(), said.end(), line) != said.end(); });
    };
    EXPECT_TRUE(heard("found usb://Varnholt/Quenby?serial=U9"));
    // The two addresses differ only in the serial number, U9 against U8, so that alone decides
    // which one is available.
    tolvast::USBPrinterAddress saved("Desk", "Varnholt", "Quenby", "U9");
    tolvast::USBPrinterAddress other("Desk", "Varnholt", "Quenby", "U8");
    EXPECT_TRUE(selector::CheckAvailability(&saved, found, {}));
    EXPECT_FALSE(selector::CheckAvailability(&other, found, {}));
    std::remove((gBus / "attached").c_str());
    EXPECT_TRUE(heard("lost usb://Varnholt/Quenby?serial=U9"));
    threads.Stop();
}

// A print system of a fixed queue count.
class CountingSystem : public tolvast::LocalMacSystem {
public:
    int count = 0;
    // No queue count is -1, so the first question after construction or a reset reports a change
    // even with 0 queues; the next compares 0 with 0 and reports none.
    int last = -1;
    void resetListCounter() override { last = -1; }
    bool queueListChanged() override
    {
        const bool changed = count != last;
        last = count;
        return changed;
    }
    CFDictionaryRef getPrinterInfoDict() override
    {
        // An empty list is still a non-null object, which is why the posts below say "list" with
        // no queue present. The cast only fits the array to the overridden method's return type.
        return reinterpret_cast<CFDictionaryRef>(CFArrayCreate(nullptr, nullptr, 0, &kCFTypeArrayCallBacks));
    }
};

TEST(QueueListMonitor, BackgroundRunAlwaysPostsOnce)
{
    auto* system = new CountingSystem;
    std::vector<std::string> posts;
    const auto record = [&](const char* how) {
        // The label is captured by value because the returned closure outlives this call; posts is
        // captured by reference and must outlive both monitors.
        return [&posts, how](CFTypeRef object) { posts.push_back(std::string(how) + (object ? " list" : " none")); };
    };
    {
        selector::PrintQueueListMonitor monitor(system, record("sync"), record("main"));
        monitor.Run(false);
    }
    {
        // The system is shared and its count is still 0, so the list counts as changed again only
        // because resetListCounter puts last back to -1.
        selector::PrintQueueListMonitor monitor(system, record("sync"), record("main"));
        monitor.Run(true);   // after the reset: a change, even with no queue
        monitor.Run(false);  // unchanged: posted once, without the list
        monitor.Run(true);   // unchanged: nothing
    }
    // Run(false) posts through the "main" function and Run(true) through "sync". The first entry
    // is the first monitor's, and the second monitor's three runs add only two.
    EXPECT_EQ(posts, (std::vector<std::string>{"main list", "sync list", "main none"}));
    // Released after both monitors have left their scopes, since each was given this pointer.
    system->release();
}

}  // namespace
