// Strings behave the same whatever the process locale: formatting and
// number reading keep '.' as the decimal point, case mapping is not
// Turkish in a Turkish locale.
#include <CoreFoundation/CoreFoundation.h>

#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/wait.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cwctype>
#include <filesystem>
#include <string>
#include <vector>

#include "CFStringTestSupport.h"

extern char** environ;

namespace {

// Compiles the locales the tests need into a private folder (LOCPATH), so
// the tests do not depend on which locales the machine has generated.
class CFStringForeignLocale : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    char pattern[] = "/tmp/cfstring-locales-XXXXXX";
    if (mkdtemp(pattern) == nullptr) return;
    folder_ = pattern;
    // Both at once: each takes a few seconds.
    std::vector<pid_t> running;
    for (const char* name : {"de_DE", "tr_TR"}) {
      std::string output = folder_ + "/" + name + ".UTF-8";
      const char* argv[] = {"localedef", "-i", name, "-f", "UTF-8", output.c_str(), nullptr};
      pid_t pid = 0;
      if (posix_spawnp(&pid, "localedef", nullptr, nullptr, const_cast<char* const*>(argv), environ) == 0)
        running.push_back(pid);
    }
    for (pid_t pid : running) {
      int status = 0;
      waitpid(pid, &status, 0);  // warnings give a non-zero status; whether the locale loads decides
    }
    setenv("LOCPATH", folder_.c_str(), 1);
  }

  static void TearDownTestSuite() {
    unsetenv("LOCPATH");
    if (!folder_.empty()) {
      std::error_code ignored;
      std::filesystem::remove_all(folder_, ignored);
    }
  }

  // Switches the process to the locale; false when it cannot be had here.
  bool Use(const char* name) { return std::setlocale(LC_ALL, name) != nullptr; }

  void TearDown() override { std::setlocale(LC_ALL, "C"); }

  static std::string folder_;
};

std::string CFStringForeignLocale::folder_;

std::string ProcessPrintf(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", value);
  return text;
}

TEST_F(CFStringForeignLocale, DecimalPointStaysAFullStop) {
  if (!Use("de_DE.UTF-8") || ProcessPrintf(2.5) != "2,5") GTEST_SKIP() << "no German locale could be made here";
  double half = 2.5;
  CFOwned<CFNumberRef> number(CFNumberCreate(nullptr, kCFNumberDoubleType, &half));
  OwnedString formatted(
      CFStringCreateWithFormat(nullptr, nullptr, CFSTR("%.1f|%g|%e|%@"), 2.5, 0.25, 1500.0, number.get()));
  EXPECT_EQ(Text(formatted), "2.5|0.25|1.500000e+03|2.5");
  OwnedString text = Str("2.75 m");
  EXPECT_DOUBLE_EQ(CFStringGetDoubleValue(text), 2.75);
  // The process keeps its own locale afterwards.
  EXPECT_EQ(ProcessPrintf(2.5), "2,5");
}

TEST_F(CFStringForeignLocale, CaseMappingIsNotTurkish) {
  if (!Use("tr_TR.UTF-8") || std::towupper(L'i') != 0x130) GTEST_SKIP() << "no Turkish locale could be made here";
  OwnedMutableString upper = MutableStr("istanbul");
  CFStringUppercase(upper, nullptr);
  EXPECT_EQ(Text(upper), "ISTANBUL");
  OwnedMutableString lower = MutableStr("ISTANBUL");
  CFStringLowercase(lower, nullptr);
  EXPECT_EQ(Text(lower), "istanbul");
  OwnedString i = Str("i"), capital_i = Str("I");
  EXPECT_EQ(CFStringCompare(i, capital_i, kCFCompareCaseInsensitive), kCFCompareEqualTo);
}

}  // namespace
