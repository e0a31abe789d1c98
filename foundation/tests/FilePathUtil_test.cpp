// FilePathUtil: creating, testing and deleting files and folders, and the
// standard folders.
#include <trvutils/FilePathUtil.h>

#include <gtest/gtest.h>

#include <testsupport/TempFolder.h>

#include <sys/stat.h>

#include <cstdlib>
#include <map>
#include <optional>

#include "FileUrl.h"

namespace {

using testsupport::PathExists;
using testsupport::PermissionsOf;
using testsupport::TempFolder;
using trvutils::AQVString;
using trvutils::AUrl;
using trvutils::FilePathUtil;

// A restrictive umask shows that the asked modes are applied after creation.
class FilePathUtilTest : public ::testing::Test {
protected:
    // With 077 a file opened with 0666 comes out as 0600, and a folder made with 0777 as 0700. An
    // expected 0644 or 0755 can then appear only if the mode is set explicitly. umask returns the
    // previous mask, which is kept for TearDown.
    void SetUp() override { oldMask_ = umask(077); }
    // The mask belongs to the whole process, so without this the other tests of the program would
    // run under 077 too.
    void TearDown() override { umask(oldMask_); }

    // The test framework builds a new fixture object for each test, so each one starts with its
    // own folder.
    TempFolder dir_;
    mode_t oldMask_ = 0;
};

TEST_F(FilePathUtilTest, CreatesFilesAndFolders)
{
    // Each name is taken relative to the folder, so a trailing "/" makes a
    // directory URL; "directory" picks CreateDirectoryAtURL.
    struct Case {
        char const* name;
        bool directory;
        bool createParents;
        int mode;
        char const* data;
        bool result;
        mode_t expectedMode;        // of the item, when made
        // Null when the row has nothing to check about a parent.
        char const* parent;         // a parent to check afterwards
        // Parents that are made get the asked mode plus an execute bit wherever it has a read bit:
        // 0644 gives 0755, 0640 gives 0750 and 0604 gives 0705. Without the owner's execute bit
        // the next level could not be created inside them.
        mode_t expectedParentMode;  // 0: the parent must not exist
    } const cases[] = {
        {"f1", false, false, 0644, nullptr, true, 0644, nullptr, 0},
        {"missing/f2", false, false, 0644, nullptr, false, 0, "missing", 0},
        {"p1/p2/f3", false, true, 0644, "abc", true, 0644, "p1/p2", 0755},
        {"q1/q2/f4", false, true, 0640, nullptr, true, 0640, "q1", 0750},
        {"d1/", true, false, 0700, nullptr, true, 0700, nullptr, 0},
        {"r1/r2/d2/", true, true, 0604, nullptr, true, 0604, "r1/r2", 0705},
        {"gone/d3/", true, false, 0755, nullptr, false, 0, "gone", 0},
        {"no-separator", true, true, 0755, nullptr, false, 0, nullptr, 0},  // a folder URL ends in "/"
        {"f5/", false, true, 0644, nullptr, false, 0, nullptr, 0},          // a file URL does not
    };
    // The base must be a folder URL. Without the final "/", resolving a relative name would
    // replace the last component of the base instead of adding to it.
    AUrl folder = FileUrl(dir_.Path(), true);
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        std::string path = dir_ / c.name;
        AUrl url(folder, AQVString(c.name));
        // A null data pointer and data with bytes are separate cases for CreateFileAtURL, so a row
        // without data passes null rather than an empty CFData.
        TRVCFOwner<CFDataRef> data(
            c.data ? CFDataCreate(nullptr, reinterpret_cast<UInt8 const*>(c.data), static_cast<CFIndex>(strlen(c.data)))
                   : nullptr);
        bool result = c.directory ? FilePathUtil::CreateDirectoryAtURL(url, c.createParents, c.mode)
                                  : FilePathUtil::CreateFileAtURL(url, c.createParents, c.mode, data.get());
        EXPECT_EQ(result, c.result);
        if (c.result) {
            EXPECT_EQ(PermissionsOf(path), c.expectedMode);
            if (!c.directory) {
                // A file made without data exists and is empty.
                EXPECT_EQ(testsupport::ReadFile(path), c.data ? c.data : "");
            }
        } else {
            // A refused call leaves nothing behind at the path, neither a file nor a folder.
            EXPECT_FALSE(PathExists(path));
        }
        if (c.parent) {
            if (c.expectedParentMode)
                EXPECT_EQ(PermissionsOf(dir_ / c.parent), c.expectedParentMode);
            else
                EXPECT_FALSE(PathExists(dir_ / c.parent));
        }
    }
}

