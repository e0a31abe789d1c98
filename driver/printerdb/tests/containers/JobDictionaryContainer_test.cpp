/*
 * Checks how AJobDictionarySettingsContainer derives setting values from the options of a print
 * job. Most tests run a table of cases: each fills an Options dictionary, opens a container over
 * it, reads a setting and compares the code name. Many settings do not simply read the key of
 * their own name but combine several options, some of them depending on the system version. Being
 * present, having a value and accepting writes are separate rules, so a setting can have a value
 * without being present, or refuse a write although it can be read.
 */
#include "ContainerModel.h"

#include <printerdb/AJobDictionarySettingsContainer.h>

#include <gtest/gtest.h>

#include <functional>

namespace {

using namespace containers_test;

// Holds the reference Create returns. Create can answer null, so the destructor checks before it
// releases.
struct JobContainer {
    explicit JobContainer(Options const& options) : container(AJobDictionarySettingsContainer::Create(options.Get())) {}
    ~JobContainer()
    {
        if (container != nullptr) {
            container->Release();
        }
    }
    AJobDictionarySettingsContainer* operator->() const { return container; }
    AJobDictionarySettingsContainer* container;
};

TEST(JobDictionaryContainer, CreateNeedsADictionary)
{
    EXPECT_EQ(AJobDictionarySettingsContainer::Create(nullptr), nullptr);
    Options options;
    JobContainer container(options);
    // Stops the test here, as the next line would go through a null pointer.
    ASSERT_NE(container.container, nullptr);
    // The container works on the caller's dictionary itself and not on a copy, which later tests
    // use by changing options while it is open.
    EXPECT_EQ(container->GetDictionary().Get(), options.Get());
}

// Here mode 1 is one-sided, 2 is duplex on the short edge and 3 on the long edge.
TEST(JobDictionaryContainer, DuplexModeFromTheDuplexKeys)
{
    struct Case {
        char const* name;
        char const* system;
        std::function<void(Options&)> fill;
        int mode;  // 0: no mode
    };
    // "sides" goes before "Duplex", and a "sides" of the wrong type ends the search instead of
    // passing on to "Duplex". "Duplex" itself counts only from 10.6 on. PMDuplexing must be a
    // number and is handed on unchecked, as the 7 shows. For QVDuplex the page orientation
    // matters: on top is 2 in portrait but 3 with orientation 4, on side is 3 but becomes 2 with
    // orientation 5, and any other text means one-sided.
    Case const cases[] = {
        {"long edge", "10.6.8", [](Options& o) { o.Text("sides", "two-sided-long-edge"); }, 3},
        {"short edge", "10.6.8", [](Options& o) { o.Text("sides", "two-sided-short-edge"); }, 2},
        {"one-sided", "10.6.8", [](Options& o) { o.Text("sides", "one-sided"); }, 1},
        {"sides number", "10.6.8", [](Options& o) { o.Number("sides", 2).Text("Duplex", "DuplexTumble"); }, 0},
        {"sides first", "10.6.8", [](Options& o) { o.Text("sides", "one-sided").Text("Duplex", "DuplexTumble"); }, 1},
        {"Duplex tumble", "10.6.0", [](Options& o) { o.Text("Duplex", "DuplexTumble"); }, 3},
        {"Duplex no tumble", "10.6.8", [](Options& o) { o.Text("Duplex", "DuplexNoTumble"); }, 2},
        {"Duplex none", "10.6.8", [](Options& o) { o.Text("Duplex", "None"); }, 1},
        {"Duplex before 10.6", "10.5.8", [](Options& o) { o.Text("Duplex", "DuplexTumble"); }, 0},
        {"Duplex number", "10.6.8", [](Options& o) { o.Number("Duplex", 3); }, 0},
        {"PMDuplexing", "10.6.8", [](Options& o) { o.Number("com.apple.print.PrintSettings.PMDuplexing", 7); }, 7},
        {"PMDuplexing text", "10.6.8", [](Options& o) { o.Text("com.apple.print.PrintSettings.PMDuplexing", "2"); }, 0},
        {"QVDuplex on side", "10.5.8", [](Options& o) { o.Text("QVDuplex", "QVDuplexOnSide"); }, 3},
        {"QVDuplex on top", "10.6.8", [](Options& o) { o.Text("QVDuplex", "QVDuplexOnTop"); }, 2},
        {"QVDuplex on top landscape", "10.6.8",
         [](Options& o) { o.Text("QVDuplex", "QVDuplexOnTop").Text("orientation-requested", "4"); }, 3},
        {"QVDuplex on side reverse landscape", "10.6.8",
         [](Options& o) { o.Text("QVDuplex", "QVDuplexOnSide").Text("orientation-requested", "5"); }, 2},
        {"QVDuplex other", "10.6.8", [](Options& o) { o.Text("QVDuplex", "qvduplexontop"); }, 1},
        {"nothing", "10.6.8", [](Options&) {}, 0},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        SystemVersionScope version(c.system);
        Options options;
        c.fill(options);
        JobContainer container(options);
        int mode = 0;
        bool const found = container->GetDuplexMode(mode);
        EXPECT_EQ(found, c.mode != 0);
        // The mode is compared only when one was found, so its content after a false answer is
        // left open.
        EXPECT_EQ(found ? mode : 0, c.mode);
    }
}

// The three settings take their values from the duplex mode, whichever option supplied it, but
// count as present only if an item is stored under their own key. With only "sides" in the job,
// QVDuplex therefore reads "true" and is still absent.
TEST(JobDictionaryContainer, DuplexSettingsReadTheModeButArePresentOnlyByTheirKey)
{
    Model model;
    trv::ISetting* duplex = model.Boolean("QVDuplex");
    trv::ISetting* tumble = model.Strings("QVTumbleMode", {"simplex", "duplex", "duplex-tumble", "simplex-tumble"});
    trv::ISetting* binding = model.Strings("QVBindingMode", {"booklet", "tablet"});
    Options options;
    options.Text("sides", "two-sided-short-edge");
    JobContainer container(options);

    EXPECT_FALSE(container->ContainsSetting(*duplex));
    EXPECT_EQ(Take(container->GetSettingValue(*duplex)), "true");
    EXPECT_EQ(Take(container->GetSettingValue(*tumble)), "duplex");
    EXPECT_EQ(Take(container->GetSettingValue(*binding)), "tablet");
    // "sides" now gives mode 3. QVDuplexOnTop alone would give mode 2, so "duplex-tumble" and
    // "booklet" show that "sides" still decides, while the new item only makes QVDuplex present.
    options.Text("sides", "two-sided-long-edge").Text("QVDuplex", "QVDuplexOnTop");
    EXPECT_TRUE(container->ContainsSetting(*duplex));
    EXPECT_EQ(Take(container->GetSettingValue(*tumble)), "duplex-tumble");
    EXPECT_EQ(Take(container->GetSettingValue(*binding)), "booklet");
    options.Text("sides", "one-sided");
    EXPECT_EQ(Take(container->GetSettingValue(*duplex)), "false");
    // A one-sided job has no binding, so there is no value rather than a default one.
    EXPECT_EQ(Take(container->GetSettingValue(*binding)), "");

    // Writing a refused setting answers false and leaves the dictionary alone.
    Ptr<trv::ISettingValue> yes(BoolValue(true), false);
    EXPECT_FALSE(container->SetSettingValue(*duplex, yes.Get()));
    EXPECT_EQ(options.TextOf("QVDuplex"), "QVDuplexOnTop");
}

TEST(JobDictionaryContainer, BindingWeightWhenTheSystemDoesNotDuplex)
{
    struct Case {
        char const* system;
        unsigned long weight;  // 0: unchanged
    };
    // The opposite of the tumble mode's rule: here the older system, which does not duplex itself,
    // raises the weight to 10000, and 10.6.8 leaves it alone.
    Case const cases[] = {{"10.5.8", 10000}, {"10.6.8", 0}};
    for (Case const& c : cases) {
        SCOPED_TRACE(c.system);
        SystemVersionScope version(c.system);
        // A raised weight stays on the setting, so each case needs its own model to start from the
        // normal weight.
        Model model;
        trv::ISetting* binding = model.Strings("QVBindingMode", {"booklet", "tablet"});
        unsigned long const before = binding->GetWeight();
        Options options;
        options.Text("sides", "two-sided-short-edge");
        JobContainer container(options);
        // The weight is changed by this read, so it is checked only afterwards.
        EXPECT_EQ(Take(container->GetSettingValue(*binding)), "tablet");
        EXPECT_EQ(binding->GetWeight(), c.weight != 0 ? c.weight : before);
    }
}

TEST(JobDictionaryContainer, Orientation)
{
    struct Case {
        char const* name;
        std::function<void(Options&)> fill;
        char const* printOrientation;
    };
    // The two options number the directions differently: 5 is reverse landscape in
    // orientation-requested, but 4 is in PMOrientation. A number-up of 2 or 6 turns the page by a
    // quarter, so portrait becomes landscape and landscape becomes portrait, while 4 does not.
    // PMOrientation may be a text and only its low 16 bits count: 0x10003 is read as 3, reverse
    // portrait. A 9 there gives no value, but with neither option the answer is portrait.
    Case const cases[] = {
        {"default", [](Options&) {}, "portrait"},
        {"requested 3", [](Options& o) { o.Text("orientation-requested", "3"); }, "portrait"},
        {"requested 4", [](Options& o) { o.Text("orientation-requested", "4"); }, "landscape"},
        {"requested 5", [](Options& o) { o.Text("orientation-requested", "5"); }, "reverse-landscape"},
        {"requested 6", [](Options& o) { o.Text("orientation-requested", "6"); }, "reverse-portrait"},
        {"number-up 2", [](Options& o) { o.Text("number-up", "2"); }, "landscape"},
        {"number-up 6 on landscape", [](Options& o) { o.Text("number-up", "6").Text("orientation-requested", "4"); },
         "portrait"},
        {"number-up 4", [](Options& o) { o.Text("number-up", "4"); }, "portrait"},
        {"requested 7 with PMOrientation",
         [](Options& o) {
             // 7 is outside the known 3 to 6, so PMOrientation is asked instead, and its 2 means
             // landscape.
             o.Text("orientation-requested", "7").Number("com.apple.print.PrintSettings.PMOrientation", 2);
         },
         "landscape"},
        {"PMOrientation text", [](Options& o) { o.Text("com.apple.print.PrintSettings.PMOrientation", "4"); },
         "reverse-landscape"},
        {"PMOrientation low 16 bits",
         [](Options& o) { o.Number("com.apple.print.PrintSettings.PMOrientation", 0x10003); }, "reverse-portrait"},
        {"PMOrientation out of range", [](Options& o) { o.Number("com.apple.print.PrintSettings.PMOrientation", 9); },
         ""},
        {"requested number ignored", [](Options& o) { o.Number("orientation-requested", 4); }, "portrait"},
    };
    Model model;
    trv::ISetting* print =
        model.Strings("QVPrintOrientation", {"portrait", "landscape", "reverse-portrait", "reverse-landscape"});
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        Options options;
        c.fill(options);
        JobContainer container(options);
        EXPECT_EQ(Take(container->GetSettingValue(*print)), c.printOrientation);
    }
}

