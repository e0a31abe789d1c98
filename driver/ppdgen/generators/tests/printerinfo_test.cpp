// The PPD input over the shipped bundle's database and over a fixture model
// that holds the cases the shipped model lacks.
#include <ppdgen/IPPDAttribute.h>
#include <ppdgen/IPPDPrinterInfo.h>

#include <printerdb/AAttribLoadPolicy.h>
#include <printerdb/AAttributeMgr.h>
#include <status/IIPPReason.h>

#include <testsupport/QVText.h>
#include <trvutils/AQVException.h>
#include <trvutils/ASharedObject.h>
#include <trvutils/SystemVersion.h>
#include <testsupport/TestDatabase.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

using namespace PPDGeneration;
using testsupport::Text;

// Without TRV_SOURCE_DIR the path is taken from the working directory, so the tests must then be
// run from the source root. The null check is needed because a std::string can't be built from a
// null pointer.
std::string SourcePath(char const* relative)
{
    char const* source = std::getenv("TRV_SOURCE_DIR");
    return std::string(source != nullptr ? source : ".") + "/" + relative;
}

// The system version is fixed before the database is loaded, so that the load doesn't depend on
// the machine running the test. It stays set after the return.
ASharedObjectPtr<IAttributeMgr> Load(std::string const& folder)
{
    trvutils::SetSystemVersion(AQVString("10.6.8"));
    ASharedObjectPtr<IAttributeMgr> manager = testsupport::LoadDatabase(AQVString(folder.c_str()));
    return manager;
}

// Turns the strings into a type that gtest can compare and print. Order and duplicates are kept,
// so the comparisons check both.
std::vector<std::string> Texts(std::vector<AQVString> const& list)
{
    std::vector<std::string> out;
    for (AQVString const& text : list) {
        out.push_back(Text(text));
    }
    return out;
}

// Only reads the values. The pointers still belong to the printer info and must not be released
// here.
std::vector<std::string> CodeNames(std::vector<IPPDSettingValue*> const& values)
{
    std::vector<std::string> out;
    for (IPPDSettingValue* value : values) {
        out.push_back(Text(value->GetCodeName()));
    }
    return out;
}

// Keeps a loaded database and the printer info made from it together. `info` may be null when the
// model isn't found, so callers check it before use where that matters.
struct Input {
    Input(std::string const& folder, char const* model, char const* uri = "")
        : manager(Load(folder)), info(IPPDPrinterInfo::Create(AQVString(model), manager.Get(), AQVString(uri)), false)
    {
    }
    // Must stay declared before `info`: members are initialised in this order and `info` is
    // created from the manager. Destruction runs the other way, so the info goes first.
    ASharedObjectPtr<IAttributeMgr> manager;
    ASharedObjectPtr<IPPDPrinterInfo> info;
};

Input Shipped()
{
    return Input(SourcePath("data/Platterline.bundle/Contents/Resources/XMLData"), "Varnholt_Quenby");
}

Input Fixture()
{
    return Input(SourcePath("driver/ppdgen/generators/tests/data/db"), "Test_PPD_Model");
}