TEST_F(FilePathUtilTest, ExistingFileIsKeptWithoutDataAndReplacedWithData)
{
    std::string path = dir_ / "kept.txt";
    testsupport::WriteFile(path, "old");
    // With null data an existing file counts as success and its contents stay.
    EXPECT_TRUE(FilePathUtil::CreateFileAtURL(FileUrl(path), false, 0600, nullptr));
    EXPECT_EQ(testsupport::ReadFile(path), "old");
    TRVCFOwner<CFDataRef> data(CFDataCreate(nullptr, reinterpret_cast<UInt8 const*>("new"), 3));
    // With data the contents are replaced as a whole, not added to: "old" becomes "new".
    EXPECT_TRUE(FilePathUtil::CreateFileAtURL(FileUrl(path), false, 0600, data.get()));
    EXPECT_EQ(testsupport::ReadFile(path), "new");
    EXPECT_EQ(PermissionsOf(path), 0600u);
}

TEST_F(FilePathUtilTest, FileCreationDoesNotFollowALinkAtTheTarget)
{
    // The link targets lie in a second folder, so a change there can only come from following a
    // link.
    TempFolder outside;
    std::string const victim = outside / "victim.txt";
    testsupport::WriteFile(victim, "keep me");
    // The mode differs from the 0666 asked for below, so a mode change that went through the link
    // would show.
    ASSERT_EQ(chmod(victim.c_str(), 0600), 0);
    ASSERT_EQ(symlink(victim.c_str(), (dir_ / "to-file").c_str()), 0);
    // The target of this link does not exist. An open that creates files and follows links would
    // make planted.txt in the other folder.
    ASSERT_EQ(symlink((outside / "planted.txt").c_str(), (dir_ / "dangling").c_str()), 0);
    TRVCFOwner<CFDataRef> data(CFDataCreate(nullptr, reinterpret_cast<UInt8 const*>("evil"), 4));
    for (char const* name : {"to-file", "dangling"}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(FilePathUtil::CreateFileAtURL(FileUrl(dir_ / name), false, 0666, data.get()));
        // The call refuses and leaves the link in place; it does not replace the link with a new
        // file.
        EXPECT_TRUE(FilePathUtil::IsSymLinkPresentAtURL(FileUrl(dir_ / name)));
    }
    // Three ways through a link are ruled out: writing the target, changing its mode, and creating
    // a target that was missing.
    EXPECT_EQ(testsupport::ReadFile(victim), "keep me");
    EXPECT_EQ(PermissionsOf(victim), 0600u);
    EXPECT_FALSE(PathExists(outside / "planted.txt"));
}

TEST_F(FilePathUtilTest, PresenceTestsUseLstat)
{
    ASSERT_EQ(mkdir((dir_ / "folder").c_str(), 0700), 0);
    testsupport::WriteFile(dir_ / "file", "x");
    ASSERT_EQ(symlink((dir_ / "folder").c_str(), (dir_ / "link").c_str()), 0);
    // The type bits are 0x4000 for a folder, 0x8000 for a regular file and 0xA000 for a link. As
    // 0xA000 contains 0x8000, the file test also answers true for a link, and callers that must
    // tell the two apart have to ask IsSymLinkPresentAtURL as well.
    struct Case {
        char const* name;
        bool file;
        bool directory;
        bool symlink;
    } const cases[] = {
        {"folder", false, true, false},
        {"file", true, false, false},
        {"link", true, false, true},  // a link's lstat type has bit 0x8000
        {"missing", false, false, false},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        AUrl url = FileUrl(dir_ / c.name);
        EXPECT_EQ(FilePathUtil::IsFilePresentAtURL(url), c.file);
        // The link points to a folder but is not reported as one, because lstat describes the link
        // and not its target.
        EXPECT_EQ(FilePathUtil::IsDirectoryPresentAtURL(url), c.directory);
        EXPECT_EQ(FilePathUtil::IsSymLinkPresentAtURL(url), c.symlink);
    }
    EXPECT_FALSE(FilePathUtil::IsFilePresentAtURL(AUrl()));
}

