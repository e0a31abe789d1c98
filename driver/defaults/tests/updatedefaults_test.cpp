// The updaters' results reach the driver defaults and the job settings: a
// copy of the shipped description names one more updater, a fake one.
#include <defaults/ADriverDefaultsPPDImpl.h>
#include <defaults/DriverDefaults.h>

#include <frontend/ACUPSEnvironment.h>
#include <jobsettings/IJobSettings.h>
#include <jobsettings/ISetting.h>
#include <jobsettings/ISettingValue.h>
#include <ppdgen/IPPDUpdater.h>
#include <printerdb/AAttribLoadPolicy.h>
#include <printerdb/AAttributeMgr.h>
#include <printerdb/ADriverDefaults.h>
#include <printerdb/IAttributeMgr.h>
#include <testsupport/TempFolder.h>
#include <testsupport/TreePaths.h>
#include <trvutils/ASharedObject.h>
#include <trvutils/AUrl.h>
#include <testsupport/TestDatabase.h>
#include <trvutils/UTF8Text.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

using trvutils::AQVString;

namespace {

// Contributes nothing but the two entries written in UpdateDefaults: the device and installed-PPD
// paths answer false, and Initialize ignores its arguments.
class AFakeDefaultsUpdater : public PPDGeneration::IPPDUpdater {
public:
    void Initialize(PPDGeneration::IPPDPrinterInfo*, std::vector<AQVString> const&) override {}
    bool UpdateFromDevice(PPDGeneration::IPPD*, AQVString const&) override { return false; }
    bool UpdateFromInstalledPPD(PPDGeneration::IPPD*, PPDView const*) override { return false; }
    // The first entry carries the "Default" prefix and is looked up below both with it, in the
    // driver defaults, and without it, in the job settings. The second has no prefix and no
    // expectation names it; the update still has to answer true with it present.
    bool UpdateDefaults(AQVString const&, PPDGeneration::DriverDefaults* defaults) override
    {
        (*defaults)[AQVString("DefaultQVApplicationSettingsLocked")] = AQVString("True");
        (*defaults)[AQVString("QVNoSuchSetting")] = AQVString("x");
        return true;
    }
};

}  // namespace

TEST(UpdateDriverDefaults, AFakeUpdatersResultReachesDefaultsAndSettings)
{
    char const* build = std::getenv("TRV_BINARY_DIR");
    if (build == nullptr)
        GTEST_SKIP() << "TRV_BINARY_DIR names the build tree";
    namespace fs = std::filesystem;
    fs::path const shipped = fs::path(build) / "Platterline.bundle/Contents/Resources/XMLData";
    testsupport::TempFolder folder;
    fs::path const xmldata = fs::path(std::string(folder / "XMLData"));
    // The edit below goes to this copy, so the build tree keeps its own description. The recursive
    // option matters because the description and the settings file lie in subfolders, which a
    // plain directory copy would leave out.
    fs::copy(shipped, xmldata, fs::copy_options::recursive);
    fs::path const description = xmldata / "Printers/Varnholt_Quenby.xml";
    std::stringstream text;
    // A description that cannot be opened leaves the text empty; the search then gives npos and
    // the assertion ends the test before the insert.
    text << std::ifstream(description).rdbuf();
    std::string xml = text.str();
    std::size_t const at = xml.find("<updaters>");
    ASSERT_NE(at, std::string::npos);
    // The opening updaters tag has 10 characters with its brackets, so a match at 200 inserts at
    // 210, just inside the element and ahead of its other children. The outer tag has to equal the
    // name registered below.
    xml.insert(at + 10, "<AFakeDefaultsUpdater><QVFake/></AFakeDefaultsUpdater>");
    // The temporary stream truncates the file and closes it at the end of the statement, so the
    // database load further down reads the complete text.
    std::ofstream(description) << xml;
    PPDGeneration::RegisterUpdater("AFakeDefaultsUpdater", [] {
        return static_cast<PPDGeneration::IPPDUpdater*>(ASharedObject<AFakeDefaultsUpdater>::Create());
    });

    ASharedObjectPtr<IAttributeMgr> database = testsupport::LoadDatabase(AQVString(xmldata.c_str()));
    ASharedObjectPtr<trvutils::IJobSettings> settings(trvutils::IJobSettings::Create(), false);
    ASSERT_TRUE(settings->Load(trvutils::AUrl(AQVString((xmldata / "Settings/Varnholt_Quenby.jtz").c_str()), 0, 0)));

    // The write end goes to the driver defaults and the test keeps the read end. That end is
    // non-blocking, so if nothing was written the read fails at once instead of hanging while the
    // write end is still open.
    int output[2];
    ASSERT_EQ(::pipe(output), 0);
    ::fcntl(output[0], F_SETFL, O_NONBLOCK);
    ACUPSEnvironment::Instance().SetSoftware(AQVString("CUPS/2.4.2"));
    ACUPSEnvironment::Instance().SetMasterPPDPath(
        AQVString(testsupport::SourcePath("tools/trv-ppd/varnholt-quenby.ppd").c_str()));
    ASSERT_TRUE(OpenDriverDefaults(output[1]));

    EXPECT_TRUE(UpdateDriverDefaults(AQVString("file:///dev/null"), AQVString("Varnholt_Quenby"), database.Get(),
                                     settings.Get()));
    AQVString stored;
    EXPECT_TRUE(ADriverDefaults::Instance().GetString(AQVString("DefaultQVApplicationSettingsLocked"), stored));
    EXPECT_EQ(UTF8Text(stored), "True");
    trvutils::ISetting* locked = settings->SettingFromCodeName(AQVString("QVApplicationSettingsLocked"));
    ASSERT_NE(locked, nullptr);
    ASSERT_NE(locked->GetValue(), nullptr);
    // The setting answers with its own lower-case code name, while the driver defaults keep the
    // updater's spelling "True".
    EXPECT_EQ(UTF8Text(locked->GetValue()->GetCodeName()), "true");

    EXPECT_TRUE(ADriverDefaults::Instance().Commit());
    char line[4096] = "";
    ssize_t const n = ::read(output[0], line, sizeof line - 1);
    ASSERT_GT(n, 0);
    // The string is built from the byte count, which the assertion above has shown to be positive,
    // so the cast cannot wrap. The closing quote and blank are part of the match.
    EXPECT_NE(std::string(line, static_cast<std::size_t>(n)).find("DefaultQVApplicationSettingsLocked=\"True\" "),
              std::string::npos);
    // The instance outlives this test but the pipe does not, so this call comes before the
    // descriptors are closed.
    ADriverDefaults::Instance().Adopt(nullptr);
    ::close(output[0]);
    ::close(output[1]);
}