TEST(PPDPrinterInfo, AnswersOverTheShippedModel)
{
    Input shipped = Shipped();
    // ASSERT ends the test here, as the next line dereferences the pointer.
    ASSERT_NE(shipped.info.Get(), nullptr);
    IPPDPrinterInfo& info = *shipped.info;
    EXPECT_EQ(Text(info.GetProductName()), "Varnholt_Quenby");
    std::set<AQVString> products;
    info.GetProducts(products);
    // The set hands the names over sorted, so the expected list is in sorted order and not in that
    // of the database.
    EXPECT_EQ(Texts({products.begin(), products.end()}),
              (std::vector<std::string>{"Quenby", "Quenby Disc Printer", "Varnholt Quenby"}));
    // Only the file name is searched for, since the folder in front of it depends on where the
    // sources lie.
    EXPECT_NE(Text(info.GetPrinterFile()).find("Varnholt_Quenby.xml"), std::string::npos);
    EXPECT_EQ(info.GetDefaultInnerDiameter(), 240);
    EXPECT_EQ(info.GetDefaultOuterDiameter(), 1180);
    EXPECT_FALSE(info.SupportsAutoDuplex());
    EXPECT_FALSE(info.IsReversePageOrderDefault());

    EXPECT_EQ(CodeNames(info.GetResolutions()), (std::vector<std::string>{"600x600dpi", "1200x1200dpi"}));
    EXPECT_FALSE(info.GetColorModels().empty());
    // Compares addresses, not contents: repeated calls must return the same list, so references
    // and pointers taken from it earlier remain usable.
    EXPECT_EQ(&info.GetResolutions(), &info.GetResolutions());
    std::vector<IPPDSettingValue*> const& profiles = info.GetICCProfiles();
    ASSERT_EQ(profiles.size(), 2u);
    // Both start at 0, so if neither ID can be read the comparison 0 < 0 fails instead of passing
    // by accident.
    std::int64_t first = 0;
    std::int64_t second = 0;
    profiles[0]->GetIntAttribute(AQVString("ID"), first);
    profiles[1]->GetIntAttribute(AQVString("ID"), second);
    EXPECT_LT(first, second);

    std::map<AQVString, AQVString> markers;
    info.GetMarkers(markers);
    EXPECT_FALSE(markers.empty());
    std::vector<IIPPReason*> reasons;
    info.GetIPPReasons(reasons);
    EXPECT_FALSE(reasons.empty());
    for (IIPPReason* reason : reasons) {
        EXPECT_FALSE(reason->IsStandard()) << Text(reason->GetKeyword());
        // GetIPPReasons hands each reason over with a reference that the caller gives back, unlike
        // the lists returned by reference above.
        reason->Release();
    }
}

TEST(PPDPrinterInfo, NeedsTheModelNodeName)
{
    Input shipped = Shipped();
    // The first two are product names that the shipped model does report, yet they don't find it:
    // only the node name with the underscore does. An unknown or empty name gives null too, not an
    // exception.
    for (char const* model : {"Varnholt Quenby", "Quenby", "No_Such_Model", ""}) {
        ASharedObjectPtr<IPPDPrinterInfo> info(
            IPPDPrinterInfo::Create(AQVString(model), shipped.manager.Get(), AQVString()), false);
        EXPECT_EQ(info.Get(), nullptr) << model;
    }
    // A null manager also gives null, so there is no object to hold or release.
    EXPECT_EQ(IPPDPrinterInfo::Create(AQVString("Varnholt_Quenby"), nullptr, AQVString()), nullptr);
}

TEST(PPDPrinterInfo, ListsKeepDocumentOrderAndTheElementName)
{
    Input fixture = Fixture();
    ASSERT_NE(fixture.info.Get(), nullptr);
    IPPDPrinterInfo& info = *fixture.info;

    // Starts with one empty dictionary so that the calls below can be told apart: a missing list
    // returns false and leaves the entry, while a list that exists but is empty returns true and
    // clears it.
    EntryList entries{trvutils::ADictionary()};
    ASSERT_FALSE(info.GetConstraintsList(entries));
    EXPECT_EQ(entries.size(), 1u) << "a missing list leaves the caller's vector";
    EXPECT_TRUE(info.GetOptionsList(entries));
    EXPECT_TRUE(entries.empty());

    ASSERT_TRUE(info.GetAttributesList(entries));
    std::vector<std::string> codes;
    for (trvutils::ADictionary const& entry : entries) {
        AQVString code;
        entry.GetData(AQVString("code-name"), &code);
        codes.push_back(Text(code));
    }
    EXPECT_EQ(codes, (std::vector<std::string>{"manufacturer", "placed", "first"}));
    int kind = 0;
    // Reads the kind from the entry coded "first", the last of the three, and expects a number
    // back.
    entries[2].GetData(AQVString("value-type"), &kind);
    EXPECT_EQ(kind, 2);

    // The stale name shows that the call replaces the contents and doesn't append. An updater that
    // isn't known also empties the list, as the last check shows.
    std::vector<AQVString> names{AQVString("stale")};
    info.GetUpdaters(names);
    EXPECT_EQ(Texts(names), (std::vector<std::string>{"AInstallableOptionsUpdater", "APrinterIconUpdater"}));
    info.GetUpdaterKeywords(AQVString("AInstallableOptionsUpdater"), names);
    EXPECT_EQ(Texts(names), (std::vector<std::string>{"QVLowerTrayInstalled", "QVAutoDuplexerInstalled"}));
    info.GetUpdaterKeywords(AQVString("ANoSuchUpdater"), names);
    EXPECT_TRUE(names.empty());
}

