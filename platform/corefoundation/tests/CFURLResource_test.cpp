// URL resources on the local file system: reads, writes with a mode,
// properties, listings and deletion.
#include <CoreFoundation/CFURL.h>

#include <gtest/gtest.h>

#include "CFURLTestSupport.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <thread>

using urltest::Owned;
using urltest::Str;
using urltest::TempDir;
using urltest::Text;

namespace {

// Exercises the URL resource calls on real files in a temporary folder: writing and reading, the
// mode property, listings and deletion. PathURL and ModeProperty build the arguments, and ModeOf
// reads modes back from the file system itself, independently of the calls under test. Many checks
// preset the error or the output pointer to a value the call has to overwrite, so they cover what
// is reported as well as what happens on disk.
Owned<CFURLRef> PathURL(const std::string& path, bool isDirectory) {
  return Owned<CFURLRef>(CFURLCreateWithFileSystemPath(nullptr, Str(path), kCFURLPOSIXPathStyle, isDirectory));
}

// The type callbacks make the dictionary retain its key and value, so the number's owner may end
// with this function.
Owned<CFDictionaryRef> ModeProperty(SInt32 mode) {
  Owned<CFNumberRef> number(CFNumberCreate(nullptr, kCFNumberSInt32Type, &mode));
  const void* key = kCFURLFilePOSIXMode;
  const void* value = number.get();
  return Owned<CFDictionaryRef>(
      CFDictionaryCreate(nullptr, &key, &value, 1, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks));
}

// Uses lstat, so a link is not followed. The mask 07777 keeps the set-ID and sticky bits along
// with the permissions, which a mode such as 02775 needs. A path that cannot be examined gives 0,
// which no test expects as a mode.
mode_t ModeOf(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

// Under mask 077 a file created with 0644 ends up as 0600, so the asked mode has to be set
// separately. The mask belongs to the whole process, hence TearDown puts the old one back for
// later tests.
class CFURLResource : public ::testing::Test {
 protected:
  // A restrictive umask shows whether an asked mode is applied after creation.
  void SetUp() override { oldMask_ = umask(077); }
  void TearDown() override { umask(oldMask_); }
  TempDir dir_;
  mode_t oldMask_ = 0;
};

TEST_F(CFURLResource, WritesAndReadsWholeFiles) {
  Owned<CFURLRef> url = PathURL(dir_ / "a.txt", false);
  Owned<CFDataRef> data(CFDataCreate(nullptr, reinterpret_cast<const UInt8*>("hello"), 5));
  // Preset to a value other than 0, so the check below shows that success also writes the code.
  SInt32 error = 99;
  ASSERT_TRUE(CFURLWriteDataAndPropertiesToResource(url, data, nullptr, &error));
  EXPECT_EQ(error, 0);

  CFDataRef read = nullptr;
  CFDictionaryRef properties = nullptr;
  ASSERT_TRUE(CFURLCreateDataAndPropertiesFromResource(nullptr, url, &read, &properties, nullptr, &error));
  // Both objects come back through out pointers and belong to the caller. The owners release them,
  // while the plain pointers stay usable for the checks.
  Owned<CFDataRef> readOwner(read);
  Owned<CFDictionaryRef> propertiesOwner(properties);
  EXPECT_EQ(error, 0);
  EXPECT_TRUE(CFEqual(read, data));
  // There is a single kCFBooleanTrue object, so comparing pointers is enough.
  EXPECT_EQ(CFDictionaryGetValue(properties, kCFURLFileExists), kCFBooleanTrue);
  SInt64 length = 0;
  ASSERT_TRUE(CFNumberGetValue(static_cast<CFNumberRef>(CFDictionaryGetValue(properties, kCFURLFileLength)),
                               kCFNumberSInt64Type, &length));
  EXPECT_EQ(length, 5);
  EXPECT_EQ(CFDictionaryGetValue(properties, kCFURLFileDirectoryContents), nullptr);  // not a folder
}

// A read gets exactly the file's bytes, whether its size is known before
// (a regular file) or only at its end (a pipe), and when it fills the room
// it was first given.
TEST_F(CFURLResource, ReadsExactlyTheBytesOfFilesOfAnySize) {
  const struct {
    size_t length;
    bool pipe;
  } cases[] = {{0, false}, {70000, false}, {0, true}, {65536, true}, {200000, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.length) + (c.pipe ? " from a pipe" : " from a file"));
    std::string bytes(c.length, '\0');
    // The pattern repeats only every 251 bytes, which is not a power of two, so a block that is
    // lost, doubled or misplaced in a power-of-two buffer changes the content.
    for (size_t k = 0; k < c.length; ++k)
      bytes[k] = static_cast<char>(k * 7 % 251);
    const std::string path = dir_ / (std::to_string(c.length) + (c.pipe ? ".pipe" : ".file"));
    // Opening a named pipe waits until both ends are open, so the writing end needs a thread of
    // its own while this one reads.
    std::thread writer;
    if (c.pipe) {
      ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
      // Written in pieces, as a program writes to a pipe; a reader that
      // stops early shows as a short read, not as SIGPIPE.
      writer = std::thread([&path, &bytes] {
        sigset_t pipeSignal;
        sigemptyset(&pipeSignal);
        sigaddset(&pipeSignal, SIGPIPE);
        // Blocks the signal in this thread alone. A write after the reader has closed then returns
        // -1 and the loop ends.
        pthread_sigmask(SIG_BLOCK, &pipeSignal, nullptr);
        int fd = open(path.c_str(), O_WRONLY | O_CLOEXEC);
        // A write may take fewer bytes than offered, so the position advances by what it returned.
        // 200000 bytes need at least 20 rounds.
        for (size_t at = 0; fd >= 0 && at < bytes.size();) {
          ssize_t n = write(fd, bytes.data() + at, std::min<size_t>(bytes.size() - at, 10000));
          if (n <= 0) break;
          at += static_cast<size_t>(n);
        }
        // Closing is what gives the reader its end of file. For the pipe of length 0 it is all the
        // reader gets.
        if (fd >= 0) close(fd);
      });
    } else {
      urltest::WriteText(path, bytes);
    }
    CFDataRef read = nullptr;
    SInt32 error = 99;
    const bool done =
        CFURLCreateDataAndPropertiesFromResource(nullptr, PathURL(path, false), &read, nullptr, nullptr, &error);
    Owned<CFDataRef> readOwner(read);
    // Has to come before the assertions: a failing ASSERT leaves the function, and destroying a
    // thread that is still joinable terminates the program. The thread also uses path and bytes by
    // reference.
    if (writer.joinable()) writer.join();
    ASSERT_TRUE(done);
    EXPECT_EQ(error, 0);
    // Stops on a wrong length, because the next check reads c.length bytes from the buffer.
    ASSERT_EQ(CFDataGetLength(read), static_cast<CFIndex>(c.length));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(CFDataGetBytePtr(read)), c.length), bytes);
  }
}

