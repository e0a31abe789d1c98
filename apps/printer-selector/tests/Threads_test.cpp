// The selector's tests that run threads (also under ThreadSanitizer).
#include <PrinterSelector/DiscoveryThreads.h>
#include <PrinterSelector/QueueListMonitor.h>

#include <Tolvast/LocalMacSystem.h>

#include <CoreFoundation/CFArray.h>

#include <gtest/gtest.h>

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
    EXPECT_GE(after, 2 * 253);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(asked, after);
}

// The printer browser's reports from the test plug-ins of the framework in
// the build tree: found, then removed; a payload that is no property list
// adds nothing.
TEST(DiscoveryThreads, BrowserReportsReachTheFoundList)
{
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
        changed.wait_for(hold, std::chrono::seconds(10), [&] { return said.size() >= 2; });
        EXPECT_EQ(said, (std::vector<std::string>{"found test://B", "lost test://B"}));
    }
    threads.Stop();
    auto hold = found.Lock();
    EXPECT_TRUE(found.Entries().empty());
}

// A print system of a fixed queue count.
class CountingSystem : public tolvast::LocalMacSystem {
public:
    int count = 0;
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
        return reinterpret_cast<CFDictionaryRef>(CFArrayCreate(nullptr, nullptr, 0, &kCFTypeArrayCallBacks));
    }
};

TEST(QueueListMonitor, BackgroundRunAlwaysPostsOnce)
{
    auto* system = new CountingSystem;
    std::vector<std::string> posts;
    const auto record = [&](const char* how) {
        return [&posts, how](CFTypeRef object) { posts.push_back(std::string(how) + (object ? " list" : " none")); };
    };
    {
        selector::PrintQueueListMonitor monitor(system, record("sync"), record("main"));
        monitor.Run(false);
    }
    {
        selector::PrintQueueListMonitor monitor(system, record("sync"), record("main"));
        monitor.Run(true);   // after the reset: a change, even with no queue
        monitor.Run(false);  // unchanged: posted once, without the list
        monitor.Run(true);   // unchanged: nothing
    }
    EXPECT_EQ(posts, (std::vector<std::string>{"main list", "sync list", "main none"}));
    system->release();
}

}  // namespace
