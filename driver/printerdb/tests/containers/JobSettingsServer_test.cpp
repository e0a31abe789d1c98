/*
 * Checks what the job settings server reports for small setting models built in memory. Each test
 * fills a Model with named settings, wraps its job with MakeServer and reads the answers through
 * the server's getters. Settings are mostly paired with an empty model, because the answer for a
 * missing setting is part of what is being fixed. The helpers at the top build paper sizes,
 * integer lists and enabled states, which the later tests feed into the model before the server
 * reads them.
 */
#include "ContainerModel.h"

#include <printerdb/AJobSettingsServer.h>

#include <trvutils/AQVException.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

using namespace containers_test;

using Server = Ptr<IJobSettingsServer>;

// Declare the Model before the Server in a test: locals are destroyed in reverse order, so the
// server goes away while the job it was created from still exists.
Server MakeServer(Model const& model)
{
    return Server(IJobSettingsServer::Create(model.Job()), false);
}

// A paper size value; rectangles are top, left, bottom, right.
trv::ISettingValue* PaperSize(char const* codeName, PMRect paper, PMRect page, char const* ppdName = "")
{
    trv::ADictionary attributes = Attributes(codeName);
    struct Edge {
        char const* key;
        double value;
    } const edges[] = {
        {"PaperRectTop", paper.top},     {"PaperRectLeft", paper.left}, {"PaperRectBottom", paper.bottom},
        {"PaperRectRight", paper.right}, {"PageRectTop", page.top},     {"PageRectLeft", page.left},
        {"PageRectBottom", page.bottom}, {"PageRectRight", page.right},
    };
    // The edges are stored one by one under keys joined from rectangle and edge name, such as
    // PaperRectTop. The rectangle test later reads a whole rectangle back under the bare name
    // PaperRect.
    for (Edge const& edge : edges) {
        attributes.SetData(trv::AQVString(edge.key), edge.value);
    }
    // The name is stored even when it is empty, so a size built without one still carries the
    // attribute.
    attributes.SetData(trv::AQVString("PPD-name"), trv::AQVString(ppdName));
    return trv::SettingValueFactory::CreatePaperSizeWithAttributes(attributes);
}

// Keeps the order of the numbers, and the order matters: with {7, -2} the tests expect 7 as both
// the current and the default level.
trv::ISetting* Integers(Model& model, char const* code, std::vector<long long> const& numbers)
{
    std::vector<trv::ISettingValue*> values;
    for (long long number : numbers) {
        values.push_back(IntegerValue(number));
    }
    return model.Add(code, "AIntegerValue", values);
}

// Gives a setting an enabled-state companion fixed at `state`.
void SetState(trv::ISetting* setting, trv::EnabledState state)
{
    trv::ISetting* companion = setting->GetEnabledStateSetting(true);
    Ptr<trv::ISettingValue> value(trv::SettingValueFactory::CreateEnabledStateValue(state), false);
    Ptr<trv::ISettingConstructor> constructor(companion->GetConstructor(), false);
    // One value object serves as the single valid value, the default pick and the value then set.
    // The valid values are installed first, so the companion already offers the value when
    // SetValue selects it.
    trv::ValuePick<trv::ISettingValue*> pick;
    pick.values = {value.Get()};
    pick.pick = value.Get();
    constructor->SetDefaultValidValues(pick);
    companion->SetValue(value.Get(), false, false);
}