// PMOrientation alone makes the setting present but gives it no value. The direction is reported
// only once the job also has the "landscape" option.
TEST(JobDictionaryContainer, PageOrientationNeedsTheLandscapeOption)
{
    Model model;
    trv::ISetting* page = model.Strings("QVPageOrientation", {"portrait", "landscape"});
    Options options;
    options.Number("com.apple.print.PrintSettings.PMOrientation", 2);
    JobContainer container(options);
    EXPECT_TRUE(container->ContainsSetting(*page));
    EXPECT_EQ(container->GetSettingValue(*page), nullptr);
    options.Text("landscape", "");
    EXPECT_EQ(Take(container->GetSettingValue(*page)), "landscape");
}

// All counts are for a document of 10 pages, and 0 means that the ranges cannot be used.
TEST(JobDictionaryContainer, PageRangeCounts)
{
    struct Case {
        char const* ranges;
        unsigned int count;
    };
    // Both ends count and may be reversed, so "5-2" is 4 pages. "2-65535" runs to the last page
    // and gives 9. The limit applies to the sum, not to the page numbers: "12" counts 1, but
    // "1-10,11" adds up to 11 and gives 0. One bad part spoils the whole text, so "1-3,x" is 0 and
    // not 3.
    Case const cases[] = {
        {"1-3", 3}, {"5-2", 4},     {"3", 1},     {"12", 1}, {"0-3", 0}, {"1-10", 10}, {"1-10,11", 0}, {"1-3,5", 4},
        {"-3", 0},  {"2-65535", 9}, {" 2-4 ", 3}, {"", 0},   {"x", 0},   {"1-12", 0},  {"1-3,,5", 0},  {"1-3,x", 0},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.ranges);
        EXPECT_EQ(CountPageRanges(trv::AQVString(c.ranges), 10), c.count);
    }
}

