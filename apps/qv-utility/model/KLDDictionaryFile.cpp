/*
 * Reads size-limited property-list dictionaries and finds resource files in a bundle, the two
 * steps a reader of a bundled dictionary needs in turn. Failures come back as null or an empty
 * path, and only the dictionary reader logs them, in the words its caller supplies.
 */
#include "KLDDictionaryFile.h"

#include <CoreFoundation/CFPropertyList.h>
#include <CoreFoundation/CFPropertyListFile.h>
#include <CoreFoundation/CFURL.h>
#include <CoreFoundation/TRVCFOwner.h>
#include <KLDCommonLib/KLDFunctions.h>
#include <limits.h>

#include <CFStringText.h>

namespace kld::utility {

CFDictionaryRef KLDCopyDictionaryFile(const std::string& path, const KLDDictionaryFileTexts& texts)
{
    CFErrorRef rawError = nullptr;
    CFDictionaryRef dictionary = CFPropertyListCreateDictionaryWithFile(
        path.c_str(), static_cast<CFIndex>(kKLDMaxDictionaryFileBytes), &rawError);
    // The error comes with a reference of its own; the owner releases it on every return.
    const TRVCFOwner<CFErrorRef> error(rawError);
    if (dictionary)
        return dictionary;
    // A read-stream error means the file could not be read, so its description is logged. Other
    // failures, and a null result without an error, take the branch that names the path and says
    // it holds no dictionary.
    if (error && CFErrorGetCode(error) == kCFPropertyListReadStreamError) {
        const TRVCFOwner<CFStringRef> reason(CFErrorCopyDescription(error));
        std::string text;
        cftext::UTF8(reason, text);
        KLDLog("%s: %s (%s)", texts.subject, texts.missing, text.c_str());
    } else {
        KLDLog("%s: %s %s", texts.subject, path.c_str(), texts.notDictionary);
    }
    return nullptr;
}

std::string KLDResourcePath(CFBundleRef bundle, const char* name, const char* type)
{
    CFBundleRef chosen = bundle ? bundle : CFBundleGetMainBundle();
    if (!chosen || !name || !*name)
        return {};
    const TRVCFOwner<CFStringRef> cfName(CFStringCreateWithCString(nullptr, name, kCFStringEncodingUTF8));
    // A null or empty type becomes a null CF string, so the resource is looked up by its name
    // alone.
    const TRVCFOwner<CFStringRef> cfType(type && *type ? CFStringCreateWithCString(nullptr, type, kCFStringEncodingUTF8)
                                                       : nullptr);
    const TRVCFOwner<CFURLRef> url(CFBundleCopyResourceURL(chosen, cfName, cfType, nullptr));
    char path[PATH_MAX];
    // Passing true resolves a relative URL against its base, giving an absolute path. The call
    // fails when the path does not fit the buffer, and that counts as no resource.
    if (!url || !CFURLGetFileSystemRepresentation(url, true, reinterpret_cast<UInt8*>(path), sizeof path))
        return {};
    return path;
}

}  // namespace kld::utility
