// The page loop from the start of a job to its end: pages, bands, a stop,
// a cancel with a purge or without one, and a printer that ends the job.
#include "RendererTestSupport.h"

#include <render/RenderPages.h>

#include <raster/IRasterDataSourceSetup.h>

#include <trvutils/AQVException.h>

#include <gtest/gtest.h>

namespace {

using namespace render_test;
using Events = std::vector<std::string>;

// Pages of band lists; each list is one band.
class PagesSource : public IRasterDataSource {
public:
    // Indexed by page, then band; the innermost list holds the records of one band. GetBandRef
    // hands out pointers into it, so it must not change while pages are being read.
    std::vector<std::vector<std::vector<ARasterBandRef>>> pages;
    std::vector<std::string> ends;  // "end page N cancelled|done"
    std::size_t failAtPage = 0;     // its bands raise (0: none)

    // Needs a successful StartPage first, because page_ counts from 1 and indexes pages[page_ -
    // 1]. Once the page's bands are used up it returns null and leaves next_ alone.
    std::vector<ARasterBandRef> const* GetBandRef() override
    {
        // Checked before a band is handed out, so a failing page has been started but delivers
        // nothing.
        if (page_ == failAtPage)
            throw trvutils::AQVInternalException("raster cut short");
        return next_ < pages[page_ - 1].size() ? &pages[page_ - 1][next_++] : nullptr;
    }
    // Turns true as soon as the last band has been handed out: with two bands it is false after
    // the first (next_ is 1) and true after the second (next_ is 2). A page without bands gives
    // true at once.
    bool IsLastBand() const override { return next_ >= pages[page_ - 1].size(); }
    bool StartPage(IRasterDataSourceSetup*) override
    {
        // Past the last page nothing changes, so page_ still names the last page that was started.
        if (page_ >= pages.size())
            return false;
        ++page_;
        // Without this reset the new page would begin at the band index where the previous one
        // stopped.
        next_ = 0;
        return true;
    }
    void EndPage(bool cancelled) override
    {
        ends.push_back("end page " + std::to_string(page_) + (cancelled ? " cancelled" : " done"));
    }

private:
    // Number of the current page, counted from 1; 0 until the first StartPage.
    std::size_t page_ = 0;
    std::size_t next_ = 0;
};

struct LoopCase {
    char const* name;
    int cancelAtProgress;  // the cancel path runs at this progress marker (0: never, -N: at the N-th stop check)
    bool takesAtOnce;      // the sender takes each list at once, else on a flush
    bool printerEndsJob;
    // Expected return value of RenderPages. A page cut short by the cancel counts too: a cancel in
    // the first page gives 1, one before it gives 0.
    std::uint64_t pagesStarted;
    Events events;
    std::vector<std::string> ends;
    // With 8, the four start-of-job entries and the first page's raster start, data, raster end
    // and form feed are taken at once; the second page's raster start is the ninth and is still
    // untaken when the purge comes.
    std::size_t takesAtOnceUpTo = SIZE_MAX;  // later lists are taken only on a flush
    bool rendererPurges = true;              // the cancel reaches the renderer, which purges
};

TEST(RenderPages, DrivesTheRendererFromTheStartOfTheJobToItsEnd)
{
    Events const beginJob{"[pdl-language-version]", "[pdl-pjl-born-on-date]", "[pdl-media-size]", "[pdl-resolution]"};
    Events const endJob{"[pdl-dynamic-device-info-request]", "[pdl-form-feed-banner]", "[pdl-reset]", "[pdl-end-job]"};
    // Concatenates the parts in the order given, so a case spells out just what differs between
    // the start and the end of the job.
    auto join = [](std::initializer_list<Events> parts) {
        Events all;
        for (Events const& p : parts)
            all.insert(all.end(), p.begin(), p.end());
        return all;
    };
    // Both pages have two bands, so markers 1 and 2 belong to page 1 and marker 3 is the first of
    // page 2. The 20 in the data is the sum of two 10-line bands; a cancel after the first band
    // leaves 10.
    std::vector<LoopCase> cases{
        {"two pages of two bands",
         0,
         true,
         false,
         2,
         join({beginJob,
               {"[pdl-raster-cmd-start]", "progress 1 50", "progress 1 100", "<B>20<S>", "[pdl-raster-cmd-end]",
                "[pdl-form-feed]", "page end 1", "[pdl-raster-cmd-start]", "progress 2 50", "progress 2 100",
                "<B>20<S>", "[pdl-raster-cmd-end]", "[pdl-form-feed]", "page end 2"},
               endJob}),
         {"end page 1 done", "end page 2 done"}},
        {"a cancel with a purge: no end of the page in the loop, one after it",
         1,
         true,
         false,
         1,
         join({beginJob,
               {"[pdl-raster-cmd-start]", "progress 1 50", "purge all", "zeros 9600", "<B>10<S>",
                "[pdl-raster-cmd-end]", "[pdl-form-feed]", "page end 1"},
               endJob}),
         {"end page 1 cancelled"}},
        {"a printer that ends the job: no end-of-job commands",
         0,
         true,
         true,
         2,
         join({beginJob,
               {"[pdl-raster-cmd-start]", "progress 1 50", "progress 1 100", "<B>20<S>", "[pdl-raster-cmd-end]",
                "[pdl-form-feed]", "page end 1", "[pdl-raster-cmd-start]", "progress 2 50", "progress 2 100",
                "<B>20<S>", "[pdl-raster-cmd-end]", "[pdl-form-feed]", "page end 2"}}),
         {"end page 1 done", "end page 2 done"}},
        {"a cancel before the first page, the start taken: the end of the job alone",
         -1,
         true,
         false,
         0,
         join({beginJob, {"purge all"}, endJob}),
         {}},
        {"a cancel before the first page, the start purged untaken: nothing after it",
         -1,
         false,
         false,
         0,
         join({beginJob, {"purge all"}}),
         {}},
        {"a cancel in the first page, nothing taken yet: nothing after the purge",
         1,
         false,
         false,
         1,
         join({beginJob, {"[pdl-raster-cmd-start]", "progress 1 50", "purge all"}}),
         {"end page 1 cancelled"}},
        {"a cancel in the second page, its start purged untaken: the end of the job, no end of a page",
         3,
         true,
         false,
         2,
         join({beginJob,
               {"[pdl-raster-cmd-start]", "progress 1 50", "progress 1 100", "<B>20<S>", "[pdl-raster-cmd-end]",
                "[pdl-form-feed]", "page end 1", "[pdl-raster-cmd-start]", "progress 2 50", "purge all"},
               endJob}),
         {"end page 1 done", "end page 2 cancelled"},
         8},
        {"a cancel between pages: the first page is not ended twice",
         -6,
         true,
         false,
         1,
         join({beginJob,
               {"[pdl-raster-cmd-start]", "progress 1 50", "progress 1 100", "<B>20<S>", "[pdl-raster-cmd-end]",
                "[pdl-form-feed]", "page end 1", "purge all"},
               endJob}),
         {"end page 1 done"}},
        {"a cancel just after the second page's start, nothing purged: that page is ended after the loop",
         3,
         true,
         false,
         2,
         join({beginJob,
               {"[pdl-raster-cmd-start]", "progress 1 50", "progress 1 100", "<B>20<S>", "[pdl-raster-cmd-end]",
                "[pdl-form-feed]", "page end 1", "[pdl-raster-cmd-start]", "progress 2 50", "<B>10<S>",
                "[pdl-raster-cmd-end]", "[pdl-form-feed]", "page end 2"},
               endJob}),
         {"end page 1 done", "end page 2 cancelled"},
         SIZE_MAX,
         false},
    };
    // Manager, sender, renderer and source are built anew for every case, so no cancel state or
    // recorded event carries over.
    for (LoopCase const& c : cases) {
        SCOPED_TRACE(c.name);
        ASharedObjectPtr<IAttributeMgr> manager = LoadTestDatabase();
        auto info = MakePrinterInformation(manager.Get(), "Render_Test_Printer");
        FakeJobSettings jobSettings;
        FakePrinterStatus status;
        // Cancels from inside the renderer's own progress call, that is, while a page is still
        // being rendered.
        struct CancellingSender : RecordingSender {
            IRenderer* renderer = nullptr;
            bool rendererPurges = true;
            int cancelAt = 0;
            int markers = 0;
            void SendProgressMarker(std::uint64_t page, float progress) override
            {
                // Recorded before the cancel, which is why the expected events show the progress
                // entry ahead of "purge all".
                RecordingSender::SendProgressMarker(page, progress);
                // The count starts at 1 and must match exactly, so the cancel runs once; a
                // cancelAt of 0 or below never matches.
                if (++markers == cancelAt) {
                    Cancel();
                    // When this is skipped the sender alone is cancelled, and no "purge all"
                    // appears among the events.
                    if (rendererPurges)
                        renderer->Cancel(false);
                }
            }
        } sender;
        sender.cancelAt = c.cancelAtProgress;
        sender.takesAtOnce = c.takesAtOnce;
        sender.takesAtOnceUpTo = c.takesAtOnceUpTo;
        sender.rendererPurges = c.rendererPurges;
        IRenderer* renderer = IRenderer::Create(&jobSettings, &sender, info.Get(), &status, trvutils::ABundle());
        ASSERT_NE(renderer, nullptr);
        // The renderer is created with the sender, so the pointer back can be set only now; it
        // must be in place before RenderPages, since a marker may call through it.
        sender.renderer = renderer;
        PagesSource source;
        // The second arguments, 50 and 100, come back as the percentages in the progress events.
        for (int p = 0; p < 2; ++p)
            source.pages.push_back({{BlankRecord(10, 50)}, {BlankRecord(10, 100)}});
        RenderPagesHooks hooks;
        int asks = 0;
        hooks.stopping = [&] {
            // Calls are counted only while cancelAt is negative: with -6 the sixth call cancels.
            // Cases that cancel at a marker skip this block and just report the sender's state
            // below.
            if (sender.cancelAt < 0 && ++asks == -sender.cancelAt) {
                // Ends the counting, so the later stop checks do not cancel again.
                sender.cancelAt = 0;
                sender.Cancel();
                renderer->Cancel(false);
            }
            // Read after the cancel above, so the very check that cancels also answers true; with
            // -1 no page is started.
            return sender.IsCancelled();
        };
        hooks.printerEndsJob = [&] { return c.printerEndsJob; };
        EXPECT_EQ(RenderPages(*renderer, source, nullptr, sender, hooks), c.pagesStarted);
        // Released before the comparison, so the events also cover whatever the release itself
        // sends.
        renderer->Release();
        EXPECT_EQ(sender.events, c.events);
        EXPECT_EQ(source.ends, c.ends);
    }
}

// A page that fails: with the hook, the failure is handed over and the job
// is still ended (the page left open ended, the data sent, the end-of-job
// commands out), every step
// reported in order; without it, the error passes out and the job is not
// ended.
TEST(RenderPages, AFailedPageGoesToTheHookAndTheJobIsStillEnded)
{
    Events const endJob{"[pdl-dynamic-device-info-request]", "[pdl-form-feed-banner]", "[pdl-reset]", "[pdl-end-job]"};
    // Both passes meet the same failure on page 2; they differ only in whether phaseFailed is set.
    for (bool withHook : {true, false}) {
        SCOPED_TRACE(withHook ? "with the hook" : "without the hook");
        ASharedObjectPtr<IAttributeMgr> manager = LoadTestDatabase();
        auto info = MakePrinterInformation(manager.Get(), "Render_Test_Printer");
        FakeJobSettings jobSettings;
        FakePrinterStatus status;
        RecordingSender sender;
        IRenderer* renderer = IRenderer::Create(&jobSettings, &sender, info.Get(), &status, trvutils::ABundle());
        ASSERT_NE(renderer, nullptr);
        PagesSource source;
        // Three pages of one band, so a page is still left after the failing one; the expected
        // count of 2 shows that it is not started.
        for (int p = 0; p < 3; ++p)
            source.pages.push_back({{BlankRecord(10, 100)}});
        source.failAtPage = 2;
        Events steps;
        RenderPagesHooks hooks;
        // Steps, finished pages and failures go into one list, so their order relative to each
        // other is checked as well.
        hooks.stepDone = [&](RenderStep step) { steps.push_back("step " + std::to_string(static_cast<int>(step))); };
        hooks.pageDone = [&] { steps.push_back("page done"); };
        if (withHook) {
            hooks.phaseFailed = [&](RenderPhase phase, std::exception const& error) {
                steps.push_back("failed " + std::to_string(static_cast<int>(phase)) + " " + error.what());
            };
            EXPECT_EQ(RenderPages(*renderer, source, nullptr, sender, hooks), 2u);
            // Page 2 gets as far as step 1 but has no step 2 and no "page done". The code in
            // brackets is part of what what() returns, not of the text the source raised.
            EXPECT_EQ(steps,
                      (Events{"step 0", "step 1", "step 2", "page done", "step 1",
                              "failed 1 raster cut short (code -30870)", "step 3", "step 4"}));
            // The failed page, whose start went out, is ended before the
            // job's end: the printer never stays inside a page.
            Events ended{"[pdl-raster-cmd-end]", "[pdl-form-feed]", "page end 2"};
            ended.insert(ended.end(), endJob.begin(), endJob.end());
            // Compares just the last seven events, three for the page and four for the job. The
            // subtraction needs at least that many to have been recorded.
            Events const tail(sender.events.end() - static_cast<long>(ended.size()), sender.events.end());
            EXPECT_EQ(tail, ended);
        } else {
            EXPECT_THROW(RenderPages(*renderer, source, nullptr, sender, hooks), trvutils::AQVInternalException);
            // The list stops at page 2's step 1: steps 3 and 4, seen in the pass with the hook,
            // are missing when the error passes out.
            EXPECT_EQ(steps, (Events{"step 0", "step 1", "step 2", "page done", "step 1"}));
            EXPECT_NE(sender.events.back(), "[pdl-end-job]");
        }
        // Reached in both passes, because the EXPECT checks above record a failure and carry on.
        renderer->Release();
    }
}

}  // namespace
