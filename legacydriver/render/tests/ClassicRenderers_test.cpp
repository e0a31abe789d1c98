// The older build's Ternor and Gorvin renderers over the renderer tests'
// printer description with a recording PDL server (each key answered as
// "[key]") and a recording sender: the job-header key lists, the page
// announcements of a job with and without a black plane, the rows sent, the
// blank page after an odd automatic-duplex job, a cancelled page, and black
// rows of pages too narrow for a plain row buffer read back.
#include "PDLTestSupport.h"
#include "RendererTestSupport.h"

#include <pdl/PDLClock.h>

#include <legacyrender/AQLMTernorMLKRenderer.h>
#include <legacyrender/ClassicRenderers.h>

#include <render/RendererRegistry.h>

#include <raster/ARasterFormatFactory.h>
#include <raster/RowDecoders.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>

namespace {

using namespace render_test;
using Events = std::vector<std::string>;

// The renderer tests' printer with a chosen renderer class and a chosen
// converter output format for the job (32: RGB, no black plane; 64: with a
// black plane).
class FormatPrinterInformation : public TestPrinterInformation {
public:
    std::uint32_t format = 64;

    IRasterFormat* GetJobRasterFormat(IJobSettingsServer*) override
    {
        return ARasterFormatFactory::Instance().CreateRasterFormat(format);
    }
};

struct ClassicFixture {
    ASharedObjectPtr<IAttributeMgr> manager = LoadTestDatabase();
    ASharedObjectPtr<FormatPrinterInformation> info{ASharedObject<FormatPrinterInformation>::Create(), false};
    FakeJobSettings jobSettings;
    FakePrinterStatus status;
    RecordingSender sender;
    IRenderer* renderer = nullptr;

