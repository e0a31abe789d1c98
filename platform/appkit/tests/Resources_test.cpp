// Bundle images and strings, frames kept under autosave names, and the
// program that opens URLs and files.
#include <CoreFoundation/CoreFoundation.h>
#include <CoreFoundation/TRVCFOwner.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QThread>
#include <QWidget>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "AppKit/BundleResources.h"
#include "AppKit/CFQtString.h"
#include "AppKit/Geometry.h"
#include "AppKit/NSUserDefaults.h"
#include "AppKit/NSWindow.h"
#include "AppKit/NSWorkspace.h"
#include "TestApplication.h"

namespace fs = std::filesystem;

namespace {

// Answers an empty text when the file can't be opened, so the opener test can poll for a record
// that does not exist yet.
std::string ReadFile(const fs::path& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

class ResourcesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    TestApplication();
    // mkdtemp writes the final name over the six X's, so this must be a writable array and not a
    // pointer to a literal.
    char folder[] = "/tmp/trv-appkit-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    root_ = folder;
  }
  void TearDown() override { fs::remove_all(root_); }
  fs::path root_;
};

TEST_F(ResourcesTest, BundleImagesAndStringTables) {
  const fs::path resources = root_ / "Test.bundle/Contents/Resources";
  fs::create_directories(resources / "en.lproj");
  // The streams are temporaries, so each file is flushed and closed at the end of its statement,
  // before the bundle is opened.
  std::ofstream(root_ / "Test.bundle/Contents/Info.plist")
      << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
         "<key>CFBundleIdentifier</key><string>com.example.appkit-resources</string></dict></plist>\n";
  std::ofstream(resources / "en.lproj/Localizable.strings") << "\"kReconnect\" = \"Reconnect\";\n";
  std::ofstream(resources / "en.lproj/Menus.strings") << "\"kQuit\" = \"Quit %@\";\n";
  QImage picture(16, 8, QImage::Format_ARGB32);
  picture.fill(Qt::red);
  ASSERT_TRUE(picture.save(QString::fromStdString((resources / "UnknownDeviceIcon.tiff").string()), "TIFF"))
      << "TIFF plug-in missing (qt6-image-formats-plugins)";
  QImage icon(32, 32, QImage::Format_ARGB32);
  icon.fill(Qt::blue);
  ASSERT_TRUE(icon.save(QString::fromStdString((resources / "Utility.icns").string()), "ICNS"));
  // Only the characters before the NUL are written: the start of a TIFF file with no picture after
  // it, which must give a null image.
  std::ofstream(resources / "Broken.tiff") << "II*\0 not really";

  const std::string path = (root_ / "Test.bundle").string();
  TRVCFOwner<CFURLRef> url(CFURLCreateFromFileSystemRepresentation(nullptr, reinterpret_cast<const UInt8*>(path.data()),
                                                                   static_cast<CFIndex>(path.size()), true));
  TRVCFOwner<CFBundleRef> bundle(CFBundleCreate(nullptr, url));
  ASSERT_TRUE(bundle);

  const struct {
    const char* name;
    QSize size;
  } images[] = {{"UnknownDeviceIcon.tiff", {16, 8}},
                {"UnknownDeviceIcon", {16, 8}},
                {"Utility", {32, 32}},
                {"Broken.tiff", {}},
                {"Missing", {}}};
  for (const auto& i : images) {
    const QImage image = appkit::BundleImage(i.name, bundle);
    // A null QImage has the size 0 by 0 while a default QSize is -1 by -1, so a null image is
    // turned into QSize() to match the {} of the table.
    EXPECT_EQ(image.isNull() ? QSize() : image.size(), i.size) << i.name;
  }
  EXPECT_EQ(appkit::BundleImage("UnknownDeviceIcon", bundle).pixelColor(0, 0), QColor(Qt::red));
  // The language is set before the lookups, as the only tables are those in en.lproj. Without a
  // table name the text comes from Localizable.strings; "Menus" names the other file, and its %@
  // comes back unfilled.
  setenv("LANG", "en_US.UTF-8", 1);
  EXPECT_EQ(appkit::LocalizedString("kReconnect", {}, bundle), "Reconnect");
  EXPECT_EQ(appkit::LocalizedString("kQuit", "Menus", bundle), "Quit %@");
  EXPECT_EQ(appkit::LocalizedString("kMissing", {}, bundle), "kMissing") << "the key when there is no text";
  EXPECT_TRUE(appkit::PathForResource("Utility", "icns", bundle).endsWith("/Resources/Utility.icns"));
}