// Runs each getter against three models: one without the setting, one with a single value, and one
// where the setting exists but holds no values. The first and the last must give the same fallback
// text.
TEST(JobSettingsServer, NamedChoicesFallBackToTheirDefaultText)
{
    using Op = std::function<trv::AQVString(IJobSettingsServer&)>;
    struct Case {
        char const* setting;
        // The getter called here must read the setting named in the same row; otherwise the
        // chosen-one check would see the fallback instead.
        Op op;
        char const* fallback;
    };
    // Fallbacks belong to the getter, not to the model. The paper size and paper source rows
    // expect empty text, since those getters have no default name to offer.
    Case const cases[] = {
        {"QVPageOrientation", [](IJobSettingsServer& s) { return s.GetPageOrientation(); }, "portrait"},
        {"QVPenConfig", [](IJobSettingsServer& s) { return s.GetPenConfig(); }, "black-and-color"},
        {"QVPrintQuality", [](IJobSettingsServer& s) { return s.GetPrintQuality(); }, "normal"},
        {"QVAdjustedPrintQuality", [](IJobSettingsServer& s) { return s.GetAdjustedPrintQuality(); }, "normal"},
        {"TRVColorMode", [](IJobSettingsServer& s) { return s.GetColorMode(); }, "tintevar"},
        {"TRVColorOptions", [](IJobSettingsServer& s) { return s.GetColorOptions(); }, "tintevar"},
        {"QVAMCColorModeType", [](IJobSettingsServer& s) { return s.GetAMCColorModeType(); }, "unknown"},
        {"QVGrayscaleMode", [](IJobSettingsServer& s) { return s.GetGrayscaleMode(); }, "high-quality"},
        {"QV_AP_ColorMatching", [](IJobSettingsServer& s) { return s.GetAP_ColorMatchingMode(); },
         "AP_Driver_Unsupported"},
        {"QVDuplexFeed", [](IJobSettingsServer& s) { return s.GetDuplexFeedSetting(); }, "automatic"},
        {"QVBindingMode", [](IJobSettingsServer& s) { return s.GetBindingMode(); }, "booklet"},
        {"QVDigitalFlash", [](IJobSettingsServer& s) { return s.GetDigitalFlashSetting(); }, "off"},
        {"QVEdgeControl", [](IJobSettingsServer& s) { return s.GetEdgeControlSetting(); }, "off"},
        {"QVCompression", [](IJobSettingsServer& s) { return s.GetCompressionSetting(); }, "Automatic-Compression"},
        {"QVPaperInfo", [](IJobSettingsServer& s) { return s.GetLogicalMediaSizeCodeName(); }, ""},
        {"TRVPaperSource", [](IJobSettingsServer& s) { return s.GetMediaSourceCodeName(); }, ""},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.setting);
        Model empty;
        Server bare = MakeServer(empty);
        EXPECT_EQ(Text(c.op(*bare)), c.fallback);

        Model model;
        // The text is not a known choice for any of these settings, so getting it back shows that
        // the getter passes the stored name through without matching it against a list.
        model.Strings(c.setting, {"chosen-one"});
        Server server = MakeServer(model);
        EXPECT_EQ(Text(c.op(*server)), "chosen-one");

        Model noValue;
        noValue.Strings(c.setting, {});
        Server withoutValue = MakeServer(noValue);
        EXPECT_EQ(Text(c.op(*withoutValue)), c.fallback);
    }
}

TEST(JobSettingsServer, ColourModeFamiliesAndSystemVersion)
{
    struct Case {
        char const* mode;
        bool grayscale;
        bool color;
    };
    // The two questions are not opposites: sepia answers false to both, so neither result may be
    // derived by negating the other.
    Case const cases[] = {
        {"grayscale", true, false}, {"black-and-white", true, false}, {"true-black", true, false},
        {"tintevar", false, true},  {"colorsync", false, true},       {"application-managed", false, true},
        {"AdobeRGB", false, true},  {"sepia", false, false},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.mode);
        Model model;
        model.Strings("TRVColorMode", {c.mode});
        Server server = MakeServer(model);
        EXPECT_EQ(server->IsGrayscaleColorMode(), c.grayscale);
        EXPECT_EQ(server->IsColorColorMode(), c.color);
    }

    Model model;
    model.Strings("QV_AP_ColorMatching", {"AP_ColorSyncMatching"});
    Server server = MakeServer(model);
    EXPECT_EQ(Text(server->GetAP_ColorMatchingMode()), "AP_ColorSyncMatching");
    // The same server answered differently just above, so the system version is consulted at each
    // call and not fixed when the server is created.
    SystemVersionScope old("10.3.9");
    EXPECT_EQ(Text(server->GetAP_ColorMatchingMode()), "AP_Driver_Unsupported");
}

