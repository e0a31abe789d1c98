#include "VendorFolderName.h"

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
    if (IsSafePathComponent(name)) {
        try {
            return trvutils::AQVString(name);
        } catch (...) {
            // Not UTF-8 text: refused below like any other unusable name.
        }
    }
    char const* kept = bundleVendor.GetUTF8String();
    std::cerr << "TRV_VENDOR_NAME is not a single folder name and is ignored; the vendor folder stays \""
              << (kept != nullptr ? kept : "") << "\"" << std::endl;
    return bundleVendor;
}

}  // namespace PPDGeneration
