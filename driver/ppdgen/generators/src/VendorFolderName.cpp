#include "VendorFolderName.h"

#include <CoreFoundation/CFString.h>

#include <cstdlib>
#include <cstring>
#include <iostream>

namespace PPDGeneration {

bool IsSafePathComponent(char const* name)
{
    if (name == nullptr || *name == '\0' || std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) {
        return false;
    }
    for (char const* c = name; *c != '\0'; ++c) {
        auto const byte = static_cast<unsigned char>(*c);
        if (byte == '/' || byte < 0x20 || byte == 0x7f) {
            return false;
        }
    }
    return true;
}

trvutils::AQVString VendorFolderName(trvutils::AQVString const& bundleVendor)
{
    char const* name = std::getenv("TRV_VENDOR_NAME");
    if (name == nullptr) {
        return bundleVendor;
    }
    // A folder name must be UTF-8 text as given: bytes that are not (which
    // the string would read as Latin-1) are refused like any unusable name.
    if (IsSafePathComponent(name)) {
        if (CFStringRef const utf8 = CFStringCreateWithCString(nullptr, name, kCFStringEncodingUTF8)) {
            CFRelease(utf8);
            return trvutils::AQVString(name);
        }
    }
    char const* kept = bundleVendor.GetUTF8String();
    std::cerr << "TRV_VENDOR_NAME is not a single folder name and is ignored; the vendor folder stays \""
              << (kept != nullptr ? kept : "") << "\"" << std::endl;
    return bundleVendor;
}

}  // namespace PPDGeneration