TEST(JobSettingsServer, BooleansIntegersAndStrings)
{
    Model model;
    model.Add("QVQuietMode", "ABooleanValue", {BoolValue(true)});
    model.Add("QVEconoMode", "AStringValue", {StringValue("true")});  // not a boolean value
    model.Add("QVSupportedE2C2", "ABooleanValue", {BoolValue(true)});
    model.Add("QVIsCustomPaperSizeSupported", "ABooleanValue", {BoolValue(false)});
    Integers(model, "QVTumbleMode", {3});
    // The first number is the starting value and also the default; the second is there to be
    // selected further down.
    Integers(model, "QVBrightness", {7, -2});
    model.Add("QVDocumentName", "AStringValue", {StringValue("label.pdf")});
    model.Add("QVDuplex", "ABooleanValue", {BoolValue(true)});
    Server server = MakeServer(model);
    EXPECT_TRUE(server->GetQuietMode());
    EXPECT_FALSE(server->GetEconoMode());
    EXPECT_TRUE(server->GetSupportedE2C2());
    EXPECT_FALSE(server->IsCustomPaperSizeSupported());
    EXPECT_EQ(server->GetTumbleMode(), 3);
    EXPECT_EQ(server->GetBrightnessLevelSetting(), 7);
    EXPECT_EQ(server->GetBrightnessDefaultLevelSetting(), 7);
    EXPECT_EQ(Text(server->GetDocumentName()), "label.pdf");
    EXPECT_TRUE(server->GetDuplexSetting());

    // Selects -2 by finding the setting's own value object instead of building a new one. The
    // result of GetIntegerValue is tested first, so the number is compared only after a successful
    // read.
    for (trv::ISettingValue* value : model.S("QVBrightness")->GetAllValues(false).values) {
        long long number = 0;
        if (value->GetIntegerValue(number) && number == -2) {
            model.S("QVBrightness")->SetValue(value, false, false);
        }
    }
    // The level follows the newly selected value while the default level stays at 7, so the two
    // getters must not share one source.
    EXPECT_EQ(server->GetBrightnessLevelSetting(), -2);
    EXPECT_EQ(server->GetBrightnessDefaultLevelSetting(), 7);

    Model empty;
    Server bare = MakeServer(empty);
    // This is the one boolean here whose missing setting means true. An explicit false, as in the
    // first model, is needed to turn custom sizes off.
    EXPECT_TRUE(bare->IsCustomPaperSizeSupported());
    EXPECT_FALSE(bare->GetSupportedE2C2());
    EXPECT_FALSE(bare->GetQuietMode());
    EXPECT_FALSE(bare->GetDuplexSetting());
    EXPECT_EQ(bare->GetTumbleMode(), 0);
    EXPECT_EQ(bare->GetSaturationDefaultLevelSetting(), 0);
    EXPECT_EQ(Text(bare->GetDocumentName()), "");
    EXPECT_EQ(bare->GetColorSyncProfileID(), 0);
    EXPECT_EQ(Text(bare->GetMediaTypeCodeName()), "");
    EXPECT_EQ(Text(bare->GetLogicalMediaSizePPDName()), "");
}

// Support is read from the enabled-state companion of the setting, not from the value of the quiet
// mode itself.
TEST(JobSettingsServer, SupportFollowsTheEnabledState)
{
    struct Case {
        trv::EnabledState state;  // 0: no setting
        bool supported;
    };
    // Being hidden or being disabled does not by itself remove support: kMutableHidden and
    // kNotApplicableDisabled both count as supported. Among the listed states only
    // kNotApplicableHidden does not, and a missing setting gives the same answer.
    Case const cases[] = {
        {trv::kMutableHidden, true},        {trv::kNotApplicableDisabled, true},        {trv::kMutableEnabled, true},
        {trv::kNotApplicableHidden, false}, {static_cast<trv::EnabledState>(0), false},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.state);
        Model model;
        if (c.state != 0) {
            SetState(model.Boolean("QVQuietMode"), c.state);
        }
        Server server = MakeServer(model);
        EXPECT_EQ(server->GetQuietModeSupport(), c.supported);
    }
}

// The range is the span of the values widened to contain zero. For {2, 5, 9} the minimum drops
// from 2 to 0, and for {-5, -1} the maximum rises from -1 to 0.
TEST(JobSettingsServer, AdjustmentRangesIncludeZero)
{
    struct Case {
        std::vector<long long> values;  // empty: no setting
        long long minimum;
        long long maximum;
    };
    Case const cases[] = {{{2, 5, 9}, 0, 9}, {{-3, 4}, -3, 4}, {{-5, -1}, -5, 0}, {{}, 0, 0}};
    for (Case const& c : cases) {
        Model model;
        if (!c.values.empty()) {
            Integers(model, "QVCyanAdjustment", c.values);
        }
        Server server = MakeServer(model);
        // Both outputs start at a value no case expects, so the row without a setting also proves
        // that they are written and not left alone.
        long long minimum = 42;
        long long maximum = 42;
        server->GetCyanAdjustmentLevelRange(minimum, maximum);
        EXPECT_EQ(minimum, c.minimum);
        EXPECT_EQ(maximum, c.maximum);
    }
}

