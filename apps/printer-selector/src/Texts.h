// Private: text helpers the sources share.
#ifndef PRINTERSELECTOR_TEXTS_H
#define PRINTERSELECTOR_TEXTS_H

#include <CoreFoundation/CFString.h>
#include <CoreFoundation/TRVCFOwner.h>

#include <algorithm>
#include <cctype>
#include <string>

namespace selector {

// A CF string of UTF-8 text; null when the text is not UTF-8.
inline TRVCFOwner<CFStringRef> CFText(const std::string& text)
{
    return TRVCFOwner<CFStringRef>(CFStringCreateWithBytes(nullptr, reinterpret_cast<const UInt8*>(text.data()),
                                                           static_cast<CFIndex>(text.size()), kCFStringEncodingUTF8,
                                                           false));
}

// ASCII letters in lower case.
inline std::string Lower(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

}  // namespace selector

#endif
