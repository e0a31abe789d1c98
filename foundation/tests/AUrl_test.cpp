// AUrl: parts, comparisons, path changes and file operations.
#include <trvutils/AUrl.h>

#include <trvutils/ADictionary.h>

#include <gtest/gtest.h>

#include <testsupport/QVText.h>
#include <testsupport/TempFolder.h>

#include <sys/stat.h>

#include "FileUrl.h"

namespace {

using testsupport::TempFolder;
using trvutils::AQVString;
using trvutils::AUrl;

using testsupport::Text;

// Each row pairs a URL with the parts it must give. An empty text stands for a part the URL lacks,
// and -1 for a missing port.
TEST(AUrlParts, DeviceURIsAndFilePaths)
{
    struct Case {
        AUrl url;
        char const* scheme;
        char const* host;
        char const* user;
        char const* password;
        long port;
        // The path as the URL writes it: escapes stay, and a folder keeps its final "/", so
        // x.bundle gives "/Library/Printers/V/x.bundle/".
        char const* path;
        // The same path for file calls: "%20" becomes a space and the final "/" of a folder is
        // dropped. The last component is unescaped in the same way.
        char const* systemPath;
        char const* last;
        char const* extension;
    } const cases[] = {
        {AUrl(AQVString("usb://Maker/Disc%20Printer?serial=7")), "usb", "Maker", "", "", -1, "/Disc%20Printer",
         "/Disc Printer", "Disc Printer", ""},
        {AUrl(AQVString("socket://joe:pw@10.0.0.9:9100")), "socket", "10.0.0.9", "joe", "pw", 9100, "", "", "", ""},
        {FileUrl("/Library/Printers/V/x.bundle", true), "file", "", "", "", -1, "/Library/Printers/V/x.bundle/",
         "/Library/Printers/V/x.bundle", "x.bundle", "bundle"},
        {AUrl(AQVString("not a url")), "", "", "", "", -1, "", "", "", ""},
        {AUrl(), "", "", "", "", -1, "", "", "", ""},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(Text(c.url.GetString()));
        EXPECT_EQ(Text(c.url.GetScheme()), c.scheme);
        EXPECT_EQ(Text(c.url.GetHostName()), c.host);
        EXPECT_EQ(Text(c.url.GetUserName()), c.user);
        EXPECT_EQ(Text(c.url.GetPassword()), c.password);
        EXPECT_EQ(c.url.GetPortNumber(), c.port);
        EXPECT_EQ(Text(c.url.GetUrlPath()), c.path);
        EXPECT_EQ(Text(c.url.GetSystemPath(kCFURLPOSIXPathStyle)), c.systemPath);
        EXPECT_EQ(Text(c.url.GetLastComponent()), c.last);
        EXPECT_EQ(Text(c.url.GetExtension()), c.extension);
    }
    // Spaces are not allowed in URL text, so the object holds no CFURL at all. The row above shows
    // that its getters still answer empty texts and -1.
    EXPECT_EQ(AUrl(AQVString("not a url")).GetCFUrl(), nullptr);
}

TEST(AUrlParts, RelativeAndAbsoluteURLsOfOneFileAreEqual)
{
    AUrl folder = FileUrl("/tmp/folder", true);
    // Built from a base and a relative text. The object keeps both, so GetString gives back only
    // "sub/x.txt", while comparisons work on the resolved URL.
    AUrl relative(folder, AQVString("sub/x.txt"));
    AUrl absolute = FileUrl("/tmp/folder/sub/x.txt");
    EXPECT_EQ(Text(relative.GetString()), "sub/x.txt");
    EXPECT_TRUE(relative.GetBase() == folder);
    EXPECT_TRUE(relative == absolute);
    EXPECT_FALSE(relative != absolute);
    // Ordering has to agree with equality: two equal URLs are not less than each other in either
    // direction, or sorted containers would hold the same file twice.
    EXPECT_FALSE(relative < absolute || absolute < relative);
    EXPECT_TRUE(FileUrl("/tmp/a") < FileUrl("/tmp/b"));
    EXPECT_TRUE(AUrl(folder, AQVString("with space")).IsEmpty());  // not a valid URL text
    EXPECT_FALSE(FileUrl("/tmp/A") == FileUrl("/tmp/a"));          // case-sensitive
}

TEST(AUrlPath, ChangesOfThePath)
{
    AUrl url = FileUrl("/a/b/x.plugin/Contents/MacOS/x");
    // The bundle lies three components above its executable: x, MacOS and Contents are dropped.
    // The result is a separate URL, so url itself keeps its path.
    EXPECT_EQ(Text(url.GetBundlePathFromExecutable().GetSystemPath(kCFURLPOSIXPathStyle)), "/a/b/x.plugin");
    EXPECT_EQ(Text(url.GetSystemPath(kCFURLPOSIXPathStyle)), "/a/b/x.plugin/Contents/MacOS/x");  // unchanged

    AUrl file = FileUrl("/a/report");
    file.AppendExtension(AQVString("pdf"));
    EXPECT_EQ(Text(file.GetString()), "file:///a/report.pdf");
    // Each call changes file itself and can be chained: /a/report.pdf becomes /a/report, then /a,
    // then /a/c%20d. The new component is given unescaped and escaped on the way in; false means
    // that no "/" is added after it.
    file.DeleteExtension().DeleteLastComponent().AppendComponent(AQVString("c d"), false);
    EXPECT_EQ(Text(file.GetString()), "file:///a/c%20d");

    AUrl root = FileUrl("/", true);
    root.AppendExtension(AQVString("pdf"));  // no last component: nothing changes
    EXPECT_EQ(Text(root.GetString()), "file:///");

    AUrl empty;
    // On an empty URL each step of the chain does nothing and still hands on an object for the
    // next one, so callers need no test between the calls.
    empty.AppendComponent(AQVString("x"), false).AppendExtension(AQVString("y")).DeleteLastComponent();
    EXPECT_TRUE(empty.IsEmpty());

    AUrl copy = url;
    copy.DeleteLastComponent();
    EXPECT_EQ(Text(url.GetLastComponent()), "x");  // a copy changes alone
    AUrl other;
    // After the swap, copy holds the empty URL of other, and other holds the path that ended in
    // MacOS once x was removed.
    other.swap(copy);
    EXPECT_TRUE(copy.IsEmpty());
    EXPECT_EQ(Text(other.GetLastComponent()), "MacOS");
}

TEST(AUrlFile, WholeFileOperations)
{
    TempFolder dir;
    AUrl url = FileUrl(dir / "data.bin");
    EXPECT_FALSE(url.Exists());
    // A missing file gives null data and length 0. The length alone therefore cannot tell a
    // missing file from an empty one; Exists can.
    EXPECT_EQ(url.CreateData(), nullptr);
    EXPECT_EQ(url.GetFileLength(), 0u);

    // The length 8 leaves out the terminating zero of the literal, which is why the file is
    // expected to be 8 bytes long.
    TRVCFOwner<CFDataRef> data(CFDataCreate(nullptr, reinterpret_cast<UInt8 const*>("12345678"), 8));
    ASSERT_TRUE(url.WriteData(data.get()));
    EXPECT_TRUE(url.Exists());
    EXPECT_EQ(url.GetFileLength(), 8u);
    TRVCFOwner<CFDataRef> read(url.CreateData());
    EXPECT_TRUE(CFEqual(read.get(), data.get()));

    // 0604 gives others more than the group, which the usual umasks do not produce, so finding it
    // shows that the call took effect.
    ASSERT_TRUE(url.SetPOSIXMode(0604));
    unsigned short mode = 1;
    ASSERT_TRUE(url.GetPOSIXMode(mode));
    // The mode comes back with the file type bits as in st_mode, so the permissions must be masked
    // out before comparing, and S_ISREG works on the same value.
    EXPECT_EQ(mode & 07777, 0604);
    EXPECT_TRUE(S_ISREG(mode));
    struct stat info;
    // The answer is 0 on success and an errno value on failure, such as ENOENT after the deletion
    // below; an empty URL gives -1.
    EXPECT_EQ(url.GetStatInfo(info), 0);
    EXPECT_EQ(info.st_size, 8);

    trvutils::ADictionary properties;
    // The directory form of the URL decides what is made: a folder, even though data is passed.
    ASSERT_TRUE(AUrl(FileUrl(dir / "new", true)).WriteDataWithProperties(data.get(), properties));  // a folder
    ASSERT_EQ(lstat((dir / "new").c_str(), &info), 0);
    EXPECT_TRUE(S_ISDIR(info.st_mode));

    TRVCFOwner<CFArrayRef> entries(FileUrl(dir.Path(), true).CopyFolderContents());
    ASSERT_NE(entries.get(), nullptr);
    // The two entries are data.bin and new; "." and ".." are not counted.
    EXPECT_EQ(CFArrayGetCount(entries.get()), 2);

    EXPECT_TRUE(url.DeleteResource());
    EXPECT_FALSE(url.Exists());
    // Deleting something that is already gone is reported as a failure, not as a success.
    EXPECT_FALSE(url.DeleteResource());
    EXPECT_EQ(url.GetStatInfo(info), ENOENT);
    EXPECT_FALSE(url.GetPOSIXMode(mode));
    // A failed read clears the mode it was given: it held the type bits and 0604 from the earlier
    // call and is now 0.
    EXPECT_EQ(mode, 0);
}

TEST(AUrlFile, EmptyUrlAnswersEmptyValues)
{
    AUrl empty;
    struct stat info;
    // Starts at a value other than 0, so that the 0 expected below can only come from the failed
    // call.
    unsigned short mode = 7;
    EXPECT_FALSE(empty.Exists());
    EXPECT_EQ(empty.CreateData(), nullptr);
    EXPECT_FALSE(empty.WriteData(nullptr));
    EXPECT_FALSE(empty.DeleteResource());
    EXPECT_FALSE(empty.GetPOSIXMode(mode));
    EXPECT_EQ(mode, 0);
    EXPECT_FALSE(empty.SetPOSIXMode(0644));
    EXPECT_EQ(empty.CopyFolderContents(), nullptr);
    EXPECT_EQ(empty.GetStatInfo(info), -1);
    EXPECT_FALSE(empty.HasDirectoryPath());
    EXPECT_TRUE(empty.GetAbsolute().IsEmpty());
    EXPECT_TRUE(empty.GetBase().IsEmpty());
}

}  // namespace