TEST(JobSettingsServer, PaperAndPageRectanglesInPointsAndPixels)
{
    Model model;
    model.Add("QVPhysicalPaperSize", "APaperSize", {PaperSize("letter", {0, 0, 792, 612}, {0, 0, 756, 576})});
    // The logical rectangle is the same 792 by 612 paper moved by -9 in both directions: -9 + 792
    // = 783 and -9 + 612 = 603. Its origin is therefore not the paper's corner.
    model.Add("QVPaperInfo", "APaperSize", {PaperSize("letter", {-9, -9, 783, 603}, {0, 0, 0, 0}, "Letter")});
    Server server = MakeServer(model);

    PMRect const paper = server->GetPhysicalPaperRect();
    EXPECT_DOUBLE_EQ(paper.bottom, 792);
    EXPECT_DOUBLE_EQ(paper.right, 612);
    // The expected pixels use 300 on both axes. The paper gives 792 * 300 / 72 = 3300 and 612 *
    // 300 / 72 = 2550; the page gives 756 * 300 / 72 = 3150 and 576 * 300 / 72 = 2400.
    PMResolution const resolution = {300, 600};
    PMRect const paperPixels = server->GetPhysicalPaperRectInPixels(resolution);
    EXPECT_DOUBLE_EQ(paperPixels.bottom, 3300);
    EXPECT_DOUBLE_EQ(paperPixels.right, 2550);
    PMRect const pagePixels = server->GetPhysicalPageRectInPixels(resolution);
    EXPECT_DOUBLE_EQ(pagePixels.bottom, 3150);
    EXPECT_DOUBLE_EQ(pagePixels.right, 2400);

    PMRect const logical = server->GetLogicalPaperRect();
    EXPECT_DOUBLE_EQ(logical.top, -9);
    EXPECT_DOUBLE_EQ(logical.right, 603);
    EXPECT_EQ(Text(server->GetLogicalMediaSizePPDName()), "Letter");

    // The printable size: limits are minimum height, minimum width, maximum
    // height, maximum width; margins 10 on every side.
    PMRect const limits = {100, 100, 500, 1000};
    PMRect const margins = {10, 10, 10, 10};
    // The adjusted size is reached through the concrete class, so the cast needs the created
    // server to be an AJobSettingsServer.
    Ptr<trv::ISettingValue> adjusted(
        dynamic_cast<AJobSettingsServer*>(server.Get())->CreateAdjustedPaperSize(limits, margins), false);
    ASSERT_NE(adjusted.Get(), nullptr);
    PMRect adjustedPaper;
    PMRect adjustedPage;
    ASSERT_TRUE(adjusted->GetRectAttribute(trv::AQVString("PaperRect"), adjustedPaper));
    ASSERT_TRUE(adjusted->GetRectAttribute(trv::AQVString("PageRect"), adjustedPage));
    // The paper is first limited to the allowed size: height 792 becomes 500, width 612 stays. The
    // page origin sits at zero, so the paper starts at -10 and ends at 500 - 10 = 490 and 612 - 10
    // = 602. Taking off both margins leaves a page of 480 by 592.
    EXPECT_DOUBLE_EQ(adjustedPaper.top, -10);
    EXPECT_DOUBLE_EQ(adjustedPaper.left, -10);
    EXPECT_DOUBLE_EQ(adjustedPaper.bottom, 490);
    EXPECT_DOUBLE_EQ(adjustedPaper.right, 602);
    EXPECT_DOUBLE_EQ(adjustedPage.bottom, 480);
    EXPECT_DOUBLE_EQ(adjustedPage.right, 592);
    // This is the adjusted page from above turned into pixels: 480 * 300 / 72 = 2000 and 592 * 300
    // / 72 = 2466.67. The second number has no exact decimal form, hence the tolerance.
    PMRect const printable = server->GetPrintablePixelMediaSize(resolution, limits, margins);
    EXPECT_DOUBLE_EQ(printable.top, 0);
    EXPECT_DOUBLE_EQ(printable.bottom, 2000);
    EXPECT_NEAR(printable.right, 2466.67, 0.01);
}

