// URLs: parsing into parts, resolution against a base, file-system paths
// and path edits.
#include <CoreFoundation/CFURL.h>

#include <gtest/gtest.h>

#include "CFURLTestSupport.h"

#include <cstring>

using urltest::Owned;
using urltest::Str;
using urltest::Text;
using urltest::TextOf;
using urltest::Url;

namespace {

struct PartsCase {
  const char* url;
  const char* scheme;
  const char* host;
  const char* user;
  const char* password;
  SInt32 port;
  const char* path;
  const char* netLocation;
};

TEST(CFURLParts, SplitsDeviceAndFileURLs) {
  const PartsCase cases[] = {
      {"usb://Maker/Disc%20Printer?serial=A1", "usb", "Maker", "<null>", "<null>", -1, "/Disc%20Printer", "Maker"},
      {"socket://192.168.1.20:9100", "socket", "192.168.1.20", "<null>", "<null>", 9100, "", "192.168.1.20:9100"},
      {"ipp://joe:se%20cret@printer.local:631/ipp/print", "ipp", "printer.local", "joe", "se cret", 631, "/ipp/print",
       "joe:se%20cret@printer.local:631"},
      {"file:///tmp/a%20b/c.txt", "file", "", "<null>", "<null>", -1, "/tmp/a%20b/c.txt", ""},
      {"http://[fe80::1]:8080/x", "http", "fe80::1", "<null>", "<null>", 8080, "/x", "[fe80::1]:8080"},
      {"mailto:someone@example.com", "mailto", "<null>", "<null>", "<null>", -1, "someone@example.com", "<null>"},
  };
  for (const PartsCase& c : cases) {
    SCOPED_TRACE(c.url);
    Owned<CFURLRef> url = Url(c.url);
    ASSERT_NE(url.get(), nullptr);
    EXPECT_EQ(Text(CFURLGetString(url)), c.url);
    EXPECT_EQ(TextOf(CFURLCopyScheme(url)), c.scheme);
    EXPECT_EQ(TextOf(CFURLCopyHostName(url)), c.host);
    EXPECT_EQ(TextOf(CFURLCopyUserName(url)), c.user);
    EXPECT_EQ(TextOf(CFURLCopyPassword(url)), c.password);
    EXPECT_EQ(CFURLGetPortNumber(url), c.port);
    EXPECT_EQ(TextOf(CFURLCopyPath(url)), c.path);
    EXPECT_EQ(TextOf(CFURLCopyNetLocation(url)), c.netLocation);
  }
}

TEST(CFURLParts, RejectsTextThatIsNoURL) {
  for (const char* text : {"a b", "http://host/%zz", "1http://x", "http://host:12ab/", "caf\xc3\xa9", "<x>", ""}) {
    SCOPED_TRACE(text);
    EXPECT_EQ(Url(text).get(), nullptr);
  }
  EXPECT_EQ(CFURLCreateWithString(nullptr, nullptr, nullptr), nullptr);
}

TEST(CFURLResolve, RelativeReferencesAgainstABase) {
  // RFC 3986 section 5.4 examples, plus file URLs.
  const struct {
    const char* base;
    const char* relative;
    const char* absolute;
  } cases[] = {
      {"http://a/b/c/d;p?q", "g", "http://a/b/c/g"},
      {"http://a/b/c/d;p?q", "./g/", "http://a/b/c/g/"},
      {"http://a/b/c/d;p?q", "/g", "http://a/g"},
      {"http://a/b/c/d;p?q", "//g", "http://g"},
      {"http://a/b/c/d;p?q", "?y", "http://a/b/c/d;p?y"},
      {"http://a/b/c/d;p?q", "#s", "http://a/b/c/d;p?q#s"},
      {"http://a/b/c/d;p?q", "", "http://a/b/c/d;p?q"},
      {"http://a/b/c/d;p?q", "../..", "http://a/"},
      {"http://a/b/c/d;p?q", "../../../g", "http://a/g"},
      {"http://a/b/c/d;p?q", "g;x=1/../y", "http://a/b/c/y"},
      {"file:///Library/Printers/", "V/x.bundle/", "file:///Library/Printers/V/x.bundle/"},
      {"file:///tmp/folder/", "other:thing", "other:thing"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.base) + " + " + c.relative);
    Owned<CFURLRef> base = Url(c.base);
    Owned<CFURLRef> url = Url(c.relative, base);
    ASSERT_NE(url.get(), nullptr);
    Owned<CFURLRef> absolute(CFURLCopyAbsoluteURL(url));
    EXPECT_EQ(Text(CFURLGetString(absolute)), c.absolute);
    EXPECT_EQ(CFURLGetBaseURL(absolute), nullptr);
  }
}

