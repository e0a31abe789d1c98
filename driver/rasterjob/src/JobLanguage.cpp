/*
 * Sets one language as the application's CoreFoundation preference, then takes the message locale
 * from the environment.
 */
#include <rasterjob/JobLanguage.h>

#include <CoreFoundation/CFArray.h>
#include <CoreFoundation/CFPreferences.h>

#include <clocale>

void SetJobLanguage(trvutils::AQVString const& language)
{
    CFStringRef one = language.GetCFString();
    if (one != nullptr) {
        CFArrayRef languages = CFArrayCreate(nullptr, reinterpret_cast<void const**>(&one), 1, &kCFTypeArrayCallBacks);
        if (languages != nullptr) {
            CFPreferencesSetAppValue(CFSTR("AppleLanguages"), languages, kCFPreferencesCurrentApplication);
            // The array was created here, so this reference is ours to release.
            CFRelease(languages);
        }
    }
    // Runs even without a language string.
    std::setlocale(LC_MESSAGES, "");
}