TEST(JobSettingsServer, SmallPaperGrowsToTheMinimum)
{
    Model model;
    model.Add("QVPhysicalPaperSize", "APaperSize", {PaperSize("strip", {0, 0, 50, 80}, {0, 0, 50, 80})});
    Server server = MakeServer(model);
    // At 72 per inch a point is one pixel, so the limits show directly: height 50 is raised to the
    // minimum of 100, while width 80 already lies between 10 and 1000.
    PMRect const printable = server->GetPrintablePixelMediaSize({72, 72}, {100, 10, 500, 1000}, {0, 0, 0, 0});
    EXPECT_DOUBLE_EQ(printable.bottom, 100);
    EXPECT_DOUBLE_EQ(printable.right, 80);

    Model empty;
    Server bare = MakeServer(empty);
    // Without a paper size the result is an empty rectangle and is not raised to the minimum
    // height of 100. The logical rectangle has no such fallback and throws.
    PMRect const none = bare->GetPrintablePixelMediaSize({72, 72}, {100, 10, 500, 1000}, {0, 0, 0, 0});
    EXPECT_DOUBLE_EQ(none.bottom, 0);
    EXPECT_DOUBLE_EQ(none.right, 0);
    EXPECT_THROW(bare->GetLogicalPaperRect(), trv::AQVBadParameterException);
}

TEST(JobSettingsServer, ManualBorderlessAdjustment)
{
    struct Case {
        bool withSizes;
        double physicalHeight;
        double physicalWidth;
        double selectedHeight;
        double selectedWidth;
        double answer;
    };
    // The answers fit adding 20 to the physical height and 10 to the width, dividing by the
    // selected size and taking the larger ratio. Row one: 130 / 100 = 1.3 against 200 / 200 = 1.0.
    // Row three: 80 / 100 = 0.8 against 400 / 200 = 2.0. A selected size of zero, or no sizes at
    // all, gives 1.0.
    Case const cases[] = {
        {true, 110, 190, 100, 200, 1.3}, {true, 60, 190, 100, 200, 1.0}, {true, 60, 390, 100, 200, 2.0},
        {true, 110, 190, 0, 0, 1.0},     {false, 0, 0, 0, 0, 1.0},
    };
    for (Case const& c : cases) {
        Model model;
        if (c.withSizes) {
            model.Add("QVPhysicalPaperSize", "APaperSize",
                      {PaperSize("full", {0, 0, c.physicalHeight, c.physicalWidth},
                                 {0, 0, c.physicalHeight, c.physicalWidth})});
            model.Add("QVSelectedPhysicalPaperSize", "APaperSize",
                      {PaperSize("selected", {0, 0, c.selectedHeight, c.selectedWidth},
                                 {0, 0, c.selectedHeight, c.selectedWidth})});
        }
        Server server = MakeServer(model);
        EXPECT_NEAR(server->GetManualBorderlessResolutionAdjustment(10, 20), c.answer, 1e-9);
    }
}

TEST(JobSettingsServer, MediaTypeAttributes)
{
    trv::ADictionary attributes = Attributes("custom-glossy");
    attributes.SetData(trv::AQVString("IsCustom"), true);
    attributes.SetData(trv::AQVString("OriginalMediaName"), trv::AQVString("glossy"));
    attributes.SetData(trv::AQVString("DummyMediaName"), trv::AQVString("plain"));
    attributes.SetData(trv::AQVString("DeviceID"), trv::AQVString("7"));
    attributes.SetData(trv::AQVString("BlackInk"), true);
    Model model;
    model.Add("QVPaperType", "APaperType", {trv::SettingValueFactory::CreatePaperTypeWithAttributes(attributes)});
    Server server = MakeServer(model);
    EXPECT_TRUE(server->GetMediaTypeIsCustom());
    // For this custom type the getter reports the original media name, not the type's own code
    // name custom-glossy, and not the dummy name plain either.
    EXPECT_EQ(Text(server->GetMediaTypeCodeName()), "glossy");
    EXPECT_EQ(Text(server->GetMediaTypeDeviceID()), "7");
    EXPECT_TRUE(server->GetMediaTypeBlackInk());
}

}  // namespace
