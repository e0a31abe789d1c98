// The current locale from the environment, and the preferences store.
#include <CoreFoundation/CFLocale.h>
#include <CoreFoundation/CFPreferences.h>

#include <gtest/gtest.h>

#include "CFURLTestSupport.h"

#include <cstdlib>
#include <map>
#include <optional>

using urltest::Owned;
using urltest::Str;
using urltest::Text;

namespace {

// Sets or unsets environment variables for a scope.
class EnvGuard {
 public:
  // Saves the old value only on the first change of a name, so after several calls the destructor
  // still restores what was there before the guard. A null value unsets the variable, which
  // differs from setting it to "".
  void Set(const char* name, const char* value) {
    if (saved_.find(name) == saved_.end()) {
      const char* old = std::getenv(name);
      // The text is copied, since the pointer from getenv may not survive the setenv below.
      saved_[name] = old ? std::optional<std::string>(old) : std::nullopt;
    }
    if (value) {
      setenv(name, value, 1);
    } else {
      unsetenv(name);
    }
  }
  // A name saved without a value did not exist before, so it is unset again and not left empty.
  ~EnvGuard() {
    for (const auto& [name, value] : saved_) {
      if (value) {
        setenv(name.c_str(), value->c_str(), 1);
      } else {
        unsetenv(name.c_str());
      }
    }
  }

 private:
  std::map<std::string, std::optional<std::string>> saved_;
};

// LC_ALL goes before LC_MESSAGES, and that before LANG. An empty variable counts as unset: with
// LC_ALL "" the result is pt_BR from LANG. The encoding and the modifier are cut off, so
// "fr_CA.UTF-8@x" gives fr_CA, and "C" or no setting at all gives en_US_POSIX.
TEST(CFLocale, CurrentLocaleFromTheEnvironment) {
  const struct {
    const char* lcAll;
    const char* lcMessages;
    const char* lang;
    const char* identifier;
    const char* language;
    const char* country;
  } cases[] = {
      {nullptr, nullptr, "de_DE.UTF-8", "de_DE", "de", "DE"},
      {"fr_CA.UTF-8@x", nullptr, "de_DE.UTF-8", "fr_CA", "fr", "CA"},
      {nullptr, "ja_JP.eucJP", "de_DE", "ja_JP", "ja", "JP"},
      {"", nullptr, "pt_BR", "pt_BR", "pt", "BR"},
      {nullptr, nullptr, "C.UTF-8", "en_US_POSIX", "en", "US"},
      {nullptr, nullptr, nullptr, "en_US_POSIX", "en", "US"},
      {nullptr, nullptr, "de", "de", "de", "<null>"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.identifier);
    // A new guard for each row, with all three variables set or unset, keeps the machine's own
    // settings out of the result.
    EnvGuard env;
    env.Set("LC_ALL", c.lcAll);
    env.Set("LC_MESSAGES", c.lcMessages);
    env.Set("LANG", c.lang);
    Owned<CFLocaleRef> locale(CFLocaleCopyCurrent());
    ASSERT_NE(locale.get(), nullptr);
    EXPECT_EQ(Text(CFLocaleGetIdentifier(locale)), c.identifier);
    EXPECT_EQ(Text(static_cast<CFStringRef>(CFLocaleGetValue(locale, kCFLocaleLanguageCode))), c.language);
    EXPECT_EQ(Text(static_cast<CFStringRef>(CFLocaleGetValue(locale, kCFLocaleCountryCode))), c.country);
  }
}

TEST(CFPreferences, ValuesSurviveSynchronizeAndReread) {
  // Declared before env, so it is destroyed after it: the variable is restored before the folder
  // object goes.
  urltest::TempDir dir;
  EnvGuard env;
  // Must come before the preferences calls, which place their files in this folder.
  env.Set("XDG_CONFIG_HOME", dir.path().c_str());
  CFStringRef app = CFSTR("com.example.trv.preferences-test");
  CFPreferencesSetAppValue(CFSTR("Speed"), CFSTR("fast"), app);
  CFPreferencesSetAppValue(CFSTR("Gone"), CFSTR("soon"), app);
  // A null value removes the key, so it must appear neither in the file nor in a later lookup.
  CFPreferencesSetAppValue(CFSTR("Gone"), nullptr, app);
  ASSERT_TRUE(CFPreferencesAppSynchronize(app));

  // The raw file is read to prove what reached the disk, apart from what the store holds in
  // memory.
  std::string file = urltest::ReadText(dir / "com.example.trv.preferences-test.plist");
  EXPECT_NE(file.find("<key>Speed</key>"), std::string::npos);
  EXPECT_EQ(file.find("Gone"), std::string::npos);
  Owned<CFPropertyListRef> value(CFPreferencesCopyAppValue(CFSTR("Speed"), app));
  EXPECT_EQ(Text(static_cast<CFStringRef>(value.get())), "fast");
  EXPECT_EQ(CFPreferencesCopyAppValue(CFSTR("Gone"), app), nullptr);
  // A file written before is read on first use.
  urltest::WriteText(dir / "com.example.trv.preset.plist",
                     "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
                     "<key>Tray</key><string>upper</string></dict></plist>\n");
  // Uses another application name, one the store has not met yet in this test.
  Owned<CFPropertyListRef> preset(CFPreferencesCopyAppValue(CFSTR("Tray"), CFSTR("com.example.trv.preset")));
  EXPECT_EQ(Text(static_cast<CFStringRef>(preset.get())), "upper");
  // A name that is no plain file name is never written.
  EXPECT_FALSE(CFPreferencesAppSynchronize(CFSTR("../escape")));
}

}  // namespace
