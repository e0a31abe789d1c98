// Texts between the model's UTF-8 strings and Core Foundation strings.
#ifndef TRV_QVUTILITY_KLDCFTEXT_H
#define TRV_QVUTILITY_KLDCFTEXT_H

#include <CoreFoundation/CFString.h>
#include <CoreFoundation/TRVCFOwner.h>

#include <CFStringText.h>
#include <string>
#include <string_view>

namespace kld::utility {

// The text as a CF string (owned; null for bytes that are no UTF-8).
inline TRVCFOwner<CFStringRef> KLDCFString(std::string_view text)
{
    return TRVCFOwner<CFStringRef>(CFStringCreateWithBytes(nullptr, reinterpret_cast<const UInt8*>(text.data()),
                                                           static_cast<CFIndex>(text.size()), kCFStringEncodingUTF8,
                                                           false));
}

// A CF string's UTF-8 text ("" for none).
inline std::string KLDUTF8(CFStringRef text)
{
    return cftext::UTF8(text);
}

}  // namespace kld::utility

#endif
