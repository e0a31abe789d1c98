/*
 * Checks launching an application bundle and finding the running program by its four-character
 * signature. The bundle's program is a copy of this test executable, which an environment variable
 * turns into a process that only waits. The variable is therefore set just around the launch, and
 * the serial number that comes back is used as a process ID to stop and reap the copy.
 */
#include <Tolvast/SystemUtilities.h>

#include <gtest/gtest.h>
#include <testsupport/TempFolder.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <filesystem>

using namespace tolvast;

namespace {

// A copy of this program launched as an application waits to be stopped.
const int kRunAsLaunchedApplication = [] {
  // This runs during static initialisation, before main; otherwise the copy would run the tests
  // itself and launch further copies.
  if (std::getenv("TOLVAST_TEST_LAUNCHED") != nullptr)
    for (;;)
      ::pause();
  return 0;
}();

constexpr std::uint32_t Code(const char (&c)[5]) {
  // The first character lands in the highest byte: "DsCu" gives 0x44734375.
  return std::uint32_t(std::uint8_t(c[0])) << 24 | std::uint32_t(std::uint8_t(c[1])) << 16 |
         std::uint32_t(std::uint8_t(c[2])) << 8 | std::uint8_t(c[3]);
}

// Disc.app whose program is a copy of this test program.
std::string MakeBundle(const testsupport::TempFolder& dir, const char* executable) {
  std::string bundle = dir / "Disc.app";
  testsupport::WriteFile(bundle + "/Contents/Info.plist",
                         std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?><plist version=\"1.0\"><dict>"
                                     "<key>CFBundleExecutable</key><string>") +
                             executable + "</string><key>CFBundleSignature</key><string>DsCu</string></dict></plist>");
  std::filesystem::create_directories(bundle + "/Contents/MacOS");
  // The copy is named Disc whatever the property list says, so a test can put another name there.
  std::filesystem::copy_file("/proc/self/exe", bundle + "/Contents/MacOS/Disc");
  ::chmod((bundle + "/Contents/MacOS/Disc").c_str(), 0755);
  return bundle;
}

TEST(SystemUtilities, LaunchedApplicationIsFoundBySignature) {
  EXPECT_TRUE(RunningInOSX());
  // Starts non-zero so that the zeros below show a failed search clearing it.
  ProcessSerialNumber psn{7, 7};
  EXPECT_FALSE(ApplicationIsRunning(Code("DsCu"), &psn));
  EXPECT_EQ(psn.highLongOfPSN, 0u);
  EXPECT_EQ(psn.lowLongOfPSN, 0u);

  testsupport::TempFolder dir;
  std::string bundle = MakeBundle(dir, "Disc");
  ::setenv("TOLVAST_TEST_LAUNCHED", "1", 1);
  ProcessSerialNumber launched = LaunchApp(bundle, 0);
  ::unsetenv("TOLVAST_TEST_LAUNCHED");
  ASSERT_GT(launched.lowLongOfPSN, 0u);
  auto pid = static_cast<pid_t>(launched.lowLongOfPSN);
  EXPECT_TRUE(ApplicationIsRunning(Code("DsCu"), &psn));
  EXPECT_EQ(psn.lowLongOfPSN, launched.lowLongOfPSN);
  EXPECT_TRUE(ApplicationIsRunning(Code("DsCu"), nullptr));
  EXPECT_FALSE(ApplicationIsRunning(Code("DsCv"), &psn));
  EXPECT_EQ(psn.lowLongOfPSN, 0u);
  ::kill(pid, SIGTERM);
  int status = 0;
  // Reaping comes before the last search, because an ended child keeps its process entry until it
  // is waited for.
  EXPECT_EQ(::waitpid(pid, &status, 0), pid);
  EXPECT_FALSE(ApplicationIsRunning(Code("DsCu"), &psn));
}

TEST(SystemUtilities, LaunchRefusesWhatIsNoProgram) {
  testsupport::TempFolder dir;
  // The program name stays inside the bundle's MacOS folder.
  std::string bundle = MakeBundle(dir, "../MacOS/Disc");
  // The path does lead to the runnable copy, so only the form of the name can cause the refusal.
  EXPECT_EQ(LaunchApp(bundle, 0).lowLongOfPSN, 0u);
  EXPECT_EQ(LaunchApp(dir / "missing.app", 0).lowLongOfPSN, 0u);
  testsupport::WriteFile(dir / "plain", "not a program");
  EXPECT_EQ(LaunchApp(dir / "plain", 0).lowLongOfPSN, 0u);
}

}  // namespace