TEST_F(CFURLResource, ReadFailuresReportAnError) {
  const struct {
    std::string path;
    bool isDirectory;
    SInt32 error;
  } cases[] = {
      {dir_ / "missing", false, kCFURLResourceNotFoundError},
      {dir_.path(), true, kCFURLUnknownError},  // a folder has no data
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    // A non-null marker that is never dereferenced. It shows that a failed read sets the output to
    // null instead of leaving it untouched.
    CFDataRef data = reinterpret_cast<CFDataRef>(1);
    SInt32 error = 0;
    EXPECT_FALSE(CFURLCreateDataAndPropertiesFromResource(nullptr, PathURL(c.path, c.isDirectory), &data, nullptr,
                                                          nullptr, &error));
    EXPECT_EQ(data, nullptr);
    EXPECT_EQ(error, c.error);
  }
  SInt32 error = 0;
  // The expected code concerns the http scheme, not a resource that could not be found.
  Owned<CFURLRef> remote = urltest::Url("http://example.com/x");
  EXPECT_FALSE(CFURLDestroyResource(remote, &error));
  EXPECT_EQ(error, kCFURLUnknownSchemeError);
}

TEST_F(CFURLResource, ModeIsAppliedWhateverTheUmask) {
  const struct {
    const char* name;
    bool isDirectory;
    SInt32 mode;
  } cases[] = {
      {"file644", false, 0644},
      {"file600", false, 0600},
      {"folder755", true, 0755},
      {"folder2775", true, 02775},
  };
  // Empty data is different from null data: it makes the call create the resource, a file or, for
  // a URL marked as a directory, a folder. Null data, used after the loop, changes the mode only.
  Owned<CFDataRef> empty(CFDataCreate(nullptr, nullptr, 0));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SInt32 error = 99;
    ASSERT_TRUE(CFURLWriteDataAndPropertiesToResource(PathURL(dir_ / c.name, c.isDirectory), empty,
                                                      ModeProperty(c.mode), &error));
    EXPECT_EQ(error, 0);
    EXPECT_EQ(ModeOf(dir_ / c.name), static_cast<mode_t>(c.mode));
    struct stat st;
    ASSERT_EQ(stat((dir_ / c.name).c_str(), &st), 0);
    EXPECT_EQ(S_ISDIR(st.st_mode), c.isDirectory);
  }
  // The mode alone, on an existing file; and on a missing one it fails.
  SInt32 error = 0;
  EXPECT_TRUE(
      CFURLWriteDataAndPropertiesToResource(PathURL(dir_ / "file600", false), nullptr, ModeProperty(0640), &error));
  EXPECT_EQ(ModeOf(dir_ / "file600"), 0640u);
  EXPECT_FALSE(
      CFURLWriteDataAndPropertiesToResource(PathURL(dir_ / "nothing", false), nullptr, ModeProperty(0640), &error));
  EXPECT_EQ(error, kCFURLResourceNotFoundError);
  // Confirms that the failed mode change did not create the file on the way.
  EXPECT_NE(access((dir_ / "nothing").c_str(), F_OK), 0);
}