// The stored total covers the whole document. When the job prints only some of the pages, it is
// scaled down to the selected part.
TEST(JobDictionaryContainer, SidesImagedCorrectedForSelections)
{
    // The lambdas below capture these names by reference, so they must be declared first and live
    // as long as the cases.
    char const total[] = "com.apple.print.PrintSettings.PMTotalSidesImaged";
    char const pages[] = "com.apple.print.PrintSettings.PMTotalBeginPages";
    char const rows[] = "com.apple.print.PrintSettings.PMLayoutRows";
    char const columns[] = "com.apple.print.PrintSettings.PMLayoutColumns";
    struct Case {
        char const* name;
        std::function<void(Options&)> fill;
        long long sides;  // -1: no value
    };
    // With 20 sides for 10 pages, "1-5" selects half and gives 10. Odd pages of that range are 1,
    // 3 and 5, so 20 * 3 / 10 = 6, and "ODD" in capitals works too. Two up, 10 pages make 5 sides
    // and 4 pages make 2. Without a layout the total stays as it is. With a layout, a missing or
    // negative page count, or ranges that are not a text, give no value instead of a wrong number.
    Case const cases[] = {
        {"no total", [&](Options& o) { o.Text("page-ranges", "1-5"); }, -1},
        {"total as text", [&](Options& o) { o.Text(total, "20"); }, -1},
        {"no selection", [&](Options& o) { o.Number(total, 20); }, 20},
        {"ranges",
         [&](Options& o) {
             o.Number(total, 20).Number(pages, 10).Number(rows, 1).Number(columns, 1).Text("page-ranges", "1-5");
         },
         10},
        {"ranges and odd",
         [&](Options& o) {
             o.Number(total, 20)
                 .Number(pages, 10)
                 .Number(rows, 1)
                 .Number(columns, 1)
                 .Text("page-ranges", "1-5")
                 .Text("page-set", "ODD");
         },
         6},
        {"even without ranges",
         [&](Options& o) {
             o.Number(total, 10).Number(pages, 10).Number(rows, 1).Number(columns, 1).Text("page-set", "even");
         },
         5},
        {"two up",
         [&](Options& o) {
             o.Number(total, 5).Number(pages, 10).Number(rows, 1).Number(columns, 2).Text("page-ranges", "1-4");
         },
         2},
        {"no layout", [&](Options& o) { o.Number(total, 8).Number(pages, 10).Text("page-ranges", "1-4"); }, 8},
        {"no page count",
         [&](Options& o) { o.Number(total, 8).Number(rows, 1).Number(columns, 1).Text("page-set", "odd"); }, -1},
        {"ranges not text",
         [&](Options& o) {
             o.Number(total, 20).Number(pages, 10).Number(rows, 1).Number(columns, 1).Number("page-ranges", 3);
         },
         -1},
        {"negative page count",
         [&](Options& o) {
             o.Number(total, 20).Number(pages, -1).Number(rows, 1).Number(columns, 2).Text("page-set", "odd");
         },
         -1},
    };
    Model model;
    // Added without any values, so the number can only come from the dictionary and no default can
    // hide a failure.
    trv::ISetting* sides = model.Add("QVTotalSidesImaged", "AIntegerValue", {});
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        Options options;
        c.fill(options);
        JobContainer container(options);
        Ptr<trv::ISettingValue> value(container->GetSettingValue(*sides), false);
        // Stays -1 when there is no value, which is how the cases write that result.
        long long number = -1;
        if (value.Get() != nullptr) {
            EXPECT_TRUE(value->GetIntegerValue(number));
        }
        EXPECT_EQ(number, c.sides);
    }
}

