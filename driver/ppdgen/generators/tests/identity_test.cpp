// The identity and component statements over a small PPD input: each entry
// gives its exact statement.
#include "GeneratorHarness.h"

#include <ppdgen/PPDDriverBundle.h>

#include <trvutils/AUrl.h>
#include <trvutils/SystemVersion.h>

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

using namespace PPDGeneration;

// Each getter answers a fixed string, most of them different from one another, so the text of a
// written statement shows which getter fed it. The model name has a space where the product name
// has an underscore, which keeps ModelName and TRVProductName apart in the expected strings.
class IdentityInfo : public PPDPrinterInfoStub {
public:
    bool IsReversePageOrderDefault() override { return reverse; }
    AQVString GetModelName() override { return AQVString("Varnholt Quenby"); }
    AQVString GetNickName() override { return AQVString("Varnholt Quenby, 1.0"); }
    AQVString GetShortNickName() override { return AQVString("Quenby"); }
    AQVString GetPrinterFile() override { return AQVString("Printers/Varnholt_Quenby.xml"); }
    AQVString GetIconFile() override { return AQVString("Vorn.icns"); }
    AQVString GetProductName() override { return AQVString("Varnholt_Quenby"); }
    AQVString GetManufacturer() override { return AQVString("Varnholt"); }
    // Adds two names, so the Product generator has to write statements for more than one product.
    void GetProducts(std::set<AQVString>& products) override
    {
        products.insert(AQVString("Quenby"));
        products.insert(AQVString("Varnholt Quenby"));
    }
    // False gives the DefaultOutputOrder statement "Normal". A test sets it to true through the
    // harness's info() before Run to get "Reverse".
    bool reverse = false;
};

using Harness = GeneratorHarness<IdentityInfo>;

// Environment variables set for one case.
class ScopedEnvironment {
public:
    // A null value removes the variable, while an empty string sets it to an empty value; the
    // tests rely on these being two different cases. Only the pointer to the name is kept, so the
    // name must outlive the object, as a string literal does.
    ScopedEnvironment(char const* name, char const* value) : name_(name)
    {
        if (value != nullptr) {
            setenv(name, value, 1);
        } else {
            unsetenv(name);
        }
    }
    // Removes the variable and does not bring back an earlier value, so after the scope the name
    // is unset whatever it held before.
    ~ScopedEnvironment() { unsetenv(name_); }
    // A copy would unset the variable at its own end, while the first object's scope still needs
    // it.
    ScopedEnvironment(ScopedEnvironment const&) = delete;
    ScopedEnvironment& operator=(ScopedEnvironment const&) = delete;

private:
    char const* name_;
};

// Runs one generator on an entry holding just a name and a value type, then returns the statement
// filed under that name. Each call has its own harness, but environment variables, the driver
// bundle and the system version live outside it and carry over between calls. A failed Run is
// recorded without stopping, so the caller's comparison still reports the text.
std::string Written(char const* className, char const* name, int valueKind = 0)
{
    Harness harness;
    EXPECT_TRUE(harness.Run(className, MakeEntry({{"name", name}}, {{"value-type", valueKind}}))) << name;
    return harness.Fragment(name);
}

