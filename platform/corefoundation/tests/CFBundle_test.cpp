// A bundle's executable is a file of its executables folder: an Info.plist
// whose CFBundleExecutable climbs out of it (by "/" or "..") names no
// executable, so nothing outside the bundle is loaded. A link placed in the
// folder is followed (tests build bundles around built programs so).
#include <CoreFoundation/CFBundle.h>

#include <gtest/gtest.h>

#include "CFURLTestSupport.h"

#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

namespace bundletest {

using urltest::Owned;
using urltest::Str;
using urltest::TempDir;
using urltest::WriteText;

// The Core Foundation library itself: a library that loads wherever a
// bundle points at it.
std::string LoadedLibrary() {
  Dl_info info{};
  if (dladdr(reinterpret_cast<void*>(&CFRetain), &info) == 0 || info.dli_fname == nullptr) return std::string();
  char* real = realpath(info.dli_fname, nullptr);
  std::string path = real ? real : "";
  free(real);
  return path;
}

std::string FilePath(CFURLRef url) {
  if (url == nullptr) return "<none>";
  UInt8 path[4096];
  return CFURLGetFileSystemRepresentation(url, true, path, sizeof path) ? reinterpret_cast<char*>(path) : "<bad>";
}

// name.bundle/Contents/{Info.plist, MacOS/Tool, MacOS/sub/Tool, Resources/}
// in folder, with the given CFBundleExecutable.
Owned<CFBundleRef> MakeBundle(const TempDir& folder, const std::string& name, const std::string& executable) {
  const std::string contents = folder / (name + ".bundle/Contents");
  for (const std::string& made :
       {folder / (name + ".bundle"), contents, contents + "/MacOS", contents + "/MacOS/sub", contents + "/Resources"})
    mkdir(made.c_str(), 0755);
  WriteText(contents + "/MacOS/Tool", "not code\n");
  WriteText(contents + "/MacOS/sub/Tool", "not code\n");
  WriteText(contents + "/Info.plist",
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
            "<key>CFBundleExecutable</key><string>" +
                executable + "</string></dict></plist>\n");
  Owned<CFURLRef> url(
      CFURLCreateWithFileSystemPath(nullptr, Str(folder / (name + ".bundle")), kCFURLPOSIXPathStyle, true));
  return Owned<CFBundleRef>(CFBundleCreate(nullptr, url));
}

TEST(CFBundle, AnExecutableNameThatLeavesTheExecutablesFolderNamesNothing) {
  TempDir dir;
  const std::string library = LoadedLibrary();
  ASSERT_FALSE(library.empty());
  // From the executables folder up to "/", then down to the library.
  std::string climb;
  const std::string macos = dir / "up.bundle/Contents/MacOS";
  for (std::size_t depth = std::count(macos.begin(), macos.end(), '/'); depth > 0; --depth)
    climb += "../";
  climb += library.substr(1);
  struct Case {
    const char* what;
    std::string name;
  };
  const std::vector<Case> cases = {
      {"up", climb}, {"inner", "sub/Tool"}, {"dotdot", ".."}, {"dot", "."}, {"empty", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Owned<CFBundleRef> bundle = MakeBundle(dir, c.what, c.name);
    ASSERT_NE(bundle.get(), nullptr);
    Owned<CFURLRef> executable(CFBundleCopyExecutableURL(bundle));
    EXPECT_EQ(executable.get(), nullptr) << FilePath(executable);
    EXPECT_FALSE(CFBundleLoadExecutable(bundle));
    Owned<CFURLRef> auxiliary(CFBundleCopyAuxiliaryExecutableURL(bundle, Str(c.name)));
    EXPECT_EQ(auxiliary.get(), nullptr) << FilePath(auxiliary);
  }
}

TEST(CFBundle, AnExecutableOfTheFolderIsFoundByItsName) {
  TempDir dir;
  Owned<CFBundleRef> bundle = MakeBundle(dir, "plain", "Tool");
  ASSERT_NE(bundle.get(), nullptr);
  const std::string expected = dir / "plain.bundle/Contents/MacOS/Tool";
  Owned<CFURLRef> executable(CFBundleCopyExecutableURL(bundle));
  EXPECT_EQ(FilePath(executable), expected);
  Owned<CFURLRef> auxiliary(CFBundleCopyAuxiliaryExecutableURL(bundle, Str("Tool")));
  EXPECT_EQ(FilePath(auxiliary), expected);
  // A link in the folder is followed, wherever it points.
  ASSERT_EQ(symlink(LoadedLibrary().c_str(), (dir / "plain.bundle/Contents/MacOS/Linked").c_str()), 0);
  Owned<CFURLRef> linked(CFBundleCopyAuxiliaryExecutableURL(bundle, Str("Linked")));
  EXPECT_EQ(FilePath(linked), dir / "plain.bundle/Contents/MacOS/Linked");
}

}  // namespace bundletest
