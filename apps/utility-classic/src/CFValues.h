// Reading values of property lists by type: a value of another type counts
// as absent.
#ifndef TRV_UTILITYCLASSIC_CFVALUES_H
#define TRV_UTILITYCLASSIC_CFVALUES_H

#include <CoreFoundation/CoreFoundation.h>

#include <optional>
#include <string>

namespace kldclassic::cf {

inline CFTypeRef Value(CFDictionaryRef dictionary, CFStringRef key)
{
    return dictionary && key ? CFDictionaryGetValue(dictionary, key) : nullptr;
}

inline CFDictionaryRef Dictionary(CFTypeRef value)
{
    return value && CFGetTypeID(value) == CFDictionaryGetTypeID() ? static_cast<CFDictionaryRef>(value) : nullptr;
}

inline CFArrayRef Array(CFTypeRef value)
{
    return value && CFGetTypeID(value) == CFArrayGetTypeID() ? static_cast<CFArrayRef>(value) : nullptr;
}

inline std::optional<long long> Integer(CFTypeRef value)
{
    long long number = 0;
    if (value && CFGetTypeID(value) == CFNumberGetTypeID() &&
        CFNumberGetValue(static_cast<CFNumberRef>(value), kCFNumberLongLongType, &number))
        return number;
    return std::nullopt;
}

// The UTF-8 text of a string of at most `maxBytes` bytes.
inline std::optional<std::string> String(CFTypeRef value, CFIndex maxBytes = 1 << 16)
{
    if (!value || CFGetTypeID(value) != CFStringGetTypeID())
        return std::nullopt;
    CFStringRef s = static_cast<CFStringRef>(value);
    const CFIndex size = CFStringGetMaximumSizeForEncoding(CFStringGetLength(s), kCFStringEncodingUTF8) + 1;
    if (size > maxBytes * 4 + 1)
        return std::nullopt;
    std::string buffer(static_cast<std::size_t>(size), '\0');
    if (!CFStringGetCString(s, buffer.data(), size, kCFStringEncodingUTF8))
        return std::nullopt;
    buffer.resize(std::char_traits<char>::length(buffer.c_str()));
    return buffer;
}

}  // namespace kldclassic::cf

#endif