TEST(IdentityGenerators, NamesAndComponentPaths)
{
    // The vendor name becomes the folder below /opt/Printers, which is why the paths hold Acme and
    // not Varnholt. The manufacturer variable is removed so that Manufacturer comes from
    // GetManufacturer.
    ScopedEnvironment vendor("TRV_VENDOR_NAME", "Acme");
    ScopedEnvironment maker("TRV_MANUFACTURER_NAME", nullptr);
    std::string const driver = "/opt/Printers/Acme/cups/Platterline.driver";
    struct Case {
        char const* className;
        char const* name;
        // A std::string because the component statements are joined from the driver path at run
        // time.
        std::string expected;
    };
    // PCFileName and cupsVersion are expected with empty quotes: the statement is still written
    // when there is no text for it.
    Case const cases[] = {
        {"APPDProductNamesGenerator", "TRVProductName", "*TRVProductName: \"Varnholt_Quenby\""},
        {"APPDProductNamesGenerator", "ModelName", "*ModelName: \"Varnholt Quenby\""},
        {"APPDProductNamesGenerator", "NickName", "*NickName: \"Varnholt Quenby, 1.0\""},
        {"APPDProductNamesGenerator", "ShortNickName", "*ShortNickName: \"Quenby\""},
        {"APPDProductNamesGenerator", "TRVPrinterFile", "*TRVPrinterFile: \"Printers/Varnholt_Quenby.xml\""},
        {"APPDProductNamesGenerator", "TRVSettingsCache", "*TRVSettingsCache: \"Settings/Varnholt_Quenby.jtz\""},
        {"APPDProductNamesGenerator", "Manufacturer", "*Manufacturer: \"Varnholt\""},
        {"APPDProductNamesGenerator", "PCFileName", "*PCFileName: \"\""},
        {"APPDDefaultOutputOrderGenerator", "DefaultOutputOrder", "*DefaultOutputOrder: \"Normal\""},
        {"APPDDriverComponentsGenerator", "cupsFilter",
         "*cupsFilter: \"application/vnd.cups-pdf 100 " + driver + "/Contents/MacOS/Platterline\""},
        {"APPDDriverComponentsGenerator", "TRVDriverLocalizationBundlePath",
         "*TRVDriverLocalizationBundlePath: \"" + driver + "\""},
        {"APPDDriverComponentsGenerator", "APPrinterIconPath",
         "*APPrinterIconPath: \"" + driver + "/Contents/Resources/PrinterIcons/Vorn.icns\""},
        {"APPDDriverComponentsGenerator", "QVPrinterIconPath",
         "*QVPrinterIconPath: \"" + driver + "/Contents/Resources/PrinterIcons/Vorn.icns\""},
        {"APPDDriverComponentsGenerator", "APDialogExtension",
         "*APDialogExtension: \"" + driver + "/Contents/PlugIns/TRV_PDE.plugin\""},
        {"APPDDriverComponentsGenerator", "QVSettingsBundlePath",
         "*QVSettingsBundlePath: \"" + driver +
             "/Contents/PlugIns/TRV_PDE.plugin/Contents/Resources/QVPrintSettings.bundle\""},
        {"APPDDriverComponentsGenerator", "QVOrvantaPlugInPath",
         "*QVOrvantaPlugInPath: \"" + driver + "/Contents/PlugIns/Orvanta.plugin\""},
        {"APPDDriverComponentsGenerator", "APAutoSetupTool",
         "*APAutoSetupTool: \"" + driver + "/Contents/MacOS/Platterline\""},
        {"APPDDriverComponentsGenerator", "TRVPrintQueueUpdater",
         "*TRVPrintQueueUpdater: \"" + driver + "/Contents/MacOS/TRVPrintQueueUpdater\""},
        {"APPDDriverComponentsGenerator", "cupsVersion", "*cupsVersion: \"\""},
    };
    for (Case const& c : cases) {
        EXPECT_EQ(Written(c.className, c.name), c.expected) << c.name;
    }
}

TEST(IdentityGenerators, BundleOutsideThePrinterDriverFolderNamesTheInstalledVendor)
{
    // The test bundle lies in the build tree: without TRV_VENDOR_NAME the
    // paths are those of the driver the build installs.
    ScopedEnvironment vendor("TRV_VENDOR_NAME", nullptr);
    // With the variable removed the vendor folder is Varnholt, and the rest of the path matches
    // the Acme case above.
    EXPECT_EQ(Written("APPDDriverComponentsGenerator", "TRVDriverLocalizationBundlePath"),
              "*TRVDriverLocalizationBundlePath: \"/opt/Printers/Varnholt/cups/Platterline.driver\"");
}

