// The job's language becomes the process's one preferred language.
#include <rasterjob/JobLanguage.h>

#include <CoreFoundation/CFArray.h>
#include <CoreFoundation/CFPreferences.h>

#include <gtest/gtest.h>

namespace {

TEST(JobLanguage, IsThePreferredLanguageAlone)
{
    // The second language must replace the first, so a list that grew would fail the count.
    for (char const* language : {"fr_FR", "en"}) {
        SetJobLanguage(trvutils::AQVString(language));
        CFPropertyListRef value = CFPreferencesCopyAppValue(CFSTR("AppleLanguages"), kCFPreferencesCurrentApplication);
        ASSERT_NE(value, nullptr);
        // A preference can be any property list type, so the type is checked before the cast.
        ASSERT_EQ(CFGetTypeID(value), CFArrayGetTypeID());
        // The array is the copy that this test must release; its element is only borrowed, so it
        // is read before the release.
        auto languages = static_cast<CFArrayRef>(value);
        ASSERT_EQ(CFArrayGetCount(languages), 1);
        EXPECT_EQ(trvutils::AQVString(static_cast<CFStringRef>(CFArrayGetValueAtIndex(languages, 0))),
                  trvutils::AQVString(language));
        CFRelease(value);
    }
}

}  // namespace
