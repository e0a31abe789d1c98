// Language names of PPD files ("English", "Chinese_Simplified") and locale
// identifiers ("en", "zh_CN").
#include <ppdgen/IPPDLocalizer.h>

#include <CoreFoundation/CFLocale.h>
#include <CoreFoundation/TRVCFOwner.h>

#include <string>

namespace PPDGeneration {

AQVString LanguageToLocaleIdentifier(AQVString const& language)
{
    // The two Chinese names are matched before the system is asked, and LocaleIdentifierToLanguage
    // has the same two pairs in reverse. A change to one side needs the same change on the other.
    if (language == AQVString("Chinese_Simplified"))
        return AQVString("zh_CN");
    if (language == AQVString("Chinese_Traditional"))
        return AQVString("zh_TW");
    TRVCFOwner<CFStringRef> id(CFLocaleCreateCanonicalLocaleIdentifierFromString(nullptr, language.GetCFString()));
    // No identifier, or an empty one, falls back to English, so the result is not empty here.
    if (id.get() == nullptr || CFStringGetLength(id.get()) == 0)
        return AQVString("en");
    return AQVString(id.get());
}

AQVString LocaleIdentifierToLanguage(AQVString const& identifier)
{
    if (identifier == AQVString("zh_CN"))
        return AQVString("Chinese_Simplified");
    if (identifier == AQVString("zh_TW"))
        return AQVString("Chinese_Traditional");
    // The name is asked for in English whatever the user's language is, so "de" gives "German" and
    // not "Deutsch".
    TRVCFOwner<CFLocaleRef> english(CFLocaleCreate(nullptr, CFSTR("en")));
    TRVCFOwner<CFStringRef> name(english.get() ? CFLocaleCopyDisplayNameForPropertyValue(
                                                     english.get(), kCFLocaleIdentifier, identifier.GetCFString())
                                               : nullptr);
    if (name.get() == nullptr || CFStringGetLength(name.get()) == 0)
        return AQVString("English");
    return AQVString(name.get());
}

// Accepts two lowercase letters, alone or followed by an underscore and two capitals: "en" and
// "zh_CN" have the shape, "EN", "eng" and "zh-CN" do not.
bool IsPPDLanguageCode(AQVString const& code)
{
    char const* text = code.GetUTF8String();
    if (text == nullptr)
        return false;
    std::string const bytes(text);
    auto lower = [](char c) { return c >= 'a' && c <= 'z'; };
    auto upper = [](char c) { return c >= 'A' && c <= 'Z'; };
    bool const language = bytes.size() >= 2 && lower(bytes[0]) && lower(bytes[1]);
    bool const shape =
        bytes.size() == 2 || (bytes.size() == 5 && bytes[2] == '_' && upper(bytes[3]) && upper(bytes[4]));
    // The code must also come back unchanged from the conversion, so one that the system rewrites
    // to another form is refused.
    return language && shape && LanguageToLocaleIdentifier(code) == code;
}

}  // namespace PPDGeneration
