// The older printer information on a fixture model and on descriptions with
// values of the wrong type.
#include <legacyprinterinfo/IPrinterInformation.h>

#include <printerdb/IAttributeMgr.h>

#include <testsupport/TestDatabase.h>
#include <trvutils/ASharedObject.h>
#include <trvutils/SystemVersion.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace classic;
using testing::HasSubstr;

namespace {

// Returns an owned std::string, so the expectations compare contents and a failure prints readable
// text.
std::string Text(AQVString const& text)
{
    return text.GetUTF8String();
}

// Shares one loaded source database among the tests of the suite; each test asks for its own
// information object through Info, so the tests have only the manager in common and should leave
// it unchanged.
class ClassicPrinterInfo : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        trvutils::SetSystemVersion(AQVString("10.6.8"));
        // The smart pointer itself lives on the heap, so TearDownTestSuite drops this reference to
        // the database at a known moment instead of leaving it to static destruction at exit.
        manager_ =
            new ASharedObjectPtr<IAttributeMgr>(testsupport::LoadSourceDatabase("legacydriver/printerinfo/tests/data"));
    }
    static void TearDownTestSuite()
    {
        delete manager_;
        manager_ = nullptr;
    }

    // Dereferences manager_ unchecked, so it works only between SetUpTestSuite and
    // TearDownTestSuite.
    static ASharedObjectPtr<APrinterInformation> Info(char const* model)
    {
        return ASharedObjectPtr<APrinterInformation>(
            ACRPrinterInformation::Create(AQVString(model), manager_->Get(), nullptr), false);
    }

    // Null outside the suite's run; inline lets the static member be defined inside the class.
    static inline ASharedObjectPtr<IAttributeMgr>* manager_ = nullptr;
};

TEST_F(ClassicPrinterInfo, ListsCarryTheirValuesAndDefaults)
{
    auto info = Info("Classic_Fixture");
    auto const sizes = info->GetPaperSizes();
    // ASSERT, not EXPECT: a wrong count ends the test before the indexing up to values[2] below
    // can run past the end.
    ASSERT_EQ(sizes.values.size(), 3u);
    EXPECT_EQ(Text(sizes.defaultValue.GetCodeName()), "letter");
    // The sheet around the imageable area, whose top left is 0, 0.
    PMRect const paper = sizes.values[0].GetPaperRect();
    EXPECT_EQ(paper.right - paper.left, 612);
    EXPECT_EQ(paper.top, -9);
    // The page rectangle starts at the imageable origin, so its bottom is the sheet height less
    // the top and bottom margins: 792 - 9 - 36 = 747. The same 9 is why the sheet's top lies at
    // -9.
    EXPECT_EQ(sizes.values[0].GetPageRect().bottom, 792 - 9 - 36);
    EXPECT_TRUE(sizes.values[1].IsFullBleed());
    EXPECT_TRUE(sizes.values[2].IsBanner());
    auto const qualities = info->GetPrintQualities();
    ASSERT_EQ(qualities.values.size(), 4u);
    EXPECT_EQ(qualities.values[0].GetIdentifier(), -1);
    EXPECT_EQ(Text(qualities.defaultValue.GetUserName()), "Normal");
    auto const modes = info->GetColorModes();
    EXPECT_EQ(modes.values[1].GetValue(), kQVColorOptionGrayscale);  // by place
    EXPECT_EQ(modes.values[2].GetValue(), kQVColorOptionTrueBlack);  // by "value"
    EXPECT_EQ(info->GetPenConfigurations().values[1].GetValue(), kQVPhotoPens);
    EXPECT_EQ(Text(info->GetPaperSources().defaultValue.GetCodeName()), "tray-1");
    // Only two of the four qualities checked above belong to this paper type.
    EXPECT_EQ(info->GetPrintQualitiesForPaperType(AQVString("photo-glossy")).size(), 2u);
}

TEST_F(ClassicPrinterInfo, ProfilesCustomRangeSwathAndMappings)
{
    auto info = Info("Classic_Fixture");
    std::vector<std::string> profiles;
    for (AColorSyncProfileUnique const& profile : info->GetColorSyncProfiles())
        profiles.push_back(std::to_string(profile.GetProfileID()) + " " + Text(profile.GetURL()));
    // Compares order as well as content. Profiles 100 and 101 share one path and both must appear,
    // so entries are not merged by URL, and the space in "Fixture Glossy.icc" stays unescaped.
    EXPECT_EQ(profiles,
              (std::vector<std::string>{"20 /Library/ColorSync/Profiles/FixturePlain.icc",
                                        "21 /Library/ColorSync/Profiles/Fixture Glossy.icc",
                                        "100 /Library/ColorSync/Profiles/Custom.icc",
                                        "101 /Library/ColorSync/Profiles/Custom.icc"}));

    // The rectangle is used as a pair of sizes, not as an area: top and left hold the minimum
    // height and width, bottom and right the maximum height and width. At 72 units per inch that
    // is 5 by 3 inches up to 14 by 8.5 inches.
    PMRect const range = info->GetCustomPaperRange(AQVString("tray-1"), {72, 72});
    EXPECT_EQ(range.top, 360);
    EXPECT_EQ(range.left, 216);
    EXPECT_EQ(range.bottom, 1008);
    EXPECT_EQ(range.right, 612);
    // Paper 612 wide with 12 + 12 margins leaves 588 > the swath 570: both
    // margins become (588 - 570) / 2.
    PMRect const margins = info->GetCustomPaperMargins(AQVString("tray-1"), {0, 0, 792, 612}, {72, 72});
    EXPECT_EQ(margins.top, 9);
    EXPECT_EQ(margins.left, 9);
    EXPECT_EQ(margins.right, 9);
    EXPECT_EQ(margins.bottom, 36);
    // A narrower paper keeps its margins.
    EXPECT_EQ(info->GetCustomPaperMargins(AQVString("tray-1"), {0, 0, 792, 500}, {72, 72}).left, 12);
    // 300 dpi scales the description's units.
    EXPECT_EQ(info->GetCustomPaperRange(AQVString("tray-1"), {300, 600}).top, 3000);

    // The first mapping of the value wins; the empty record is passed over.
    EXPECT_EQ(Text(info->GetTicketMapping(2, AQVString("TRVPaperSource"))), "tray-2");
    EXPECT_EQ(Text(info->GetTicketMapping(5, AQVString("QVPaperType"))), "photo-glossy");
    EXPECT_EQ(info->GetOverspraySize(AQVString("photo-4x6-borderless"), 4).bottom, 120);
    EXPECT_TRUE(info->SupportsCustomPaperSize(AQVString("tray-1")));
    EXPECT_FALSE(info->SupportsCustomPaperSize(AQVString("tray-2")));
    // The underscore of the model "Classic_Fixture" becomes a space in the default name.
    EXPECT_EQ(Text(PrinterInfoXMLUtility::MakeDefaultModelName(info->GetModelAttribute())), "Classic Fixture");
}