// Four kinds of settings: one stored under another key, one with a second key to fall back on, one
// that can be read but not written, and one without a rule of its own that uses its code name.
TEST(JobDictionaryContainer, RowsWithOtherKeysAndWrites)
{
    Model model;
    trv::ISetting* quality = model.Strings("QVPrintQuality", {"normal", "best"});
    trv::ISetting* borderless = model.Boolean("QVManualBorderless");
    trv::ISetting* media = model.Strings("QVPaperType", {"plain", "glossy"});
    trv::ISetting* other = model.Strings("QVGrayscaleMode", {"high-quality", "fast"});
    Options options;
    options.Text("OutputMode", "best").Text("QVPrintBorderless", "true").Text("MediaType", "glossy");
    options.Text("QVGrayscaleMode", "fast");
    JobContainer container(options);

    EXPECT_EQ(Take(container->GetSettingValue(*quality)), "best");
    // The fallback key supplies a value but does not make the setting present; only its own key
    // does that.
    EXPECT_FALSE(container->ContainsSetting(*borderless));
    EXPECT_EQ(Take(container->GetSettingValue(*borderless)), "true");
    // Once its own key exists it wins over the fallback, which still says "true".
    options.Text("QVManualBorderless", "false");
    EXPECT_EQ(Take(container->GetSettingValue(*borderless)), "false");
    EXPECT_EQ(Take(container->GetSettingValue(*media)), "glossy");

    Ptr<trv::ISettingValue> normal(StringValue("normal"), false);
    // The write goes to the key the setting is read from. An item under the setting's own name
    // would be ignored by later reads.
    EXPECT_TRUE(container->SetSettingValue(*quality, normal.Get()));
    EXPECT_EQ(options.TextOf("OutputMode"), "normal");
    EXPECT_FALSE(options.Has("QVPrintQuality"));
    Ptr<trv::ISettingValue> plain(StringValue("plain"), false);
    // A refused write answers false and leaves the item as it was.
    EXPECT_FALSE(container->SetSettingValue(*media, plain.Get()));
    EXPECT_EQ(options.TextOf("MediaType"), "glossy");
    // Null removes the item. The second time there is nothing left to remove, so the answer is
    // false.
    EXPECT_TRUE(container->SetSettingValue(*other, nullptr));
    EXPECT_FALSE(options.Has("QVGrayscaleMode"));
    EXPECT_FALSE(container->SetSettingValue(*other, nullptr));
}

