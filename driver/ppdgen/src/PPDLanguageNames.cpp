// Language names of PPD files ("English", "Chinese_Simplified") and locale
// identifiers ("en", "zh_CN").
#include <ppdgen/IPPDLocalizer.h>

#include <trvutils/ACFRef.h>

#include <CoreFoundation/CFLocale.h>

namespace PPDGeneration {

AQVString LanguageToLocaleIdentifier(AQVString const& language)
{
    if (language == AQVString("Chinese_Simplified"))
        return AQVString("zh_CN");
    if (language == AQVString("Chinese_Traditional"))
        return AQVString("zh_TW");
    ACFRef<CFStringRef> id(CFLocaleCreateCanonicalLocaleIdentifierFromString(nullptr, language.GetCFString()));
    if (id.Get() == nullptr || CFStringGetLength(id.Get()) == 0)
        return AQVString("en");
    return AQVString(id.Get());
}

AQVString LocaleIdentifierToLanguage(AQVString const& identifier)
{
    if (identifier == AQVString("zh_CN"))
        return AQVString("Chinese_Simplified");
    if (identifier == AQVString("zh_TW"))
        return AQVString("Chinese_Traditional");
    ACFRef<CFLocaleRef> english(CFLocaleCreate(nullptr, CFSTR("en")));
    ACFRef<CFStringRef> name(english.Get() ? CFLocaleCopyDisplayNameForPropertyValue(
                                                 english.Get(), kCFLocaleIdentifier, identifier.GetCFString())
                                           : nullptr);
    if (name.Get() == nullptr || CFStringGetLength(name.Get()) == 0)
        return AQVString("English");
    return AQVString(name.Get());
}

}  // namespace PPDGeneration