TEST_F(ClassicPrinterInfo, BadDescriptionsGiveTheirMessagesAndPartialResults)
{
    auto info = Info("Bad_Fixture");
    // Turns the outcome of a query into text, so that failing and succeeding rows can share one
    // table. An exception not derived from std::exception would pass through and fail the test.
    auto const message = [](std::function<void()> const& query) -> std::string {
        try {
            query();
        } catch (std::exception const& e) {
            return e.what();
        }
        return "no error";
    };
    // One query with the text its outcome must contain; what only labels a failure. The queries
    // capture info by reference, so they must run while it is alive, as they do in the loop below.
    struct Row {
        char const* what;
        std::function<void()> query;
        char const* message;
    } const rows[] = {
        {"colour flag of text", [&] { info->SupportsColor(); }, "Invalid type in AAttribVal::GetBoolean"},
        {"duplex flag of a number", [&] { info->SupportsAutoDuplex(); }, "Invalid type in AAttribVal::GetBoolean"},
        {"absent flag", [&] { EXPECT_FALSE(info->SupportsAutoCutter()); }, "no error"},
        {"empty code name",
         [&] {
             // Only there to satisfy the output parameter; the row checks the message, not the
             // list.
             std::vector<AQVString> names;
             info->GetDisallowedPaperTypeList(AQVString(), names);
         },
         "Empty codename passed to APrinterInformation::GetDisallowedPaperTypeList"},
        {"empty code name for qualities",
         [&] {
             std::vector<AQVString> names;
             info->GetDisallowedQualitiesForPaperSize(AQVString(), names);
         },
         "Empty codename passed to APrinterInformation::GetDisallowedQualitiesForPaperSize"},
        {"no mapping", [&] { info->GetTicketMapping(9, AQVString("TRVPaperSource")); },
         "Mapping not found in APrinterInformation::GetTicketMapping"},
        {"no mapping table", [&] { info->GetTicketMapping(0, AQVString("QVPrintQuality")); },
         "Mapping not found in APrinterInformation::GetTicketMapping"},
        {"mapping key of text", [&] { info->GetTicketMapping(1, AQVString("QVPaperType")); },
         "Invalid type in AAttribVal::GetInteger"},
        {"mapping text of a number", [&] { info->GetTicketMapping(3, AQVString("TRVPaperSource")); },
         "Invalid type in AAttribVal::GetString"},
        {"unknown quality of a paper type", [&] { info->GetPrintQualitiesForPaperType(AQVString("plain")); },
         "Invalid print quality found in a paper type's list of supported qualities in "
         "APrinterInformation::GetPrintQualitiesForPaperType"},
        {"no custom paper node",
         [&] {
             info->GetCustomPaperRange(AQVString("plain-tray"), {72, 72});
         },
         "custom-paper-info"},
    };
    // Substring matching lets a row name just the telling part of a message, as
    // "custom-paper-info" does for the missing node. The expectation inside the "absent flag" row
    // also runs here, when its query is called.
    for (Row const& row : rows)
        EXPECT_THAT(message(row.query), HasSubstr(row.message)) << row.what;

    // Each group stops at its first failure: the minimum's width and the
    // whole maximum keep their start values.
    PMRect const range = info->GetCustomPaperRange(AQVString("short-tray"), {72, 72});
    // The minimum height was read before the failure and is kept: 216, or 3 inches at 72 per inch.
    // The width after it stays at its start value 0, and both maximum values stay at 4294967295,
    // which is 2^32 - 1. No exception reaches the caller.
    EXPECT_EQ(range.top, 216);
    EXPECT_EQ(range.left, 0);
    EXPECT_EQ(range.bottom, 4294967295.0);
    EXPECT_EQ(range.right, 4294967295.0);
    PMRect const margins = info->GetCustomPaperMargins(AQVString("short-tray"), {0, 0, 100, 100}, {72, 72});
    // EXPECT_EQ compares floating-point values exactly, so a change in how the margin is scaled
    // could fail here by a rounding difference alone. The margins that were not read remain 0.
    EXPECT_EQ(margins.top, 7.2);
    EXPECT_EQ(margins.left, 0);
    EXPECT_EQ(margins.right, 0);
    // Starts with an entry to prove that the call clears the caller's list even when it has no
    // names to add.
    std::vector<AQVString> names{AQVString("stale")};
    info->GetDisallowedPaperTypeList(AQVString("a4"), names);
    EXPECT_TRUE(names.empty());
}

}  // namespace