    ClassicFixture(char const* renderer, std::uint32_t format)
    {
        EXPECT_TRUE(classic::RegisterClassicRenderers());
        info->Init(trvutils::AQVString("Render_Test_Printer"), manager.Get());
        info->renderer = renderer;
        info->format = format;
    }
    ~ClassicFixture()
    {
        if (renderer != nullptr)
            renderer->Release();
    }
    void Create()
    {
        renderer = IRenderer::Create(&jobSettings, &sender, info.Get(), &status, trvutils::ABundle());
        ASSERT_NE(renderer, nullptr);
    }
    void Page(ListSource& source) { DrivePage(*renderer, source); }
    Events Commands() const { return sender.Without("progress"); }
};

Events Keys(std::initializer_list<char const*> keys)
{
    Events events;
    for (char const* k : keys)
        events.push_back(std::string("[") + k + "]");
    return events;
}

Events Join(std::initializer_list<Events> parts)
{
    Events all;
    for (Events const& p : parts)
        all.insert(all.end(), p.begin(), p.end());
    return all;
}

Events PCLHeader(char const* bornOnDate)
{
    return Keys({"pdl-language-version",
                 "pdl-reset",
                 bornOnDate,
                 "pdl-media-source",
                 "pdl-ink-dry-time",
                 "pdl-duplex-mode",
                 "pdl-media-size",
                 "pdl-media-type",
                 "pdl-media-type-sub-type",
                 "pdl-sliders-faltrine",
                 "pdl-print-quality",
                 "pdl-page-count",
                 "pdl-resolution",
                 "pdl-paper-width-height",
                 "pdl-color-mode",
                 "pdl-flip-vertical",
                 "pdl-color-saturation",
                 "pdl-color-brightness",
                 "pdl-color-tone",
                 "pdl-ink-density",
                 "pdl-color-space-mode",
                 "pdl-media-sensor-on"});
}

Events BeginPage(char const* format)
{
    return Keys({"pdl-media-source", "pdl-media-source-preload", "pdl-color-on-page", "pdl-max-raster-width",
                 "pdl-full-bleed-oversprays", format, "pdl-raster-cmd-start"});
}

Events const kInitialReset = Keys({"pdl-flush-raster", "pdl-reset", "pdl-end-job"});
Events const kEndPage = Keys({"pdl-raster-cmd-skip", "pdl-raster-cmd-end", "pdl-form-feed"});
Events const kEndJob = Keys({"pdl-form-feed-banner", "pdl-reset", "pdl-end-job"});

// One page of two rows, two pixels wide: the first row with black data,
// then a record without a black plane.
struct RowCase {
    char const* renderer;
    std::uint32_t format;
    Events jobHeader;
    Events page;
};

TEST(ClassicRenderers, SendJobHeadersAndRowsByRendererAndFormat)
{
    Events const ternorHeader = Join({kInitialReset, PCLHeader("pdl-pcl-born-on-date")});
    Events const gorvinHeader =
        Join({kInitialReset, Keys({"pdl-pjl-born-on-date"}), PCLHeader("pdl-born-on-date-local")});
    // With a black plane each colour row follows a black row; the record
    // without black data sends an empty black row.
    Events const krgbRows{"<B>2<E>#2", "7<T>#7", "<B>0<E>#0", "1<T>#1"};
    Events const rgbRows{"<B>7<T>#7", "<B>1<T>#1"};
    std::vector<RowCase> cases{
        {"AQLMTernorMLKRenderer", 64, ternorHeader, Join({BeginPage("pdl-raster-data-format-krgb"), krgbRows})},
        {"AQLMTernorMLKRenderer", 32, ternorHeader, Join({BeginPage("pdl-raster-data-format-rgb"), rgbRows})},
        {"AQLMGorvinTavnikRenderer", 64, gorvinHeader, Join({BeginPage("pdl-raster-data-format-krgb"), krgbRows})},
        {"AQLMGorvinTavnikRenderer", 32, gorvinHeader, Join({BeginPage("pdl-raster-data-format-rgb"), rgbRows})},
    };
    for (RowCase const& c : cases) {
        SCOPED_TRACE(std::string(c.renderer) + " format " + std::to_string(c.format));
        ClassicFixture f(c.renderer, c.format);
        f.Create();
        EXPECT_EQ(dynamic_cast<classic::AQLMTernorMLKRenderer*>(f.renderer)->SendsBlackPlane(), c.format == 64);
        std::vector<std::uint8_t> colour{255, 0, 0, 0, 0, 255};
        std::vector<std::uint8_t> black{0xC0};
        std::vector<std::uint8_t> colour2{255, 0, 0, 255, 255, 255};
        std::vector<std::uint8_t> none;
        ARasterBandRef withoutBlack = ContentRecord(colour2, black, 1, 100);
        withoutBlack.secondaryBytes = APlaneBytes();
        ListSource source;
        source.lists = {{ContentRecord(colour, black, 1, 50)}, {withoutBlack}};
        f.renderer->StartJob();
        f.Page(source);
        f.renderer->EndJob();
        EXPECT_THAT(f.Commands(),
                    testing::ElementsAreArray(Join({c.jobHeader, c.page, kEndPage, {"page end 1"}, kEndJob})));
    }
}

// Every page starts with the media source; three pages of a job printed on
// both sides with automatic feed end with one blank page, two pages or
// manual feed with none.
TEST(ClassicRenderers, MediaSourceOnEveryPageAndBlankPageAfterOddDuplexJob)
{
    struct Case {
        int pages;
        char const* feed;
        bool blankPage;
    };
    for (Case const& c : {Case{3, "automatic", true}, Case{2, "automatic", false}, Case{3, "manual", false}}) {
        SCOPED_TRACE(std::to_string(c.pages) + " pages, feed " + c.feed);
        ClassicFixture f("AQLMTernorMLKRenderer", 32);
        f.jobSettings.Set("GetDuplexSetting", true).Set("GetDuplexFeedSetting", c.feed);
        f.Create();
        f.renderer->StartJob();
        std::size_t const header = f.sender.events.size();
        for (int page = 0; page < c.pages; ++page) {
            ListSource source;
            f.Page(source);
        }
        f.renderer->EndJob();
        Events expected;
        for (int page = 1; page <= c.pages; ++page)
            expected = Join(
                {expected, BeginPage("pdl-raster-data-format-rgb"), kEndPage, {"page end " + std::to_string(page)}});
        if (c.blankPage)
            expected = Join({expected, Keys({"pdl-media-source-preload", "pdl-color-on-page", "pdl-form-feed"})});
        expected = Join({expected, kEndJob});
        Events const events = f.Commands();
        EXPECT_EQ(Events(events.begin() + static_cast<long>(header), events.end()), expected);
    }
}

// A cancel while the page is in its band loop: the loop stops before the
// next record and the page ends with 9600 zero bytes before its end-page
// commands.
TEST(ClassicRenderers, CancelInTheMiddleOfAPageSendsZerosBeforeTheEndPageCommands)
{
    ClassicFixture f("AQLMGorvinTavnikRenderer", 64);
    struct CancellingSender : RecordingSender {
        IRenderer* renderer = nullptr;
        void SendProgressMarker(std::uint64_t page, float progress) override
        {
            RecordingSender::SendProgressMarker(page, progress);
            renderer->Cancel(false);
        }
    } sender;
    f.info->canSkip = false;
    IRenderer* renderer = IRenderer::Create(&f.jobSettings, &sender, f.info.Get(), &f.status, trvutils::ABundle());
    ASSERT_NE(renderer, nullptr);
    sender.renderer = renderer;
    std::vector<std::uint8_t> colour(6, 0);
    std::vector<std::uint8_t> black(1, 0xFF);
    ListSource source;
    source.lists = {{ContentRecord(colour, black, 1, 10), ContentRecord(colour, black, 1, 20)}};
    source.StartPage(nullptr);
    renderer->StartPage();
    renderer->ProcessOneSystemBand(&source);
    renderer->EndPage();
    renderer->Release();
    EXPECT_EQ(sender.Without("progress"),
              Join({BeginPage("pdl-raster-data-format-krgb"),
                    {"<B>2<E>#2", "7<T>#7", "purge all", "zeros 9600"},
                    kEndPage,
                    {"page end 1"}}));
}

// Pages one to eight pixels wide whose black rows change every byte against
// the seed compress to more bytes than the row holds; every row reads back
// through the method-9 decoder.
TEST(ClassicRenderers, BlackRowsOfNarrowPagesReadBack)
{
    for (std::uint64_t width = 1; width <= 8; ++width) {
        SCOPED_TRACE("width " + std::to_string(width));
        ClassicFixture f("AQLMTernorMLKRenderer", 64);
        f.info->canSkip = false;
        f.Create();
        std::vector<std::uint8_t> black{0xFF, 0x00, 0xA5, 0x5A};
        for (std::uint8_t& b : black)
            b = static_cast<std::uint8_t>(b & (0xFF << (8 - width)));
        std::vector<std::uint8_t> colour(3 * width * black.size(), 0);
        ListSource source;
        source.lists = {{ContentRecord(colour, black, black.size(), 100)}};
        f.Page(source);
        std::vector<std::uint8_t> seed(1, 0);
        std::size_t row = 0;
        for (std::string const& bytes : f.sender.commands) {
            std::size_t const mark = bytes.find("<E>");
            if (mark == std::string::npos)
                continue;
            ASSERT_LT(row, black.size());
            std::string const data = bytes.substr(mark + 3);
            std::string error;
            ASSERT_TRUE(DecodeMode9Row(reinterpret_cast<std::uint8_t const*>(data.data()), data.size(), seed, 1, error))
                << error;
            EXPECT_EQ(seed, std::vector<std::uint8_t>{black[row]}) << "row " << row;
            ++row;
        }
        EXPECT_EQ(row, black.size());
    }
}

// The Gorvin job header through the QLM PDL server of the PDL tests'
// printers: the PJL born-on date comes before the PCL header, whose third
// command is the local born-on date at the fixed clock; a model without
// born-on dates sends no bytes for it.
TEST(ClassicRenderers, GorvinStampsTheLocalBornOnDate)
{
    setenv("TZ", "XST-2", 1);
    tzset();
    SetPDLClock(1704200640 - 2 * 3600);  // 2024-01-02 13:04 in a zone two hours east of UTC
    ASharedObjectPtr<IAttributeMgr> manager = pdl_test::LoadTestDatabase();
    struct Case {
        char const* model;
        std::string third;
    };
    for (Case const& c :
         {Case{"PDL_Test_Printer", "born-on-date-local[202401021304]"}, Case{"PDL_Plain_Printer", ""}}) {
        SCOPED_TRACE(c.model);
        ASharedObjectPtr<FormatPrinterInformation> info{ASharedObject<FormatPrinterInformation>::Create(), false};
        info->Init(trvutils::AQVString(c.model), manager.Get());
        info->renderer = "AQLMGorvinTavnikRenderer";
        FakeJobSettings job;
        pdl_test::SetLetterColourJob(job);
        FakePrinterStatus status;
        RecordingSender sender;
        ASSERT_TRUE(classic::RegisterClassicRenderers());
        IRenderer* renderer = IRenderer::Create(&job, &sender, info.Get(), &status, trvutils::ABundle());
        ASSERT_NE(renderer, nullptr);
        renderer->StartJob();
        renderer->Release();
        std::vector<std::string> const& sent = sender.commands;
        ASSERT_GE(sent.size(), 7u);
        EXPECT_EQ(sent[3].rfind("pjl-born-on-date[", 0), 0u) << sent[3];
        EXPECT_EQ(sent[4].rfind("<language-version", 0), 0u) << sent[4];
        std::size_t const third = c.third.empty() ? 5 : 6;
        if (!c.third.empty()) {
            EXPECT_EQ(sent[6], c.third);
        }
        EXPECT_EQ(sent[third + 1].rfind("media-source[", 0), 0u) << sent[third + 1];
    }
    SetPDLClock(std::nullopt);
    unsetenv("TZ");
    tzset();
}

TEST(ClassicRenderers, AreMadeByNameOnce)
{
    EXPECT_TRUE(classic::RegisterClassicRenderers());
    EXPECT_TRUE(classic::RegisterClassicRenderers());
    for (char const* name : {"AQLMTernorMLKRenderer", "AQLMGorvinTavnikRenderer"}) {
        IRenderer* renderer = CreateRegisteredRenderer(name);
        ASSERT_NE(renderer, nullptr) << name;
        EXPECT_NE(dynamic_cast<classic::AQLMTernorMLKRenderer*>(renderer), nullptr) << name;
        renderer->Release();
    }
}

}  // namespace