TEST(CFURLResolve, EqualityComparesTextAndBase) {
  Owned<CFURLRef> base = Url("file:///tmp/");
  Owned<CFURLRef> relative = Url("x.txt", base);
  Owned<CFURLRef> sameRelative = Url("x.txt", base);
  Owned<CFURLRef> absolute = Url("file:///tmp/x.txt");
  EXPECT_TRUE(CFEqual(relative, sameRelative));
  EXPECT_EQ(CFHash(relative), CFHash(sameRelative));
  EXPECT_FALSE(CFEqual(relative, absolute));  // same resource, different URL
  Owned<CFURLRef> resolved(CFURLCopyAbsoluteURL(relative));
  EXPECT_TRUE(CFEqual(resolved, absolute));
}

TEST(CFURLPath, FileSystemPathsBothWays) {
  const struct {
    const char* path;
    bool isDirectory;
    const char* url;
    const char* back;
  } cases[] = {
      {"/tmp/a b/c.txt", false, "file:///tmp/a%20b/c.txt", "/tmp/a b/c.txt"},
      {"/tmp/folder", true, "file:///tmp/folder/", "/tmp/folder"},
      {"/tmp/folder/", false, "file:///tmp/folder", "/tmp/folder"},
      {"/", true, "file:///", "/"},
      {"/tmp/100%/#1?.txt", false, "file:///tmp/100%25/%231%3F.txt", "/tmp/100%/#1?.txt"},
      {"/tmp/gr\xc3\xbc\xc3\x9f"
       "e",
       false, "file:///tmp/gr%C3%BC%C3%9Fe",
       "/tmp/gr\xc3\xbc\xc3\x9f"
       "e"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    Owned<CFURLRef> url(CFURLCreateWithFileSystemPath(nullptr, Str(c.path), kCFURLPOSIXPathStyle, c.isDirectory));
    ASSERT_NE(url.get(), nullptr);
    EXPECT_EQ(Text(CFURLGetString(url)), c.url);
    EXPECT_EQ(TextOf(CFURLCopyFileSystemPath(url, kCFURLPOSIXPathStyle)), c.back);
    UInt8 buffer[256];
    ASSERT_TRUE(CFURLGetFileSystemRepresentation(url, true, buffer, sizeof buffer));
    EXPECT_STREQ(reinterpret_cast<char*>(buffer), c.back);
    // No room for the terminating NUL.
    EXPECT_FALSE(CFURLGetFileSystemRepresentation(url, true, buffer, static_cast<CFIndex>(strlen(c.back))));
  }
  // Other path styles are not supported here.
  EXPECT_EQ(CFURLCreateWithFileSystemPath(nullptr, Str("Disk:folder"), kCFURLHFSPathStyle, false), nullptr);
  EXPECT_EQ(CFURLCreateWithFileSystemPath(nullptr, Str(""), kCFURLPOSIXPathStyle, false), nullptr);
}

TEST(CFURLPath, RelativePathsResolveAgainstTheWorkingFolder) {
  Owned<CFURLRef> url(CFURLCreateWithFileSystemPath(nullptr, Str("sub/x:y.txt"), kCFURLPOSIXPathStyle, false));
  ASSERT_NE(url.get(), nullptr);
  EXPECT_EQ(Text(CFURLGetString(url)), "sub/x%3Ay.txt");  // ':' escaped: no scheme
  EXPECT_EQ(TextOf(CFURLCopyFileSystemPath(url, kCFURLPOSIXPathStyle)), "sub/x:y.txt");
  char cwd[4096];
  ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
  UInt8 buffer[4096];
  ASSERT_TRUE(CFURLGetFileSystemRepresentation(url, true, buffer, sizeof buffer));
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer)), std::string(cwd) + "/sub/x:y.txt");
}

