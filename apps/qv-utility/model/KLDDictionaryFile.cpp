#include "KLDDictionaryFile.h"

#include <CoreFoundation/CFData.h>
#include <CoreFoundation/CFPropertyList.h>
#include <CoreFoundation/CFURL.h>
#include <KLDCommonLib/KLDFunctions.h>
#include <limits.h>

#include <CFOwner.h>
#include <fstream>
#include <vector>

namespace kld::utility {

CFDictionaryRef KLDCopyDictionaryFile(const std::string& path, const KLDDictionaryFileTexts& texts)
{
    std::ifstream file;
    if (!path.empty())
        file.open(path, std::ios::binary);
    if (!file) {
        KLDLog("%s: %s (%s)", texts.subject, texts.missing, path.c_str());
        return nullptr;
    }
    // One byte more than the most: a larger file is not read at all.
    std::vector<char> bytes(static_cast<std::size_t>(kKLDMaxDictionaryFileBytes) + 1);
    file.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (file.bad()) {
        KLDLog("%s: %s (%s)", texts.subject, texts.missing, path.c_str());
        return nullptr;
    }
    const auto count = static_cast<std::size_t>(file.gcount());
    if (count > static_cast<std::size_t>(kKLDMaxDictionaryFileBytes)) {
        KLDLog("%s: %s is larger than %lld bytes; not read", texts.subject, path.c_str(),
               static_cast<long long>(kKLDMaxDictionaryFileBytes));
        return nullptr;
    }
    __CFOwner<CFDataRef> data(
        CFDataCreate(nullptr, reinterpret_cast<const UInt8*>(bytes.data()), static_cast<CFIndex>(count)));
    __CFOwner<CFPropertyListRef> list(
        data ? CFPropertyListCreateWithData(nullptr, data, kCFPropertyListImmutable, nullptr, nullptr) : nullptr);
    if (!list || CFGetTypeID(list) != CFDictionaryGetTypeID()) {
        KLDLog("%s: %s %s", texts.subject, path.c_str(), texts.notDictionary);
        return nullptr;
    }
    return static_cast<CFDictionaryRef>(list.release());
}

std::string KLDResourcePath(CFBundleRef bundle, const char* name, const char* type)
{
    CFBundleRef chosen = bundle ? bundle : CFBundleGetMainBundle();
    if (!chosen || !name || !*name)
        return {};
    const __CFOwner<CFStringRef> cfName(CFStringCreateWithCString(nullptr, name, kCFStringEncodingUTF8));
    const __CFOwner<CFStringRef> cfType(type && *type ? CFStringCreateWithCString(nullptr, type, kCFStringEncodingUTF8)
                                                      : nullptr);
    const __CFOwner<CFURLRef> url(CFBundleCopyResourceURL(chosen, cfName, cfType, nullptr));
    char path[PATH_MAX];
    if (!url || !CFURLGetFileSystemRepresentation(url, true, reinterpret_cast<UInt8*>(path), sizeof path))
        return {};
    return path;
}

}  // namespace kld::utility
