// The standard folders: domain and type to places, made when asked.
#include <CoreServices/CoreServices.h>

#include <gtest/gtest.h>

#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <optional>
#include <string>

namespace {

// Gives each test a fresh temporary folder as HOME and clears the variables that FSFindFolder
// reads, so results depend neither on the caller's environment nor on an earlier test.
class FoldersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // An array rather than a pointer to a literal, because mkdtemp writes the chosen name over the
    // X's.
    char pattern[] = "/tmp/trv-folders-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    root_ = pattern;
    for (char const* name : {"HOME", "TMPDIR", "XDG_CACHE_HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME"}) {
      char const* old = std::getenv(name);
      // nullopt records a variable that was not set, as distinct from one set to an empty string,
      // so that TearDown can unset it again.
      saved_[name] = old ? std::optional<std::string>(old) : std::nullopt;
      unsetenv(name);
    }
    setenv("HOME", root_.c_str(), 1);
  }
  void TearDown() override {
    for (auto const& [name, value] : saved_)
      value ? setenv(name.c_str(), value->c_str(), 1) : unsetenv(name.c_str());
    // FTW_DEPTH visits the contents before their folder, since remove fails on a folder that is
    // not empty. FTW_PHYS keeps the walk from following links out of the tree.
    nftw(
        root_.c_str(), [](char const* p, struct stat const*, int, struct FTW*) { return std::remove(p); }, 16,
        FTW_DEPTH | FTW_PHYS);
  }

  // The path found, or "" with the error.
  std::string Find(FSVolumeRefNum domain, OSType type, bool create, OSErr* error = nullptr) {
    // Each successful lookup also goes through both conversions, so the tests that call Find check
    // FSRefMakePath and CFURLCreateFromFSRef as well.
    FSRef ref;
    OSErr rc = FSFindFolder(domain, type, create, &ref);
    if (error) *error = rc;
    if (rc != noErr) return "";
    // As large as the path in the FSRef, so whatever FSFindFolder accepted fits.
    UInt8 path[sizeof ref.path];
    EXPECT_EQ(FSRefMakePath(&ref, path, sizeof path), noErr);
    CFURLRef url = CFURLCreateFromFSRef(nullptr, &ref);
    EXPECT_NE(url, nullptr);
    if (url) {
      EXPECT_TRUE(CFURLHasDirectoryPath(url));
      CFRelease(url);
    }
    return reinterpret_cast<char*>(path);
  }

  std::string root_;
  std::map<std::string, std::optional<std::string>> saved_;
};

TEST_F(FoldersTest, UserFoldersUnderTheHomeOrTheirVariables) {
  struct Case {
    OSType type;
    char const* variable;  // set to root_/<value> when not null
    char const* value;
    char const* expected;  // below root_
  } const cases[] = {
      {kDesktopFolderType, nullptr, nullptr, "/Desktop"},
      {kCachedDataFolderType, nullptr, nullptr, "/.cache"},
      {kCachedDataFolderType, "XDG_CACHE_HOME", "/xdg-cache", "/xdg-cache"},
      {kPreferencesFolderType, nullptr, nullptr, "/.config"},
      {kPreferencesFolderType, "XDG_CONFIG_HOME", "/xdg-config", "/xdg-config"},
      {kApplicationSupportFolderType, nullptr, nullptr, "/.local/share"},
      {kApplicationSupportFolderType, "XDG_DATA_HOME", "/xdg-data", "/xdg-data"},
      {kTemporaryFolderType, "TMPDIR", "/tmp-here", "/tmp-here"},
      {kPrintersFolderType, nullptr, nullptr, "/.local/share/Printers"},
  };
  // The rows share one root and each expects its folder to be missing at first, so their order
  // matters: making "/.local/share/Printers" also makes "/.local/share", which must therefore be
  // tested earlier.
  for (Case const& c : cases) {
    SCOPED_TRACE(c.expected);
    if (c.variable) setenv(c.variable, (root_ + c.value).c_str(), 1);
    OSErr error = 0;
    EXPECT_EQ(Find(kUserDomain, c.type, false, &error), "");  // missing, not made
    EXPECT_EQ(error, fnfErr);
    EXPECT_EQ(Find(kUserDomain, c.type, true), root_ + c.expected);
    struct stat st;
    ASSERT_EQ(stat((root_ + c.expected).c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    // Must hold under whatever umask the test runs with, because MakeFolders sets the mode again
    // with chmod.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    // Keeps this row's variable from redirecting later rows.
    if (c.variable) unsetenv(c.variable);
  }
}

TEST_F(FoldersTest, SystemPlacesAndUnknownRequests) {
  setenv("XDG_CACHE_HOME", "relative/ignored", 1);  // only absolute values count
  EXPECT_EQ(Find(kUserDomain, kCachedDataFolderType, true), root_ + "/.cache");
  EXPECT_EQ(Find(kSystemDomain, kTemporaryFolderType, false), "/tmp");
  // A minimal system may lack /etc, and the lookup does not create it here.
  if (access("/etc", F_OK) == 0) {
    EXPECT_EQ(Find(kLocalDomain, kPreferencesFolderType, false), "/etc");
  }
  OSErr error = 0;
  // The local domain has no desktop, so even createFolder yields fnfErr.
  EXPECT_EQ(Find(kLocalDomain, kDesktopFolderType, true, &error), "");
  EXPECT_EQ(error, fnfErr);
  // 42 is none of the three domains, so the valid folder type does not help.
  EXPECT_EQ(Find(42, kCachedDataFolderType, true, &error), "");
  EXPECT_EQ(error, fnfErr);
  EXPECT_EQ(FSFindFolder(kUserDomain, kDesktopFolderType, true, nullptr), paramErr);
  // An empty path stands for no folder, and both conversions have to refuse it.
  FSRef empty = {};
  UInt8 small[4];
  EXPECT_EQ(FSRefMakePath(&empty, small, sizeof small), paramErr);
  EXPECT_EQ(CFURLCreateFromFSRef(nullptr, &empty), nullptr);
}

}  // namespace