TEST(CFURLPath, ComponentsAndExtensions) {
  const struct {
    const char* url;
    const char* last;
    const char* extension;
    const char* deletedLast;
    const char* deletedExtension;
    const char* appendedExtension;  // "pdf"
    bool directory;
  } cases[] = {
      {"file:///a/b/c.tar.gz", "c.tar.gz", "gz", "file:///a/b/", "file:///a/b/c.tar", "file:///a/b/c.tar.gz.pdf",
       false},
      {"file:///a/x.bundle/", "x.bundle", "bundle", "file:///a/", "file:///a/x/", "file:///a/x.bundle.pdf/", true},
      {"file:///a/.hidden", ".hidden", "<null>", "file:///a/", "file:///a/.hidden", "file:///a/.hidden.pdf", false},
      {"file:///", "/", "<null>", "file:///", "file:///", "<null>", true},
      {"file:///a/b%20c.txt", "b c.txt", "txt", "file:///a/", "file:///a/b%20c", "file:///a/b%20c.txt.pdf", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    Owned<CFURLRef> url = Url(c.url);
    ASSERT_NE(url.get(), nullptr);
    EXPECT_EQ(TextOf(CFURLCopyLastPathComponent(url)), c.last);
    EXPECT_EQ(TextOf(CFURLCopyPathExtension(url)), c.extension);
    EXPECT_EQ(CFURLHasDirectoryPath(url), c.directory);
    Owned<CFURLRef> deletedLast(CFURLCreateCopyDeletingLastPathComponent(nullptr, url));
    EXPECT_EQ(Text(CFURLGetString(deletedLast)), c.deletedLast);
    Owned<CFURLRef> deletedExtension(CFURLCreateCopyDeletingPathExtension(nullptr, url));
    EXPECT_EQ(Text(CFURLGetString(deletedExtension)), c.deletedExtension);
    Owned<CFURLRef> appended(CFURLCreateCopyAppendingPathExtension(nullptr, url, Str("pdf")));
    EXPECT_EQ(appended.get() ? Text(CFURLGetString(appended)) : "<null>", c.appendedExtension);
  }
}

TEST(CFURLPath, AppendingComponentsKeepsTheBase) {
  Owned<CFURLRef> base = Url("file:///Library/");
  Owned<CFURLRef> relative = Url("Printers", base);
  Owned<CFURLRef> folder(CFURLCreateCopyAppendingPathComponent(nullptr, relative, Str("My Vendor"), true));
  Owned<CFURLRef> file(CFURLCreateCopyAppendingPathComponent(nullptr, folder, Str("a/b#c"), false));
  EXPECT_EQ(Text(CFURLGetString(folder)), "Printers/My%20Vendor/");
  EXPECT_EQ(CFURLGetBaseURL(folder), base.get());
  EXPECT_EQ(Text(CFURLGetString(file)), "Printers/My%20Vendor/a/b%23c");
  Owned<CFURLRef> absolute(CFURLCopyAbsoluteURL(file));
  EXPECT_EQ(Text(CFURLGetString(absolute)), "file:///Library/Printers/My%20Vendor/a/b%23c");
  Owned<CFURLRef> host = Url("socket://printer:9100");
  Owned<CFURLRef> onHost(CFURLCreateCopyAppendingPathComponent(nullptr, host, Str("queue"), false));
  EXPECT_EQ(Text(CFURLGetString(onHost)), "socket://printer:9100/queue");
}

}  // namespace
