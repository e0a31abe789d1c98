// A dictionary written as the body of an XML property list's top <dict>,
// as the tests give model configurations and actions maps.
#ifndef TRV_UTILITYCLASSIC_TESTS_PLISTDICTIONARY_H
#define TRV_UTILITYCLASSIC_TESTS_PLISTDICTIONARY_H

#include <CoreFoundation/CoreFoundation.h>
#include <CoreFoundation/TRVCFOwner.h>

#include <string>

namespace kldclassic::test {

// The dictionary (the caller's to release), or null when the text is not a
// property list.
inline CFDictionaryRef PlistDictionary(const std::string& body)
{
    const std::string text =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><plist version=\"1.0\"><dict>" + body + "</dict></plist>";
    TRVCFOwner<CFDataRef> data(
        CFDataCreate(nullptr, reinterpret_cast<const UInt8*>(text.data()), static_cast<CFIndex>(text.size())));
    return static_cast<CFDictionaryRef>(
        CFPropertyListCreateWithData(nullptr, data, kCFPropertyListImmutable, nullptr, nullptr));
}

}  // namespace kldclassic::test

#endif
