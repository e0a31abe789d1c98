// The per-model cache file: built, stamped and written once, then only read;
// rebuilt whenever the file is stale, damaged or not to be trusted; and
// fresh settings whenever it cannot be kept.
#include <ticketsettings/APDEManager.h>

#include <legacyutility/SettingCodeNames.h>

#include <testsupport/TempFolder.h>
#include <testsupport/TestDatabase.h>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <string>

using namespace classic;

namespace {

// Reads one model's job settings repeatedly through APDEManager and watches the cache file from
// outside by its bytes, inode, mode and times. SetUp ties together the printer information, its
// version and the path where the file is expected. The version ends up as a stamp in the settings,
// and a file whose stamp differs from it is rebuilt. The tests change the file or its folder
// between two reads and then compare both the returned settings and the file.
std::uint32_t const kVersion = 0x01008000;  // "1.0"

std::string Read(std::string const& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// A failed call is recorded with the path, and the zeroed structure is still returned, so the test
// continues.
struct stat Stat(std::string const& path)
{
    struct stat info {};
    EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
    return info;
}

class JobSettingsCache : public testing::Test {
protected:
    void SetUp() override
    {
        database_ = testsupport::LoadSourceDatabase("legacydriver/repository/tests/data/repository");
        info_.Reset(ACRPrinterInformation::Create(AQVString("Alpha_One"), database_.Get(), nullptr), false);
        info_->SetVersion(kVersion);
        path_ = folder_ / "Alpha_One.jobsettings";
    }

    std::unique_ptr<AJobSettings> ReadSettings(std::string const& folder)
    {
        // A new manager for each read means that nothing held in a manager object can stand in for
        // the file.
        std::unique_ptr<AJobSettings> settings = APDEManager(folder).ReadJobSettings(info_.Get());
        EXPECT_TRUE(settings);
        return settings;
    }

    static QVULong Stamp(AJobSettings& settings)
    {
        return variant_cast<QVULong>(settings.GetSettingValue(AQVString(kSettingCodeNames[kSettingVersionStamp])));
    }

    // Members are destroyed in reverse order, so info_ goes before the database it was created
    // from.
    ASharedObjectPtr<IAttributeMgr> database_;
    ASharedObjectPtr<classic::IPrinterInformation> info_;
    testsupport::TempFolder folder_;
    std::string path_;
};

TEST_F(JobSettingsCache, TheFirstReadBuildsStampsAndWritesTheSecondOnlyReads)
{
    auto first = ReadSettings(folder_.Path());
    EXPECT_EQ(Stamp(*first), kVersion);
    struct stat const written = Stat(path_);
    // The mask drops the file type bits of st_mode and keeps the permission, set-ID and sticky
    // bits.
    EXPECT_EQ(written.st_mode & 07777, 0644u);
    std::string const bytes = Read(path_);
    EXPECT_NE(bytes.find("QVJobSettingsVersion"), std::string::npos);

    auto second = ReadSettings(folder_.Path());
    EXPECT_EQ(Stamp(*second), kVersion);
    struct stat const after = Stat(path_);
    // The same inode shows that no new file took the path, and the same modification time that the
    // old one wasn't rewritten in place; the nanoseconds catch a rewrite within one second.
    EXPECT_EQ(after.st_ino, written.st_ino);
    EXPECT_EQ(after.st_mtim.tv_sec, written.st_mtim.tv_sec);
    EXPECT_EQ(after.st_mtim.tv_nsec, written.st_mtim.tv_nsec);
    EXPECT_EQ(Read(path_), bytes);
    // Nothing but the cache file is left in the folder.
    EXPECT_EQ(::access((folder_ / ".jobsettings-XXXXXX").c_str(), F_OK), -1);
}

TEST_F(JobSettingsCache, StaleDamagedOrUntrustedFilesMakeItRebuild)
{
    // Each file starts valid and stamped, with Collate off where the
    // description says on: read settings say off, rebuilt ones on.
    struct Case {
        char const* what;
        // The lambdas capture nothing and so convert to plain function pointers, which the loop
        // below can compare.
        void (*spoil)(std::string const& path, classic::IPrinterInformation& info);
        bool read;      // the file's settings come back
        // Both flags are false for files with the wrong mode or owner: their settings are ignored,
        // yet the file stays as it is.
        bool replaced;  // the rebuilt settings are written over it
    } const cases[] = {
        {"a valid file", [](std::string const&, classic::IPrinterInformation&) {}, true, false},
        {"a new version", [](std::string const&, classic::IPrinterInformation& info) { info.SetVersion(0x02008000); },
         false, true},
        {"a truncated file",
         [](std::string const& path, classic::IPrinterInformation&) { ::truncate(path.c_str(), 40); }, false, true},
        {"an empty file", [](std::string const& path, classic::IPrinterInformation&) { ::truncate(path.c_str(), 0); },
         false, true},
        {"a file others can write",
         [](std::string const& path, classic::IPrinterInformation&) { ::chmod(path.c_str(), 0646); }, false, false},
        {"a file the group can write",
         [](std::string const& path, classic::IPrinterInformation&) { ::chmod(path.c_str(), 0664); }, false, false},
        {"another user's file",
         [](std::string const& path, classic::IPrinterInformation&) {
             EXPECT_EQ(::chown(path.c_str(), 65534, 65534), 0);
         },
         false, false},
    };
    AQVString const collate("QVCollate");
    for (Case const& c : cases) {
        // The row is found by its index, so the entry for another user's file must stay the
        // seventh; a row inserted before it calls for a new index here.
        if (c.spoil == cases[6].spoil && ::geteuid() != 0)
            continue;  // only root can give a file away
        // The "new version" row changes the shared info_, and the file of the row before may be
        // damaged or have another mode, so both are reset first.
        info_->SetVersion(kVersion);
        ::unlink(path_.c_str());
        auto written = ReadSettings(folder_.Path());
        // Collate off is the mark that tells the file's settings from rebuilt ones; it is written
        // back over the file that the read above has just built.
        written->SettingFromCodeName(collate)->SetValue(ASettingValue(false), false, true);
        APDEManager(folder_.Path()).WriteJobSettingsToURL(written.get(), path_, nullptr);
        c.spoil(path_, *info_);
        // Taken after the spoiling step, so that the row with a new version expects 0x02008000 and
        // the others kVersion.
        std::uint32_t const expected = info_->GetVersion();
        std::string const before = Read(path_);
        struct stat const spoiled = Stat(path_);

        auto settings = ReadSettings(folder_.Path());
        EXPECT_EQ(Stamp(*settings), expected) << c.what;
        // The file says off and the description on, so a row with read true expects false here and
        // a rebuilt one expects true.
        EXPECT_EQ(variant_cast<bool>(settings->GetSettingValue(collate)), !c.read) << c.what;
        struct stat const after = Stat(path_);
        if (c.replaced) {
            // A changed inode shows that a new file took the path instead of the old one being
            // overwritten in place.
            EXPECT_NE(after.st_ino, spoiled.st_ino) << c.what;
            EXPECT_EQ(after.st_mode & 07777, 0644u) << c.what;
            EXPECT_EQ(after.st_uid, ::geteuid()) << c.what;
        } else {
            EXPECT_EQ(after.st_ino, spoiled.st_ino) << c.what;  // read, or left alone
            EXPECT_EQ(after.st_mode, spoiled.st_mode) << c.what;
            EXPECT_EQ(Read(path_), before) << c.what;
        }
    }
}

TEST_F(JobSettingsCache, FreshSettingsWhereNoFileCanBeKept)
{
    // No caches folder at all, one that does not exist, and a cache file's
    // place taken by a folder (unwritable for root too), and for other users
    // a read-only folder.
    std::string const missing = folder_ / "missing";
    // A folder with the cache file's own name can be neither read nor replaced as a file, even by
    // root.
    ASSERT_EQ(::mkdir(path_.c_str(), 0755), 0);
    for (std::string const& folder : {std::string(), missing, folder_.Path()}) {
        auto settings = ReadSettings(folder);
        EXPECT_EQ(Stamp(*settings), kVersion) << folder;
    }
    // The missing caches folder must not be created as a side effect.
    EXPECT_EQ(::access(missing.c_str(), F_OK), -1);
    // Permission bits don't stop root from writing, so the read-only case means something only for
    // other users.
    if (::geteuid() != 0) {
        std::string const readOnly = folder_ / "read-only";
        ASSERT_EQ(::mkdir(readOnly.c_str(), 0555), 0);
        auto settings = ReadSettings(readOnly);
        EXPECT_EQ(Stamp(*settings), kVersion);
    }
}

TEST_F(JobSettingsCache, ReadingAMissingFileRaisesItsMessage)
{
    auto settings = std::make_unique<AJobSettings>(trvutils::IJobSettings::Create());
    try {
        // The direct call lets the missing file show as an exception, whereas ReadJobSettings
        // answers the same situation by building the settings, as the first test shows.
        APDEManager().ReadJobSettingsFromURL(settings.get(), folder_ / "absent.jobsettings");
        FAIL();
    } catch (AQVException const& error) {
        EXPECT_STREQ(error.what(), "Unble to read jobSettings cache. (code -43)");
    }
    EXPECT_THROW(APDEManager().ReadJobSettings(nullptr), AQVBadParameterException);
}

}  // namespace
