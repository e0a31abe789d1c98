// The renderer's cancel from the job's cancel path, on its own thread, while
// the main thread renders; this program also runs under ThreadSanitizer.
#include "../RendererTestSupport.h"

#include <io/AIOInterface.h>
#include <render/ACommandSectionList.h>
#include <render/ACommandSender.h>
#include <render/RenderPages.h>

#include <trvutils/AMutex.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <utility>

namespace {

using namespace render_test;

// The job's cancel path runs on its own thread while the main thread is in
// the middle of an endless page, both under the job's lock: the loop stops,
// and the page's end comes once, after the loop.
TEST(RenderPages, ACancelFromAnotherThreadStopsAnEndlessPage)
{
    class EndlessSource : public IRasterDataSource {
    public:
        std::vector<std::uint8_t> colour = std::vector<std::uint8_t>(4 * 30, 0x80);
        std::vector<std::uint8_t> black = std::vector<std::uint8_t>(4 * 2, 0x0F);
        std::vector<ARasterBandRef> list{ContentRecord(colour, black, 4, 50)};
        bool started = false;
        std::vector<ARasterBandRef> const* GetBandRef() override { return &list; }
        bool IsLastBand() const override { return false; }
        bool StartPage(IRasterDataSourceSetup*) override { return !std::exchange(started, true); }
        void EndPage(bool) override {}
    } source;
    class CountingSender : public ICommandSender {
    public:
        std::atomic<long> lists{0}, markers{0}, pageEnds{0};
        std::atomic<bool> cancelled{false}, purged{false};
        void Send(ACommandSectionList const&) override { ++lists; }
        void Stop() override {}
        void Kill() override {}
        void Cancel() override { cancelled = true; }
        void ClearCancel() override { cancelled = false; }
        bool IsCancelled() const override { return cancelled; }
        void Purge(bool) override { purged = true; }
        bool IsIdle() override { return true; }
        bool WasPurged() const override { return purged; }
        bool HasTakenBytes() const override { return lists > 0; }
        std::uint64_t GetListMark() const override { return static_cast<std::uint64_t>(lists.load()); }
        bool HasTakenListsAfter(std::uint64_t mark) const override
        {
            return static_cast<std::uint64_t>(lists.load()) > mark;
        }
        void KeepListsWhole(std::uint64_t) override {}
        void Flush(bool) override {}
        void SendProgressMarker(std::uint64_t, float) override { ++markers; }
        void SendPageEndMarker(std::uint64_t) override { ++pageEnds; }
    } sender;
    ASharedObjectPtr<IAttributeMgr> manager = LoadTestDatabase();
    auto info = MakePrinterInformation(manager.Get(), "Render_Test_Printer");
    FakeJobSettings jobSettings;
    FakePrinterStatus status;
    IRenderer* renderer = IRenderer::Create(&jobSettings, &sender, info.Get(), &status, trvutils::ABundle());
    ASSERT_NE(renderer, nullptr);
    trvutils::AMutex jobLock;
    std::thread cancelPath([&] {
        while (sender.markers < 50)
            std::this_thread::yield();
        trvutils::AMutex::ALock held(jobLock);
        sender.Cancel();
        renderer->Cancel(true);
    });
    RenderPagesHooks hooks;
    hooks.jobLock = &jobLock;
    hooks.stopping = [&] { return sender.IsCancelled(); };
    EXPECT_EQ(RenderPages(*renderer, source, nullptr, sender, hooks), 1u);
    cancelPath.join();
    renderer->Release();
    EXPECT_TRUE(sender.purged);
    EXPECT_EQ(sender.pageEnds, 1);
}

// A printer that takes every write at once but the one of a given command,
// which it holds until the test lets it go: the sender's thread has taken
// that list, and the lists queued behind it wait.
class HoldingPrinter : public AIOInterface {
public:
    explicit HoldingPrinter(std::string holdOn) : AIOInterface(nullptr), holdOn_(std::move(holdOn)) {}
    // Lives on the stack of the test.
    long Retain() override { return 1; }
    long Release() override { return 1; }
    long GetRefCount() const override { return 1; }
    void ToDevice(void const* data, std::size_t length, std::uint32_t) override
    {
        std::string const bytes(static_cast<char const*>(data), length);
        std::unique_lock<std::mutex> lock(mutex_);
        if (bytes == holdOn_) {
            holding_ = true;
            changed_.notify_all();
            changed_.wait_for(lock, std::chrono::seconds(10), [&] { return !holding_; });
        }
        written_ += bytes;
    }
    void Flush(bool) override {}
    bool IsBuffered() const override { return true; }
    std::uint32_t GetBufferSize() const override { return 4096; }