// The paper is the job's "media", else the PPD choice lp sent ("PageSize",
// then "PageRegion").
TEST(JobDictionaryContainer, PaperFromMediaOrPageSize)
{
    // The options are tried strictly in this order: with Disc120mm as media and Disc80mm in both
    // others the paper is Disc120mm, and a PageSize of Disc80mm wins over a PageRegion of
    // Disc120mm.
    struct Case {
        char const* media;
        char const* pageSize;
        char const* pageRegion;
        char const* paper;  // "" for none
    } const cases[] = {
        {"Disc80mm", nullptr, nullptr, "Disc80mm"},     {nullptr, "Disc80mm", nullptr, "Disc80mm"},
        {nullptr, nullptr, "Disc80mm", "Disc80mm"},     {"Disc120mm", "Disc80mm", "Disc80mm", "Disc120mm"},
        {nullptr, "Disc80mm", "Disc120mm", "Disc80mm"}, {nullptr, nullptr, nullptr, ""},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(std::string(c.media ? c.media : "-") + "/" + (c.pageSize ? c.pageSize : "-"));
        Model model;
        Options options;
        if (c.media != nullptr)
            options.Text("media", c.media);
        if (c.pageSize != nullptr)
            options.Text("PageSize", c.pageSize);
        if (c.pageRegion != nullptr)
            options.Text("PageRegion", c.pageRegion);
        JobContainer container(options);
        // The three paper settings follow the same rule, so each has to give the same answer.
        for (char const* name : {"QVPaperInfo", "QVPhysicalPaperSize", "QVSelectedPhysicalPaperSize"}) {
            trv::ISetting* paper = model.Strings(name, {"Disc120mm", "Disc80mm"});
            // Here presence goes with the value, unlike for the duplex settings: whichever of the
            // three options supplies the paper also makes the setting present.
            EXPECT_EQ(container->ContainsSetting(*paper), *c.paper != '\0') << name;
            EXPECT_EQ(Take(container->GetSettingValue(*paper)), c.paper) << name;
        }
    }
}

