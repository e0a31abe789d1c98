// Reading values of property lists by type: a value of another type counts
// as absent.
#ifndef TRV_UTILITYCLASSIC_CFVALUES_H
#define TRV_UTILITYCLASSIC_CFVALUES_H

#include <CoreFoundation/CoreFoundation.h>

#include <optional>
#include <string>

#include "CFStringText.h"

namespace kldclassic::cf {

// Looks up dictionary entries and narrows untyped values to a dictionary, array, integer or
// string. A lookup result can go straight into a converter, since null comes out as absent.
// Returned CF pointers are borrowed: nothing here retains them.
inline CFTypeRef Value(CFDictionaryRef dictionary, CFStringRef key)
{
    return dictionary && key ? CFDictionaryGetValue(dictionary, key) : nullptr;
}

inline CFDictionaryRef Dictionary(CFTypeRef value)
{
    // Null is tested first because CFGetTypeID needs a real object, and the type before the cast
    // because static_cast checks nothing at run time.
    return value && CFGetTypeID(value) == CFDictionaryGetTypeID() ? static_cast<CFDictionaryRef>(value) : nullptr;
}

inline CFArrayRef Array(CFTypeRef value)
{
    return value && CFGetTypeID(value) == CFArrayGetTypeID() ? static_cast<CFArrayRef>(value) : nullptr;
}

inline std::optional<long long> Integer(CFTypeRef value)
{
    long long number = 0;
    // CFNumberGetValue returns false for a lossy conversion, so 3.0 gives 3 but 2.5 gives none; a
    // CFBoolean has its own type ID and gives none too.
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
    std::string text;
    if (CFStringGetMaximumSizeForEncoding(CFStringGetLength(s), kCFStringEncodingUTF8) > maxBytes * 4 ||
        !cftext::CString(s, text))
        return std::nullopt;
    return text;
}

}  // namespace kldclassic::cf

#endif
