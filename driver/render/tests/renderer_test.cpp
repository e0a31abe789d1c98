// The QLM renderer over the tests' printer description with a recording
// sender: job, page and band commands in order, blank rows as skips, the
// end-of-job list with automatic duplex, cancellation in the middle of a
// page, progress and page markers, and the renderer registry.
#include "RendererTestSupport.h"

#include <render/IPDLCommandProvider.h>
#include <render/RendererRegistry.h>

#include <gtest/gtest.h>

#include <functional>

namespace {

using namespace render_test;
using Events = std::vector<std::string>;

// Owns the objects around a renderer. The manager is declared before the printer information
// because members are built in that order and the information is made from it. Tests change the
// job settings between construction and Create, so the renderer is created with them.
struct RendererFixture {
    ASharedObjectPtr<IAttributeMgr> manager = LoadTestDatabase();
    ASharedObjectPtr<TestPrinterInformation> info;
    FakeJobSettings jobSettings;
    FakePrinterStatus status;
    RecordingSender sender;
    IRenderer* renderer = nullptr;

    explicit RendererFixture(char const* model = "Render_Test_Printer",
                             std::function<void(TestPrinterInformation&)> adjust = {})
        : info(MakePrinterInformation(manager.Get(), model))
    {
        // Runs before a renderer exists, so the overridden flags are in place when Create reads
        // the printer information.
        if (adjust)
            adjust(*info);
        // The counters are static and shared by the tests of this program, so values from an
        // earlier test have to go.
        RecordingPDLServer::counters.clear();
    }
    // Kept out of the constructor because a fatal assertion returns from its function, which a
    // constructor does not allow.
    void Create()
    {
        renderer = IRenderer::Create(&jobSettings, &sender, info.Get(), &status, trvutils::ABundle());
        ASSERT_NE(renderer, nullptr);
    }
    ~RendererFixture()
    {
        // Null when a test never called Create, as in the registry test. The release runs before
        // the members are destroyed, so the sender and settings still exist.
        if (renderer != nullptr)
            renderer->Release();
    }
    void Page(ListSource& source) { DrivePage(*renderer, source); }
};

Events const kBeginJob{"[pdl-language-version]", "[pdl-pjl-born-on-date]", "[pdl-media-size]", "[pdl-resolution]"};
Events const kEndPage{"[pdl-raster-cmd-end]", "[pdl-form-feed]"};

Events Join(std::initializer_list<Events> parts)
{
    Events all;
    for (Events const& p : parts)
        all.insert(all.end(), p.begin(), p.end());
    return all;
}

TEST(AQLMRenderer, RendersAJobOfOnePageWithOneBandOfThreeRows)
{
    RendererFixture f;
    f.Create();
    // Three rows of two pixels, 6 colour bytes and 1 black byte each. Rows one and two are
    // identical, so the second goes out as the two empty commands "0<E>#0" and "0<T>#0". Each row
    // gives an <E> command and a <T> command, and just the first row of the band is led by <B>.
    std::vector<std::uint8_t> colour{255, 0, 0, 255, 255, 255, 255, 0, 0, 255, 255, 255, 0, 0, 0, 0, 0, 0};
    std::vector<std::uint8_t> black{0x80, 0x80, 0x01};
    ListSource source;
    source.lists = {{ContentRecord(colour, black, 3, 100)}};
    f.renderer->StartJob();
    f.Page(source);
    f.renderer->EndJob();
    EXPECT_EQ(f.sender.events,
              Join({kBeginJob,
                    {"[pdl-raster-cmd-start]", "[pdl-dynamic-device-info-request]", "<B>2<E>#2", "6<T>#6", "0<E>#0",
                     "0<T>#0", "2<E>#2", "7<T>#7", "progress 1 100"},
                    kEndPage,
                    {"page end 1", "[pdl-dynamic-device-info-request]", "[pdl-form-feed-banner]", "[pdl-reset]",
                     "[pdl-end-job]"}}));
    // The dynamic counter goes to the PDL server before each band and at the
    // end of the job.
    EXPECT_EQ(f.status.counterAsks, (std::vector<bool>{false, true}));
    // The fake status answers 200, which the server's mask to one byte leaves unchanged. The two
    // entries match the two asks, one for the band and one for the end of the job.
    EXPECT_EQ(RecordingPDLServer::counters, (std::vector<long long>{200, 200}));
}

// Blank records on a printer that skips white space: rows accumulate and go
// out as skips before the first content record or before the end of the
// page; progress follows every record.
struct SkipCase {
    char const* name;
    std::optional<bool> canSkip;
    std::optional<bool> separated;
    // The outer vector is one entry for each call of ProcessOneSystemBand. Blank rows have to add
    // up across these lists, not just within one.
    std::vector<std::vector<std::uint64_t>> blankLists;  // rows of the blank records of each list
    // Adds a last list with one content row, which must push the pending skip out ahead of it.
    bool contentAtEnd;
    Events events;
};

TEST(AQLMRenderer, TurnsBlankRecordsIntoSkips)
{
    // The first two cases hold 600 + 700 + 1200 = 2500 blank rows. With separated white bands they
    // leave as 1000, 1000 and 500, otherwise as one skip of 2500. In the third, 5 + 6 = 11 rows
    // are skipped before the band starts, so the skip precedes the device-info request. In the
    // last the blank row is rendered, and its progress follows the row commands.
    std::vector<SkipCase> cases{
        {"a blank page, separated white bands: 1000, 1000, 500 before the end-page commands",
         true,
         true,
         {{600, 700}, {1200}},
         false,
         {"[pdl-raster-cmd-start]", "progress 1 10", "progress 1 20", "progress 1 30", "<B>1000<S>", "<B>1000<S>",
          "<B>500<S>", "[pdl-raster-cmd-end]", "[pdl-form-feed]", "page end 1"}},
        {"a blank page without separated bands: one skip",
         true,
         false,
         {{600, 700}, {1200}},
         false,
         {"[pdl-raster-cmd-start]", "progress 1 10", "progress 1 20", "progress 1 30", "<B>2500<S>",
          "[pdl-raster-cmd-end]", "[pdl-form-feed]", "page end 1"}},
        {"blank rows are flushed before the next content record",
         true,
         false,
         {{5, 6}},
         true,
         {"[pdl-raster-cmd-start]", "progress 1 10", "progress 1 20", "<B>11<S>", "[pdl-dynamic-device-info-request]",
          "<B>0<E>#0", "0<T>#0", "progress 1 40", "[pdl-raster-cmd-end]", "[pdl-form-feed]", "page end 1"}},
        {"without can-skip-white-space blank records are rendered",
         false,
         false,
         {{1}},
         false,
         {"[pdl-raster-cmd-start]", "[pdl-dynamic-device-info-request]", "<B>0<E>#0", "0<T>#0", "progress 1 10",
          "[pdl-raster-cmd-end]", "[pdl-form-feed]", "page end 1"}},
    };
    for (SkipCase const& c : cases) {
        SCOPED_TRACE(c.name);
        RendererFixture f("Render_Test_Printer", [&](TestPrinterInformation& info) {
            info.canSkip = c.canSkip;
            info.separated = c.separated;
        });
        f.Create();
        ListSource source;
        // Grows by 10 with each blank record and carries on across lists, so each progress event
        // can be traced to its record.
        float progress = 0;
        for (auto const& rows : c.blankLists) {
            source.lists.emplace_back();
            for (std::uint64_t n : rows)
                source.lists.back().push_back(BlankRecord(n, progress += 10));
        }
        if (c.contentAtEnd) {
            ARasterBandRef content = BlankRecord(1, 40);
            // A white value of 0 is what makes this record count as content. It has no plane
            // bytes, so its row still comes out as empty commands.
            content.white = 0;
            source.lists.push_back({content});
        }
        // StartJob is not called, so the events begin with the page's own start command.
        f.Page(source);
        EXPECT_EQ(f.sender.events, c.events);
    }
}

TEST(AQLMRenderer, EndsAnAutomaticDuplexJobOfOddPagesWithAFeedBack)
{
    struct Case {
        bool duplex;
        char const* feed;
        int pages;
        bool feedBack;
    };
    // The feed back needs all three: duplex, an odd number of pages and the exact lower-case text.
    // Each of the other cases breaks one of them.
    for (Case const c : {Case{true, "automatic", 3, true}, Case{true, "automatic", 4, false},
                         Case{true, "Automatic", 3, false}, Case{false, "automatic", 3, false}}) {
        SCOPED_TRACE(std::string(c.feed) + " " + std::to_string(c.pages) + (c.duplex ? " duplex" : ""));
        RendererFixture f;
        f.jobSettings.Set("GetDuplexSetting", c.duplex).Set("GetDuplexFeedSetting", c.feed);
        f.Create();
        // Pages without bands are enough, as only their number matters here.
        for (int p = 0; p < c.pages; ++p) {
            f.renderer->StartPage();
            f.renderer->EndPage();
        }
        // Drops the page commands, so what remains is what EndJob sends.
        f.sender.events.clear();
        f.renderer->EndJob();
        Events expected{"[pdl-dynamic-device-info-request]"};
        // The extra page comes after the device-info request and before the banner feed.
        if (c.feedBack)
            expected.insert(expected.end(), {"[pdl-media-source-preload]", "[pdl-color-on-page]", "[pdl-form-feed]"});
        expected.insert(expected.end(), {"[pdl-form-feed-banner]", "[pdl-reset]", "[pdl-end-job]"});
        EXPECT_EQ(f.sender.events, expected);
    }
}

// The cancel path runs while the band loop is inside a list: the loop stops
// before its next record, and the end of the page sends 9600 zero bytes,
// then the pending skips, then the end-page commands.
TEST(AQLMRenderer, CancelInTheMiddleOfAPageEndsItWithZerosSkipsAndEndPage)
{
    RendererFixture f;
    f.Create();
    std::vector<std::uint8_t> colour(6, 0);
    std::vector<std::uint8_t> black(1, 0);
    ListSource source;
    // The 300 blank rows are still pending when the cancel arrives, and the content record behind
    // them must never be reached.
    source.lists = {{BlankRecord(300, 10), ContentRecord(colour, black, 1, 20)}};
    // Cancels from inside the progress call, which the renderer makes after a record, so the
    // cancel falls between the two records of one list.
    struct CancellingSender : RecordingSender {
        IRenderer* renderer = nullptr;
        void SendProgressMarker(std::uint64_t page, float progress) override
        {
            // Recorded first, so that "progress 1 10" stands before the purge that the cancel
            // causes.
            RecordingSender::SendProgressMarker(page, progress);
            renderer->Cancel(false);
        }
    };
    (void)source;
    CancellingSender sender;
    // A second renderer is made because the fixture's own one is tied to the fixture's sender.
    IRenderer* renderer = IRenderer::Create(&f.jobSettings, &sender, f.info.Get(), &f.status, trvutils::ABundle());
    ASSERT_NE(renderer, nullptr);
    // Has to be set before the page runs, since the progress call uses the pointer without a
    // check.
    sender.renderer = renderer;
    source.StartPage(nullptr);
    renderer->StartPage();
    // Driven by hand instead of through DrivePage, so the cancelled state can be checked before
    // the page ends.
    renderer->ProcessOneSystemBand(&source);
    EXPECT_TRUE(dynamic_cast<IPDLCommandProvider*>(renderer)->IsCancelled());
    renderer->EndPage();
    renderer->Release();
    // There is no "progress 1 20" and no row command, which shows that the content record was not
    // processed.
    EXPECT_EQ(sender.events,
              (Events{"[pdl-raster-cmd-start]", "progress 1 10", "purge all", "zeros 9600", "<B>300<S>",
                      "[pdl-raster-cmd-end]", "[pdl-form-feed]", "page end 1"}));
}

TEST(AQLMRenderer, MirrorsRecordsWhenTheJobAsksForIt)
{
    RendererFixture f;
    f.jobSettings.Set("GetMirrorFlipSupport", true).Set("GetMirrorFlipSetting", true);
    f.Create();
    // One row of two pixels, red then blue. The mirroring is done in place, so the test reads the
    // result from its own vectors.
    std::vector<std::uint8_t> colour{255, 0, 0, 0, 0, 255};
    std::vector<std::uint8_t> black{0x80};
    ListSource source;
    source.lists = {{ContentRecord(colour, black, 1, 100)}};
    f.Page(source);
    EXPECT_EQ(colour, (std::vector<std::uint8_t>{0, 0, 255, 255, 0, 0}));
    // The black bits swap within the two-pixel width: 0x80 becomes 0x40. Reversing the whole byte
    // would give 0x01.
    EXPECT_EQ(black, (std::vector<std::uint8_t>{0x40}));
}

TEST(AQLMRenderer, RefusesAMissingBandList)
{
    RendererFixture f;
    f.Create();
    ListSource source;
    source.answerNull = true;
    f.renderer->StartPage();
    try {
        f.renderer->ProcessOneSystemBand(&source);
        FAIL() << "no exception";
    } catch (trvutils::AQVInternalException const& e) {
        // Only the start of the message is compared, up to the opening bracket.
        EXPECT_EQ(std::string(e.what()).rfind("ARenderer::ProcessOneSystemBand - GetBandRef returned NULL band (", 0),
                  0u)
            << e.what();
    }
}

// StartJob returns normally although a group is missing, and nothing is sent, because the first
// group it needs is already absent.
TEST(AQLMRenderer, BeginJobStopsAtTheFirstMissingGroup)
{
    RendererFixture f("Render_Late_Printer");
    f.Create();
    f.renderer->StartJob();
    EXPECT_TRUE(f.sender.events.empty());
    // Nor are page commands sent for missing groups.
    f.renderer->StartPage();
    f.renderer->EndPage();
    // The page-end marker goes to the sender directly and does not depend on a command group, so
    // it still arrives.
    EXPECT_EQ(f.sender.events, (Events{"page end 1"}));
}

TEST(AQLMRenderer, GathersPiecesIntoWholeCommands)
{
    RendererFixture f;
    f.Create();
    // The piece-wise interface is a separate base of the renderer, reached by a cast across the
    // object.
    auto* face = dynamic_cast<IPDLCommandProvider*>(f.renderer);
    ASSERT_NE(face, nullptr);
    trvutils::AQVString const key("k");
    face->SendBytes(key, "lost", 4, kCommandStart);
    face->SendBytes(key, "-lost", 5, kCommandContinue);
    face->SendBytes(key, "A", 1, kCommandStart);  // drops what was never ended
    // Buffers and plain bytes feed the same pending command, so the two kinds of call may be
    // mixed.
    face->SendBuffer(key, trvutils::ABuffer("B", 1), kCommandContinue);
    face->SendBytes(key, "C", 1, kCommandEnd);
    face->SendBytes(key, nullptr, 0, kCommandWhole);  // empty: nothing handed over
    face->SendBytes(key, "D", 1, kCommandWhole);
    // Two lists for seven calls: "A", "B" and "C" arrive joined, the unfinished start is gone and
    // the empty command left no entry.
    EXPECT_EQ(f.sender.commands, (std::vector<std::string>{"ABC", "D"}));
}

TEST(RendererRegistry, KeepsTheFirstCreatorAndAnswersNullForUnknownNames)
{
    // False because the name is already taken. This creator returns null, so the renderer obtained
    // next also proves that the first creator was kept.
    EXPECT_FALSE(RegisterRendererClass("AQLMRenderer", [] { return static_cast<IRenderer*>(nullptr); }));
    IRenderer* renderer = CreateRegisteredRenderer("AQLMRenderer");
    ASSERT_NE(renderer, nullptr);
    renderer->Release();
    // Names are matched by case: this one differs only in a small r.
    EXPECT_EQ(CreateRegisteredRenderer("AQLMrenderer"), nullptr);

    RendererFixture f("Render_Test_Printer", [](TestPrinterInformation& info) { info.renderer = "ANoSuchRenderer"; });
    // Called directly rather than through the fixture's Create, which would treat the expected
    // null as a failure.
    EXPECT_EQ(IRenderer::Create(&f.jobSettings, &f.sender, f.info.Get(), &f.status, trvutils::ABundle()), nullptr);
}

}  // namespace