TEST(PPDPrinterInfo, NamesProductsAndPresets)
{
    Input fixture = Fixture();
    IPPDPrinterInfo& info = *fixture.info;
    EXPECT_EQ(Text(info.GetModelName()), "Test PPD Model");
    EXPECT_EQ(Text(info.GetNickName()), "Test PPD Model") << "the make and model stands in for the nick name";
    EXPECT_EQ(Text(info.GetShortNickName()), "PPD Model");
    EXPECT_EQ(Text(info.GetIconFile()), "Test.icns");
    EXPECT_EQ(Text(info.GetManufacturer()), "Test Maker");

    std::set<AQVString> products;
    info.GetProducts(products);
    EXPECT_EQ(Texts({products.begin(), products.end()}), (std::vector<std::string>{"Test PPD Model", "Test Wireless"}));

    // The presets come back as owned references in document order, and the loop at the end
    // releases them.
    std::vector<IPPDAttribute*> presets;
    info.GetPresets(presets);
    // Stops the test before the indexed reads below if the count is wrong.
    ASSERT_EQ(presets.size(), 2u);
    EXPECT_EQ(Text(presets[0]->GetSpec()), "Draft");
    EXPECT_EQ(Text(presets[0]->GetUserText()), "Fast draft");
    EXPECT_EQ(Text(presets[1]->GetSpec()), "Photo");
    EXPECT_EQ(Text(presets[1]->GetValue()), "media=glossy");
    EXPECT_EQ(Text(presets[1]->GetName()), "APPrinterPreset");
    for (IPPDAttribute* preset : presets) {
        preset->Release();
    }
}

TEST(PPDPrinterInfo, ReadsResolutionsPaperRulesAndProfileSlots)
{
    Input fixture = Fixture();
    IPPDPrinterInfo& info = *fixture.info;
    // The second list's 300 x 300 is the first one's; the entry without a
    // vertical black resolution ends the collection.
    EXPECT_EQ(CodeNames(info.GetResolutions()), (std::vector<std::string>{"300x300dpi", "600x300dpi"}));

    // Filled beforehand to show that the lookup replaces the list.
    std::vector<AQVString> names{AQVString("stale")};
    info.GetDisallowedMediaTypesForPaperSize(AQVString("disc"), names);
    EXPECT_EQ(Texts(names), (std::vector<std::string>{"glossy"}));
    info.GetDisallowedQualitiesForPaperSize(AQVString("disc"), names);
    EXPECT_EQ(Texts(names), (std::vector<std::string>{"best", "draft"}));
    // An empty size name is treated differently from an unknown one: it returns without touching
    // the list, so the earlier result stays, while the unknown name below clears it.
    info.GetDisallowedQualitiesForPaperSize(AQVString(), names);
    EXPECT_EQ(Texts(names), (std::vector<std::string>{"best", "draft"})) << "an empty name leaves the list";
    info.GetDisallowedQualitiesForPaperSize(AQVString("no-such-size"), names);
    EXPECT_TRUE(names.empty());

    info.GetPaperTypesWithColorSyncProfiles(names);
    EXPECT_EQ(Texts(names), (std::vector<std::string>{"glossy", "matte"}));

    // Zero is in neither expected value, so the 100 and 101 checked below can only come from the
    // call.
    std::int64_t first = 0;
    std::int64_t last = 0;
    ASSERT_TRUE(info.GetCustomICCProfileIdRange(first, last));
    EXPECT_EQ(first, 100);
    EXPECT_EQ(last, 101);
}

// The fixture names no status class.
TEST(PPDPrinterInfo, PrinterStatusNeedsAStatusClass)
{
    Input fixture = Fixture();
    // Creating the info works without a status class; only asking for the status throws.
    EXPECT_THROW(fixture.info->GetPrinterStatus(), trvutils::AQVInternalException);
}

}  // namespace
