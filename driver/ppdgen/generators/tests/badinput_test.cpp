// Bad description data and environment for the identity, component and
// status generators and the PPD input: the entry fails or the statement is
// written whole, never a crash or a broken line.
#include "GeneratorHarness.h"

#include <ppdgen/IPPDPrinterInfo.h>

#include <frontend/ACUPSEnvironment.h>
#include <printerdb/AAttribLoadPolicy.h>
#include <printerdb/AAttributeMgr.h>
#include <trvutils/AArray.h>
#include <trvutils/SystemVersion.h>
#include <testsupport/TestDatabase.h>

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

using namespace PPDGeneration;
using testsupport::Text;

// Feeds generator classes and the printer description with values of the wrong type and with
// software strings that cannot be read, and checks what is written. The first two tests run a
// single class on a single entry through the harness, over a description with one marker and one
// product. The last test loads a real printer database and changes the process-wide CUPS
// environment, which it saves first and puts back after its cases.
class BadDataInfo : public PPDPrinterInfoStub {
public:
    void GetMarkers(std::map<AQVString, AQVString>& markers) override
    {
        markers = {{AQVString("Black"), AQVString("Black ink")}};
    }
    void GetProducts(std::set<AQVString>& products) override { products.insert(AQVString("Quenby")); }
};

using Harness = GeneratorHarness<BadDataInfo>;

TEST(BadDescriptionData, WrongTypedEntryKeys)
{
    // One wrongly typed key of one class. In the rows that spoil "name", the keyword looked up is
    // "7", the text the number would give if it were taken as a name.
    struct Case {
        char const* className;
        char const* key;  // given as a number where text is read, or text where a number is
        bool numberGiven;
        char const* name;  // the statement's keyword
        bool generated;
        char const* written;
    };
    Case const cases[] = {
        {"APPDProductNamesGenerator", "name", true, "7", false, ""},
        {"APPDDriverComponentsGenerator", "name", true, "7", false, ""},
        {"APPDFileVersionGenerator", "comment", true, "FileVersion", false, ""},
        {"APPDProductGenerator", "name", true, "7", false, ""},
        {"APPDMarkerAttributesGenerator", "value-type", false, "cupsMarkerName", false, ""},
        {"APPDMarkerAttributesGenerator", "value", true, "cupsMarkerName", false, ""},
        {"APPDIPPReasonAttributesGenerator", "name", true, "7", false, ""},
        {"APPDDefaultOutputOrderGenerator", "spec", true, "DefaultOutputOrder", false, ""},
    };
    for (Case const& c : cases) {
        // A new document for each case, so a statement written in one row cannot show up in the
        // next.
        Harness harness;
        // The entry starts with a proper name, and the wrong value is set afterwards. In the rows
        // whose key is "name" it replaces that name; in the others the name stays good and only
        // the second key is wrong.
        trvutils::ADictionary entry = MakeEntry({{"name", c.name}});
        if (c.numberGiven) {
            entry.SetData(AQVString(c.key), 7);
        } else {
            entry.SetData(AQVString(c.key), AQVString("one"));
        }
        EXPECT_EQ(harness.Run(c.className, entry), c.generated) << c.className << " " << c.key;
        // An empty fragment shows that the class failed before it wrote anything, not halfway
        // through a statement.
        EXPECT_EQ(harness.Fragment(c.name), c.written) << c.className << " " << c.key;
    }
}

TEST(BadDescriptionData, ValueKindOutsideTheKnownOnes)
{
    Harness harness;
    EXPECT_TRUE(harness.Run("APPDMarkerAttributesGenerator",
                            MakeEntry({{"name", "cupsMarkerName"}, {"value", "ink"}}, {{"value-type", 9}})));
    // The number 9 is still an integer, so the entry succeeds; the value is then written bare,
    // without quotes, after the marker's code and user name.
    EXPECT_EQ(harness.Fragment("cupsMarkerName"), "*cupsMarkerName Black/Black ink: ink");
}

// "SOFTWARE" that names no CUPS version counts as CUPS 1.2: languages are
// written and no "Automatic" colour model comes first.
TEST(BadEnvironment, UnreadableSoftware)
{
    // The test needs TRV_SOURCE_DIR in its environment, since a std::string cannot be made from a
    // null pointer.
    std::string const folder =
        std::string(std::getenv("TRV_SOURCE_DIR")) + "/data/Platterline.bundle/Contents/Resources/XMLData";
    trvutils::SetSystemVersion(AQVString("10.6.8"));
    ASharedObjectPtr<IAttributeMgr> manager = testsupport::LoadDatabase(AQVString(folder.c_str()));

    struct Case {
        char const* software;
        bool automaticFirst;
        bool languagesWritten;
    };
    // Only "CUPS/1.1.23" gives an Automatic model first and no languages. The string "cups 1.1"
    // also holds an old version number but counts as unreadable, so it behaves like the empty one.
    Case const cases[] = {
        {"CUPS/2.4.2", false, true}, {"CUPS/1.1.23", true, false},   {"", false, true},         {"CUPS/", false, true},
        {"CUPS/x.y", false, true},   {"CUPS/\xff\xfe", false, true}, {"cups 1.1", false, true},
    };
    ACUPSEnvironment& environment = ACUPSEnvironment::Instance();
    AQVString const saved = environment.GetSoftware();
    for (Case const& c : cases) {
        try {
            environment.SetSoftware(AQVString(c.software));
        } catch (...) {
            // If the bytes are refused by an exception, another unreadable string takes their
            // place, so the row still tests an unreadable value and not the one left by the row
            // before.
            environment.SetSoftware(AQVString("not text"));
        }
        // Created again for each row, after the software string is set, so that the colour models
        // are those for this row's version.
        ASharedObjectPtr<IPPDPrinterInfo> info(
            IPPDPrinterInfo::Create(AQVString("Varnholt_Quenby"), manager.Get(), AQVString()), false);
        ASSERT_NE(info.Get(), nullptr);
        std::vector<IPPDSettingValue*> const& models = info->GetColorModels();
        ASSERT_FALSE(models.empty()) << c.software;
        EXPECT_EQ(Text(models.front()->GetUserName()) == "Automatic", c.automaticFirst) << c.software;

        Harness harness;
        harness.generator()->SetLanguage(AQVString("en"));
        harness.generator()->SetLanguages({AQVString("en"), AQVString("fr")});
        // The current language is "en", so of the two given only "fr" belongs in the attribute.
        EXPECT_EQ(harness.Fragment("cupsLanguages") == "*cupsLanguages: \"fr\"", c.languagesWritten) << c.software;
    }
    environment.SetSoftware(saved);
}

}  // namespace
