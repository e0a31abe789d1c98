// The renderer's cancel from the job's cancel path, on its own thread, while
// the main thread renders; this program also runs under ThreadSanitizer.
#include "../RendererTestSupport.h"

#include <render/RenderPages.h>

#include <trvutils/AMutex.h>

#include <gtest/gtest.h>

#include <atomic>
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

}  // namespace
