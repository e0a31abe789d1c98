// Printer and queue dictionaries of text values, as the discovery reports
// and the scheduler's queue list give them, for the list and window tests.
#ifndef PRINTERSELECTOR_TESTS_TEXTDICTIONARIES_H
#define PRINTERSELECTOR_TESTS_TEXTDICTIONARIES_H

#include <PrinterSelector/PrinterDict.h>

#include <CoreFoundation/CFArray.h>
#include <CoreFoundation/CFDictionary.h>
#include <CoreFoundation/CFString.h>
#include <CoreFoundation/TRVCFOwner.h>

#include <map>
#include <string>
#include <vector>

namespace selector::test {

using Texts = std::map<std::string, std::string>;

inline TRVCFOwner<CFDictionaryRef> Dict(const Texts& texts)
{
    TRVCFOwner<CFMutableDictionaryRef> dict(
        CFDictionaryCreateMutable(nullptr, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks));
    for (const auto& [key, value] : texts) {
        TRVCFOwner<CFStringRef> k(CFStringCreateWithCString(nullptr, key.c_str(), kCFStringEncodingUTF8));
        TRVCFOwner<CFStringRef> v(CFStringCreateWithCString(nullptr, value.c_str(), kCFStringEncodingUTF8));
        CFDictionarySetValue(dict.get(), k.get(), v.get());
    }
    return TRVCFOwner<CFDictionaryRef>(dict.release());
}

// A queue list: one dictionary a queue.
inline TRVCFOwner<CFArrayRef> Queues(const std::vector<Texts>& queues)
{
    TRVCFOwner<CFMutableArrayRef> array(CFArrayCreateMutable(nullptr, 0, &kCFTypeArrayCallBacks));
    for (const Texts& q : queues)
        CFArrayAppendValue(array.get(), Dict(q).get());
    return TRVCFOwner<CFArrayRef>(array.release());
}

inline PrinterDict Printer(const Texts& texts)
{
    return PrinterDict(Dict(texts).get());
}

}  // namespace selector::test

#endif
