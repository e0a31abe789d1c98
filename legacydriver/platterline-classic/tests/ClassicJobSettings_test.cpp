// The older job's settings: the job's options over the model's cached
// settings, the custom paper check reported and not fatal.
#include <classicentry/ClassicJobSettings.h>

#include <ticketsettings/IJobStateKeeper.h>

#include <frontend/ACupsOptions.h>
#include <legacyutility/SettingCodeNames.h>

#include <testsupport/TempFolder.h>
#include <testsupport/TestDatabase.h>

#include <gtest/gtest.h>

#include <unistd.h>

#include <string>
#include <vector>

using namespace classic;

namespace {

// Keeps the settings cache in a temporary folder that belongs to one test. Each Read builds a new
// manager, so what an earlier read leaves to a later one is in that folder, info_ or status_.
class ClassicJobSettings : public testing::Test {
protected:
    void SetUp() override
    {
        database_ = testsupport::LoadSourceDatabase("legacydriver/ticketsettings/tests/data");
        Model("Ticket_Fixture");
    }
    // Needs database_ loaded first. A test may call it again to switch models, since Read uses
    // whatever info_ then holds.
    void Model(char const* name)
    {
        info_.Reset(ACRPrinterInformation::Create(AQVString(name), database_.Get(), nullptr), false);
    }

    std::unique_ptr<AJobSettings> Read(char const* options)
    {
        APDEManager manager(folder_.Path());
        return ReadClassicJobSettings(ACupsOptions{AQVString(options)}, *info_, status_, manager);
    }
    // `code` is an index into kSettingCodeNames, not the setting's name.
    static std::string Value(AJobSettings& settings, std::size_t code)
    {
        return ToCodeString(settings.GetSettingValue(AQVString(kSettingCodeNames[code]))).GetUTF8String();
    }
    // Paper type, print quality and colour mode.
    static std::vector<std::string> Chosen(AJobSettings& settings)
    {
        return {Value(settings, kSettingPaperType), Value(settings, kSettingPrintQuality),
                Value(settings, kSettingColorMode)};
    }

    ASharedObjectPtr<IAttributeMgr> database_;
    ASharedObjectPtr<classic::IPrinterInformation> info_;
    testsupport::TempFolder folder_;
    AJobStateHolder status_;
};

TEST_F(ClassicJobSettings, TheOptionsFillTheCachedSettings)
{
    // The first job writes the model's settings cache; the later ones read it.
    Read("");
    EXPECT_EQ(::access((folder_ / "Ticket_Fixture.jobsettings").c_str(), R_OK), 0);

    // The unknown quality leaves `normal` while the media type beside it still applies. The third
    // row expects `color` after the second row's `grayscale`, so one job's options must not leak
    // into the next through the cache.
    struct Row {
        char const* options;
        std::vector<std::string> chosen;
    } const rows[] = {
        {"", {"plain", "normal", "color"}},
        {"MediaType=matte-disc OutputMode=best TRVColorMode=grayscale", {"Matte-Disc", "best", "grayscale"}},
        {"MediaType=photo-glossy OutputMode=no-such-quality", {"photo-glossy", "normal", "color"}},
    };
    for (Row const& row : rows) {
        std::unique_ptr<AJobSettings> settings = Read(row.options);
        EXPECT_EQ(Chosen(*settings), row.chosen) << row.options;
        EXPECT_EQ(Value(*settings, kSettingApplicationSettingsLocked), "True") << row.options;
        EXPECT_EQ(status_.GetJobState(), 0) << row.options;
    }
}

TEST_F(ClassicJobSettings, ACustomSizeOutsideItsSourceIsReportedAndTheJobGoesOn)
{
    // "manual" takes 120-600 points high and 180-540 wide.
    Model("Third_Source_Custom");
    // The size is width by height: 180 is the narrowest width accepted, 601 is one point over the
    // limit of 600, so the height alone fails and the state becomes 6.
    std::unique_ptr<AJobSettings> settings = Read("media=Custom.180x601 TRVPaperSource=manual");
    EXPECT_EQ(status_.GetJobState(), 6);
    // The source asked for is kept, not swapped for one that fits the size.
    EXPECT_EQ(Value(*settings, kSettingPaperSource), "manual");
}

}  // namespace
