/*
 * Answers the system version as a number whose hexadecimal digits read like the version text:
 * "10.6.8" gives 0x1068. An environment variable wins over the version file, and the result is
 * cached in gVersion, where 0 means not computed. SetSystemVersion writes that variable and
 * computes again, so later calls of GetSystemVersion see the new value.
 */
#include <trvutils/SystemVersion.h>

#include <trvutils/AUrl.h>

#include <CoreFoundation/CFDictionary.h>
#include <CoreFoundation/CFPropertyList.h>

#include <atomic>
#include <cstdlib>
#include <string>

namespace com_trv_cups_disc_printer_util_1_0_0 {

namespace {

constexpr char const kVersionVariable[] = "QV_CURRENT_SYSTEM_VERSION";
constexpr char const kVersionFile[] = "/System/Library/CoreServices/SystemVersion.plist";
constexpr unsigned long long kFallbackVersion = 0x1030;  // a version text of another form
constexpr unsigned long long kDefaultVersion = 0x1068;   // no override and no version file

std::atomic<unsigned long long> gVersion{0};

// The "ProductVersion" text of the version file; false when there is no file.
bool ReadVersionFile(std::string& text)
{
    AUrl url(AQVString(kVersionFile), false, kCFURLPOSIXPathStyle);
    if (!url.Exists())
        return false;
    TRVCFOwner<CFDataRef> data(url.CreateData());
    if (data.get() == nullptr)
        return true;
    TRVCFOwner<CFPropertyListRef> plist(
        CFPropertyListCreateWithData(nullptr, data.get(), kCFPropertyListImmutable, nullptr, nullptr));
    if (plist.get() == nullptr || CFGetTypeID(plist.get()) != CFDictionaryGetTypeID())
        return true;
    // The value is borrowed from the plist, which must stay alive while it is used.
    CFTypeRef value = CFDictionaryGetValue(static_cast<CFDictionaryRef>(plist.get()), CFSTR("ProductVersion"));
    if (value != nullptr && CFGetTypeID(value) == CFStringGetTypeID()) {
        char const* utf8 = AQVString(static_cast<CFStringRef>(value)).GetUTF8String();
        text = utf8 != nullptr ? utf8 : "";
    }
    return true;
}

unsigned long long Compute()
{
    std::string text;
    if (char const* value = std::getenv(kVersionVariable)) {
        text = value;
    } else if (!ReadVersionFile(text)) {
        gVersion = kDefaultVersion;
        return kDefaultVersion;
    }
    std::string digits;
    for (char c : text) {
        if (c != '.')
            digits += c;
    }
    if (digits.size() == 3)
        digits += '0';  // 10.4 -> 1040
    else if (digits.size() == 5)
        digits.replace(3, 2, "9");  // 10.4.11 -> 1049: a two-digit point release counts as 9
    // Base 16 keeps each decimal digit in a nibble of its own, so versions compare in order as
    // plain numbers.
    unsigned long long version = digits.size() == 4 ? std::strtoull(digits.c_str(), nullptr, 16) : kFallbackVersion;
    gVersion = version;  // 0 stays "not computed"
    return version;
}

}  // namespace

unsigned long long GetSystemVersion()
{
    unsigned long long version = gVersion.load();
    return version != 0 ? version : Compute();
}

unsigned long long SetSystemVersion(AQVString const& version)
{
    if (version.IsEmpty())
        return 0;
    char const* utf8 = version.GetUTF8String();
    // The last argument lets the new text replace an earlier one. On failure the cached version
    // stays as it was.
    if (utf8 == nullptr || setenv(kVersionVariable, utf8, 1) != 0)
        return 0;
    return Compute();
}

}  // namespace com_trv_cups_disc_printer_util_1_0_0