TEST_F(CFURLResource, ListingMarksOnlyRealFoldersAsFolders) {
  TempDir outside;
  ASSERT_EQ(mkdir((dir_ / "sub").c_str(), 0700), 0);
  urltest::WriteText(dir_ / "b.txt", "b");
  // The link leads to a real folder, so code that followed it would mark the entry as a folder;
  // the expected list says it must not.
  ASSERT_EQ(symlink(outside.path().c_str(), (dir_ / "link").c_str()), 0);

  SInt32 error = 99;
  Owned<CFArrayRef> entries(static_cast<CFArrayRef>(
      CFURLCreatePropertyFromResource(nullptr, PathURL(dir_.path(), true), kCFURLFileDirectoryContents, &error)));
  ASSERT_NE(entries.get(), nullptr);
  EXPECT_EQ(error, 0);
  // The loop reads three entries, so the count has to hold first. It also shows that "." and ".."
  // are not listed.
  ASSERT_EQ(CFArrayGetCount(entries), 3);
  const struct {
    const char* name;
    bool directory;
  } expected[] = {{"b.txt", false}, {"link", false}, {"sub", true}};  // sorted by name
  for (CFIndex i = 0; i < 3; ++i) {
    CFURLRef entry = static_cast<CFURLRef>(CFArrayGetValueAtIndex(entries, i));
    EXPECT_EQ(urltest::TextOf(CFURLCopyLastPathComponent(entry)), expected[i].name);
    EXPECT_EQ(CFURLHasDirectoryPath(entry), expected[i].directory) << expected[i].name;
  }
}

TEST_F(CFURLResource, DestroyRemovesTheLinkNotItsTarget) {
  TempDir outside;
  urltest::WriteText(outside / "keep.txt", "keep");
  ASSERT_EQ(symlink(outside.path().c_str(), (dir_ / "link").c_str()), 0);
  ASSERT_EQ(mkdir((dir_ / "full").c_str(), 0700), 0);
  urltest::WriteText(dir_ / "full/x", "x");

  SInt32 error = 0;
  // The URL is marked as a directory although the path is a link. Only the link may go; the file
  // in the folder behind it has to remain.
  EXPECT_TRUE(CFURLDestroyResource(PathURL(dir_ / "link", true), &error));
  EXPECT_EQ(urltest::ReadText(outside / "keep.txt"), "keep");
  // A folder with content is refused and nothing inside it is removed, so deletion is not
  // recursive.
  EXPECT_FALSE(CFURLDestroyResource(PathURL(dir_ / "full", true), &error));  // not empty
  EXPECT_NE(error, 0);
  EXPECT_EQ(urltest::ReadText(dir_ / "full/x"), "x");
  EXPECT_TRUE(CFURLDestroyResource(PathURL(dir_ / "full/x", false), &error));
  // Succeeds now that the only file is gone. Repeating the call then reports a missing resource, a
  // different failure from the folder that was not empty.
  EXPECT_TRUE(CFURLDestroyResource(PathURL(dir_ / "full", true), &error));
  EXPECT_FALSE(CFURLDestroyResource(PathURL(dir_ / "full", true), &error));
  EXPECT_EQ(error, kCFURLResourceNotFoundError);
}

}  // namespace