// Every key a rule reads, holding an item of a type no rule expects.
TEST(JobDictionaryContainer, MistypedItemsGiveNoValue)
{
    // A rule that starts to read a new key needs that key in this list, or its handling of wrong
    // types goes untested.
    char const* const keys[] = {
        "QVColorSyncProfile",
        "media",
        "MediaType",
        "CustomMediaType",
        "OutputMode",
        "OutputBin",
        "AP_ColorMatchingMode",
        "com.apple.print.PrintSettings.PMTotalSidesImaged",
        "QVDuplex",
        "QVBindingMode",
        "QVTumbleMode",
        "com.apple.print.PrintSettings.PMOrientation",
        "QVManualBorderless",
        "QVPrintBorderless",
        "QVMirrorFlip",
        "mirror",
        "sides",
        "Duplex",
        "com.apple.print.PrintSettings.PMDuplexing",
        "orientation-requested",
        "number-up",
        "page-ranges",
        "page-set",
        "QVSystemDuplexing",
        "TRVICCProfileId2",
        "QVICCProfileId",
        "QVGrayscaleMode",
    };
    // These are read one after the other while all the keys above hold the same wrong item, so a
    // fallback key cannot rescue a rule.
    char const* const settings[] = {
        "QVColorSyncProfile",
        "QVPaperInfo",
        "QVPhysicalPaperSize",
        "QVSelectedPhysicalPaperSize",
        "QVPaperType",
        "QVPrintQuality",
        "QVOutputBin",
        "QV_AP_ColorMatching",
        "QVSystemColorMatching",
        "QVTotalSidesImaged",
        "QVDuplex",
        "QVBindingMode",
        "QVTumbleMode",
        "QVPrintOrientation",
        "QVPageOrientation",
        "QVManualBorderless",
        "QVMirrorFlip",
        "QVGrayscaleMode",
    };
    // A boolean and an empty array, neither a text nor a number. The boolean is a constant and
    // needs no release, but the array is created here.
    CFTypeRef const items[] = {kCFBooleanTrue, CFArrayCreate(nullptr, nullptr, 0, &kCFTypeArrayCallBacks)};
    for (CFTypeRef item : items) {
        Options options;
        for (char const* key : keys) {
            trv::AQVString k(key);
            // Set directly, because Options can only add texts and numbers.
            CFDictionarySetValue(options.Get(), k.GetCFString(), item);
        }
        Model model;
        JobContainer container(options);
        int mode = 0;
        EXPECT_FALSE(container->GetDuplexMode(mode));
        for (char const* name : settings) {
            SCOPED_TRACE(name);
            // The names include the answers a converter might wrongly give. If one took the item
            // for "true" or "false", that value would exist and the check below would catch it.
            trv::ISetting* setting = model.Strings(name, {"false", "true", "AP_Unsupported", "portrait"});
            ASSERT_NE(setting, nullptr);
            trv::ISettingValue* value = container->GetSettingValue(*setting);
            std::string const got = Take(value);
            // Only the converters with a value for "no information" answer one.
            if (got != "AP_Unsupported" && got != "portrait") {
                // The two exceptions are allowed for any setting, so this does not check that they
                // come from the color matching and orientation rules.
                EXPECT_EQ(got, "") << name;
            }
        }
    }
    // Gives back the array. The dictionaries held references of their own and are gone by now.
    CFRelease(items[1]);
}

}  // namespace