TEST_F(ResourcesTest, FramesAreKeptUnderTheirAutosaveName) {
  setenv("XDG_CONFIG_HOME", root_.c_str(), 1);
  appkit::NSUserDefaults defaults(CFSTR("com.example.appkit-frames"));
  const appkit::Rect screen = appkit::MainScreenFrame();
  {
    // The inner scope ends the first window's life, which frees the name for the window made after
    // it.
    QWidget window;
    window.show();
    appkit::SetFrame(&window, appkit::MakeRect(100, 50, 300, 200));
    EXPECT_TRUE(appkit::SetFrameAutosaveName(&window, "DeviceWindow", &defaults));
    EXPECT_EQ(appkit::Frame(&window), appkit::MakeRect(100, 50, 300, 200)) << "nothing stored yet";
    QWidget other;
    EXPECT_FALSE(appkit::SetFrameAutosaveName(&other, "DeviceWindow", &defaults)) << "one window per name";
    appkit::SetFrame(&window, appkit::MakeRect(120, 60, 320, 210));
    // Pending events are handled first, so a save made in answer to a move or resize event is in
    // the defaults when they are read.
    QCoreApplication::processEvents();
    TRVCFOwner<CFPropertyListRef> stored(defaults.copyObjectForKey(CFSTR("NSWindow Frame DeviceWindow")));
    ASSERT_TRUE(stored);
    // The stored text is the frame's x, y, width and height, then 0 0 and the screen's size, with
    // a space at the end; an 800 by 600 screen gives "120 60 320 210 0 0 800 600 ".
    EXPECT_EQ(appkit::ToQString(static_cast<CFStringRef>(stored.get())),
              QStringLiteral("120 60 320 210 0 0 %1 %2 ").arg(screen.size.width).arg(screen.size.height));
  }
  EXPECT_TRUE(defaults.synchronize());
  appkit::NSUserDefaults again(CFSTR("com.example.appkit-frames"));
  QWidget window;
  EXPECT_TRUE(appkit::SetFrameAutosaveName(&window, "DeviceWindow", &again)) << "its window is gone";
  window.show();
  appkit::SetFrameUsingName(&window, "DeviceWindow", &again);
  EXPECT_EQ(appkit::Frame(&window), appkit::MakeRect(120, 60, 320, 210));
  // A stored frame of another form leaves the window as it is.
  again.setObject(CFSTR("wide and tall"), CFSTR("NSWindow Frame Broken"));
  EXPECT_FALSE(appkit::SetFrameUsingName(&window, "Broken", &again));
  EXPECT_EQ(appkit::Frame(&window), appkit::MakeRect(120, 60, 320, 210));
}

TEST_F(ResourcesTest, URLsAndFilesGoToTheOpenerProgram) {
  const fs::path record = root_ / "opened.txt";
  const fs::path opener = root_ / "opener.sh";
  // The script appends each argument it gets as a line of its own in brackets, so the record shows
  // both what was passed and how it was split.
  std::ofstream(opener) << "#!/bin/sh\nfor a in \"$@\"; do printf '[%s]\\n' \"$a\"; done >> '" << record.string()
                        << "'\n";
  fs::permissions(opener, fs::perms::owner_all);
  setenv("TRV_URL_OPENER", opener.c_str(), 1);
  std::ofstream(root_ / "report.txt") << "x";

  EXPECT_TRUE(appkit::OpenURL(QUrl("http://192.168.1.20/index.html?page=ink levels")));
  // "-n" has no scheme and would look like an option on a command line; it, the empty URL and the
  // path of a file that does not exist are all refused.
  EXPECT_FALSE(appkit::OpenURL(QUrl("-n")));
  EXPECT_FALSE(appkit::OpenURL(QUrl()));
  EXPECT_FALSE(appkit::OpenFile((root_ / "absent.txt").c_str()));
  EXPECT_TRUE(appkit::OpenFile((root_ / "report.txt").c_str()));
  const std::string expected =
      "[http://192.168.1.20/index.html?page=ink%20levels]\n[" + (root_ / "report.txt").string() + "]\n";
  QElapsedTimer waited;
  waited.start();
  // The wait goes by length, which is the same in either order of the lines, and gives up after
  // five seconds.
  while (ReadFile(record).size() < expected.size() && waited.elapsed() < 5000)
    QThread::msleep(20);
  // The two programs run detached: their lines come in either order.
  const std::string got = ReadFile(record);
  // An equal length with both lines found means that nothing else was recorded, so no refused call
  // has left a line by then.
  EXPECT_EQ(got.size(), expected.size()) << got;
  EXPECT_NE(got.find("[http://192.168.1.20/index.html?page=ink%20levels]\n"), std::string::npos) << got;
  EXPECT_NE(got.find("[" + (root_ / "report.txt").string() + "]\n"), std::string::npos) << got;
  unsetenv("TRV_URL_OPENER");
}

}  // namespace