    bool WaitUntilHolding()
    {
        std::unique_lock<std::mutex> lock(mutex_);
        return changed_.wait_for(lock, std::chrono::seconds(10), [&] { return holding_; });
    }
    void LetGo()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        holding_ = false;
        changed_.notify_all();
    }
    std::string Written()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return written_;
    }

private:
    std::string const holdOn_;
    std::mutex mutex_;
    std::condition_variable changed_;
    bool holding_ = false;
    std::string written_;
};

// A cancel while the printer holds the first list of a job's start or of a
// page's end: the purge drops the lists queued behind it, but not the rest
// of a start or an end the printer got part of, so the job's end never
// follows half a start, nor a page's end half of it. Bytes sent before the
// job (a keep-alive command) are no start of it: the job's start purged
// whole, no end of the job follows them.
TEST(RenderPages, ACancelKeepsAStartOrAnEndThePrinterGotPartOf)
{
    std::string const beginJob = "[pdl-language-version][pdl-pjl-born-on-date][pdl-media-size][pdl-resolution]";
    std::string const endJob = "[pdl-dynamic-device-info-request][pdl-form-feed-banner][pdl-reset][pdl-end-job]";
    struct Case {
        char const* name;
        char const* holdOn;
        RenderStep cancelAt;
        std::string written;
        char const* before = "";  // a list sent before the job
    };
    Case const cases[] = {
        {"held at the job's first list", "[pdl-language-version]", RenderStep::kJobBegun, beginJob + endJob},
        {"held at the page's end", "[pdl-raster-cmd-end]", RenderStep::kPageEnded,
         beginJob + "[pdl-raster-cmd-start]<B>10<S>[pdl-raster-cmd-end][pdl-form-feed]" + endJob},
        {"held before the job", "[keep-alive]", RenderStep::kJobBegun, "[keep-alive]", "[keep-alive]"},
    };
    ASharedObjectPtr<IAttributeMgr> manager = LoadTestDatabase();
    auto info = MakePrinterInformation(manager.Get(), "Render_Test_Printer");
    for (Case const& c : cases) {
        for (bool keepInFlight : {false, true}) {
            // The batch a purge keeps may hold the job's start after the
            // list sent before it: then the job is on the printer.
            if (keepInFlight && *c.before != '\0')
                continue;
            SCOPED_TRACE(std::string(c.name) + (keepInFlight ? ", the batch in flight kept" : ""));
            HoldingPrinter printer(c.holdOn);
            ACommandSender sender(&printer, nullptr, nullptr);
            if (*c.before != '\0') {
                ACommandSectionList list;
                list.AppendBytes(c.before, std::strlen(c.before));
                sender.Send(list);
            }
            FakeJobSettings jobSettings;
            FakePrinterStatus status;
            IRenderer* renderer = IRenderer::Create(&jobSettings, &sender, info.Get(), &status, trvutils::ABundle());
            ASSERT_NE(renderer, nullptr);
            ListSource source;
            source.lists = {{BlankRecord(10, 100)}};
            RenderPagesHooks hooks;
            hooks.stopping = [&] { return sender.IsCancelled(); };
            hooks.stepDone = [&](RenderStep step) {
                if (step != c.cancelAt || sender.IsCancelled())
                    return;
                EXPECT_TRUE(printer.WaitUntilHolding());
                sender.Cancel();
                renderer->Cancel(keepInFlight);
            };
            RenderPages(*renderer, source, nullptr, sender, hooks);
            printer.LetGo();
            sender.Stop();
            renderer->Release();
            EXPECT_EQ(printer.Written(), c.written);
        }
    }
}

}  // namespace