TEST_F(FilePathUtilTest, RecursiveDeleteNeverLeavesTheFolder)
{
    // The links below lead to this folder and to a file in it. The nested inner folder would show
    // a recursive walk that went through the link.
    TempFolder outside;
    testsupport::WriteFile(outside / "precious.txt", "keep me");
    ASSERT_EQ(mkdir((outside / "inner").c_str(), 0700), 0);
    testsupport::WriteFile(outside / "inner/also.txt", "keep me too");

    std::string top = dir_ / "top";
    ASSERT_EQ(mkdir(top.c_str(), 0700), 0);
    ASSERT_EQ(mkdir((top + "/sub").c_str(), 0700), 0);
    testsupport::WriteFile(top + "/a.txt", "a");
    testsupport::WriteFile(top + "/sub/b.txt", "b");
    ASSERT_EQ(symlink(outside.Path().c_str(), (top + "/sub/to-outside").c_str()), 0);
    ASSERT_EQ(symlink((outside / "precious.txt").c_str(), (top + "/file-link").c_str()), 0);
    // A link whose target is missing still has to be removed as an entry. stat would fail on it,
    // while lstat finds it.
    ASSERT_EQ(symlink((dir_ / "nowhere").c_str(), (top + "/dangling").c_str()), 0);

    // Not recursive: a folder with contents stays as it is.
    EXPECT_FALSE(FilePathUtil::DeleteDirectoryAtURL(FileUrl(top, true), false));
    // The refusal comes before anything is removed, even deeper in the tree.
    EXPECT_TRUE(PathExists(top + "/sub/b.txt"));

    EXPECT_TRUE(FilePathUtil::DeleteDirectoryAtURL(FileUrl(top, true), true));
    // rmdir refuses a folder that still has entries, so top can only be gone if its files,
    // subfolder and three links were removed first.
    EXPECT_FALSE(PathExists(top));
    EXPECT_EQ(testsupport::ReadFile(outside / "precious.txt"), "keep me");
    EXPECT_EQ(testsupport::ReadFile(outside / "inner/also.txt"), "keep me too");

    // A link to a folder, given as a folder URL, goes itself.
    ASSERT_EQ(symlink(outside.Path().c_str(), (dir_ / "direct-link").c_str()), 0);
    // With a final "/" the system resolves a link to its target, even for lstat. The deletion
    // therefore has to use the path without it, or it would act on the outside folder.
    EXPECT_TRUE(FilePathUtil::DeleteDirectoryAtURL(FileUrl(dir_ / "direct-link", true), true));
    EXPECT_FALSE(PathExists(dir_ / "direct-link"));
    EXPECT_TRUE(PathExists(outside / "inner/also.txt"));

    // A missing folder gives false, so true means that something was really deleted.
    EXPECT_FALSE(FilePathUtil::DeleteDirectoryAtURL(FileUrl(dir_ / "missing", true), true));
}

// Sets environment variables for a scope.
class EnvGuard {
public:
    // A null value unsets the variable. The value from before the first Set of a name is kept for
    // the destructor.
    void Set(char const* name, char const* value)
    {
        // Only the first Set of a name saves. TMPDIR is set twice below, and saving again would
        // put a test path in place of the real value.
        if (saved_.find(name) == saved_.end()) {
            char const* old = std::getenv(name);
            // The text is copied because setenv may invalidate the pointer from getenv. nullopt
            // records that the variable was unset, which is different from empty.
            saved_[name] = old ? std::optional<std::string>(old) : std::nullopt;
        }
        value ? setenv(name, value, 1) : unsetenv(name);
    }
    // Runs when the test body ends, also after a failed ASSERT, so the changed variables do not
    // reach later tests.
    ~EnvGuard()
    {
        for (auto const& [name, value] : saved_)
            value ? setenv(name.c_str(), value->c_str(), 1) : unsetenv(name.c_str());
    }

private:
    std::map<std::string, std::optional<std::string>> saved_;
};

TEST_F(FilePathUtilTest, StandardFolders)
{
    EnvGuard env;
    env.Set("HOME", dir_.Path().c_str());
    // This folder does not exist yet; asking for the user's temporary folder makes it.
    env.Set("TMPDIR", (dir_ / "tmp").c_str());
    // The user folders are made when missing; the local ones are not.
    AUrl desktop = FilePathUtil::GetUserDesktopFolderURL();
    EXPECT_EQ(std::string(desktop.GetSystemPath(kCFURLPOSIXPathStyle).GetUTF8String()), dir_ / "Desktop");
    EXPECT_TRUE(desktop.HasDirectoryPath());
    EXPECT_EQ(PermissionsOf(dir_ / "Desktop"), 0700u);
    AUrl userTemp = FilePathUtil::GetUserTempFolderURL();
    EXPECT_EQ(std::string(userTemp.GetSystemPath(kCFURLPOSIXPathStyle).GetUTF8String()), dir_ / "tmp");
    EXPECT_TRUE(FilePathUtil::IsDirectoryPresentAtURL(userTemp));

    // The local temporary folder also follows TMPDIR, but a missing folder gives an empty URL and
    // is not created.
    env.Set("TMPDIR", (dir_ / "no-such-tmp").c_str());
    EXPECT_TRUE(FilePathUtil::GetLocalTempFolderURL().IsEmpty());
    EXPECT_FALSE(PathExists(dir_ / "no-such-tmp"));
    AUrl caches = FilePathUtil::GetLocalCachesFolderURL();
    // Not every system has /var/cache, so the path is checked only where it exists.
    if (PathExists("/var/cache")) {
        EXPECT_EQ(std::string(caches.GetSystemPath(kCFURLPOSIXPathStyle).GetUTF8String()), "/var/cache");
    }
}

}  // namespace