TEST(IdentityGenerators, EnvironmentOverrides)
{
    {
        // A variable that is set but empty still overrides: the result is an empty name, not
        // Varnholt from GetManufacturer.
        ScopedEnvironment maker("TRV_MANUFACTURER_NAME", "");
        EXPECT_EQ(Written("APPDProductNamesGenerator", "Manufacturer"), "*Manufacturer: \"\"");
    }
    {
        ScopedEnvironment maker("TRV_MANUFACTURER_NAME", "Acme Discs");
        EXPECT_EQ(Written("APPDProductNamesGenerator", "Manufacturer"), "*Manufacturer: \"Acme Discs\"");
    }
    // A vendor name that is no single folder name never reaches the filter
    // path: the bundle's vendor stays.
    std::string bundleVendor;
    {
        // The reference statement is taken with the variable removed, and the scope ends before
        // the loop sets its own values.
        ScopedEnvironment vendor("TRV_VENDOR_NAME", nullptr);
        bundleVendor = Written("APPDDriverComponentsGenerator", "cupsFilter");
    }
    // Covers an empty name, the two dot folders, names with a slash, a control character and a
    // byte that can't occur in UTF-8.
    for (char const* unsafe : {"", ".", "..", "../../tmp", "a/b", "tab\there", "\xff"}) {
        ScopedEnvironment vendor("TRV_VENDOR_NAME", unsafe);
        // Capture has to start before the generator runs, since the message is written during the
        // run. GetCapturedStderr ends it, so each pass pairs one start with one end.
        testing::internal::CaptureStderr();
        EXPECT_EQ(Written("APPDDriverComponentsGenerator", "cupsFilter"), bundleVendor) << unsafe;
        // The fallback must not be silent: the message has to name the variable that was turned
        // down.
        EXPECT_NE(testing::internal::GetCapturedStderr().find("TRV_VENDOR_NAME"), std::string::npos) << unsafe;
    }
}

TEST(IdentityGenerators, VersionOrderAndProducts)
{
    // The version is read from a bundle in the source tree's data folder, so TRV_SOURCE_DIR must
    // be set when the test runs.
    SetDriverBundle(trvutils::ABundle(trvutils::AUrl(
        AQVString((std::string(std::getenv("TRV_SOURCE_DIR")) + "/data/Platterline.bundle").c_str()), true, 0)));
    EXPECT_EQ(Written("APPDFileVersionGenerator", "FileVersion", 1), "*FileVersion: \"1.0.0\"");
    // A default-constructed bundle has no version to give; the statement stays, with empty quotes.
    SetDriverBundle(trvutils::ABundle());
    EXPECT_EQ(Written("APPDFileVersionGenerator", "FileVersion", 1), "*FileVersion: \"\"");
    // The driver bundle outlasts the harness, so the main bundle is set again before other
    // generators run.
    SetDriverBundle(trvutils::ABundle::MainBundle());

    // Written builds its own harness and gives no access to its info, so this case drives one
    // directly.
    Harness reverse;
    reverse.info().reverse = true;
    EXPECT_TRUE(reverse.Run("APPDDefaultOutputOrderGenerator", MakeEntry({{"name", "DefaultOutputOrder"}})));
    EXPECT_EQ(reverse.Fragment("DefaultOutputOrder"), "*DefaultOutputOrder: \"Reverse\"");

    struct Case {
        char const* system;
        char const* expected;
    };
    // On 10.6.8 each product gets one statement, in parentheses. On 10.4.11 each gets a bare one
    // followed by one in parentheses, so two products give four lines.
    Case const cases[] = {
        {"10.6.8", "*Product: \"(Quenby)\"\n*Product: \"(Varnholt Quenby)\""},
        {"10.4.11",
         "*Product: \"Quenby\"\n*Product: \"(Quenby)\"\n*Product: \"Varnholt Quenby\"\n"
         "*Product: \"(Varnholt Quenby)\""},
    };
    for (Case const& c : cases) {
        trvutils::SetSystemVersion(AQVString(c.system));
        Harness harness;
        // The entry's spec and comment must leave no trace in the output, which comes from
        // GetProducts alone.
        EXPECT_TRUE(harness.Run(
            "APPDProductGenerator",
            MakeEntry({{"name", "Product"}, {"spec", "ignored"}, {"comment", "ignored"}}, {{"value-type", 3}})));
        EXPECT_EQ(harness.Fragment("Product"), c.expected) << c.system;
    }
    // The loop ends on 10.4.11, and the version is not tied to a harness, so it would otherwise
    // stay for later tests.
    trvutils::SetSystemVersion(AQVString("10.6.8"));
}

}  // namespace
