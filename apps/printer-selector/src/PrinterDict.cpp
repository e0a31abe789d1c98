/*
 * Wraps a CFDictionary describing a printer so that it can be copied, moved and read as C++
 * strings. Each object that holds a dictionary owns one retain on it and releases it when
 * destroyed; a null dictionary is allowed and reads as having no texts. Copies share the same
 * dictionary instead of duplicating its contents.
 */
#include "PrinterSelector/PrinterDict.h"

#include <CoreFoundation/CFString.h>
#include <CoreFoundation/TRVCFOwner.h>

#include <CFStringText.h>

#include <utility>

namespace selector {

PrinterDict::PrinterDict(CFDictionaryRef dictionary) : dict_(dictionary)
{
    // CFRetain and CFRelease must not be given null, hence the tests here and in the destructor.
    if (dict_)
        CFRetain(dict_);
}

std::optional<PrinterDict> PrinterDict::FromTexts(std::initializer_list<std::pair<const char*, std::string>> texts)
{
    TRVCFOwner<CFMutableDictionaryRef> dict(
        CFDictionaryCreateMutable(nullptr, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks));
    if (!dict.get())
        return std::nullopt;
    for (const auto& [key, text] : texts) {
        TRVCFOwner<CFStringRef> cfKey(CFStringCreateWithCString(nullptr, key, kCFStringEncodingUTF8));
        TRVCFOwner<CFStringRef> value(CFStringCreateWithBytes(nullptr, reinterpret_cast<const UInt8*>(text.data()),
                                                              static_cast<CFIndex>(text.size()), kCFStringEncodingUTF8,
                                                              false));
        // One text that is not valid UTF-8 makes the whole call fail, so no dictionary with
        // missing keys is handed out.
        if (!cfKey.get() || !value.get())
            return std::nullopt;
        CFDictionarySetValue(dict.get(), cfKey.get(), value.get());
    }
    // The new object takes its own retain, independent of the local owner.
    return PrinterDict(dict.get());
}

PrinterDict::PrinterDict(const PrinterDict& other) : PrinterDict(other.dict_) {}

PrinterDict& PrinterDict::operator=(const PrinterDict& other)
{
    // The copy retains the new dictionary before the old one is released with copy, which keeps
    // self-assignment harmless.
    PrinterDict copy(other);
    std::swap(dict_, copy.dict_);
    return *this;
}

PrinterDict::PrinterDict(PrinterDict&& other) noexcept : dict_(std::exchange(other.dict_, nullptr)) {}

PrinterDict& PrinterDict::operator=(PrinterDict&& other) noexcept
{
    // The source is left with this object's former dictionary and releases it when it is
    // destroyed.
    std::swap(dict_, other.dict_);
    return *this;
}

PrinterDict::~PrinterDict()
{
    if (dict_)
        CFRelease(dict_);
}

std::optional<std::string> PrinterDict::Text(const char* key) const
{
    if (!dict_)
        return std::nullopt;
    TRVCFOwner<CFStringRef> cfKey(CFStringCreateWithCString(nullptr, key, kCFStringEncodingUTF8));
    const void* value = CFDictionaryGetValue(dict_, cfKey.get());
    // A value of another type, such as a number, is treated like a missing key. The value is
    // borrowed from the dictionary and must not be released here.
    if (!value || CFGetTypeID(value) != CFStringGetTypeID())
        return std::nullopt;
    std::string text;
    if (!cftext::CString(static_cast<CFStringRef>(value), text))
        return std::nullopt;
    return text;
}

}  // namespace selector
