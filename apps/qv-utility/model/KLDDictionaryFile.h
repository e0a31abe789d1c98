// A dictionary the utility reads from a property-list file of its
// resources (at most 1 MiB), with the log lines its readers share.
#ifndef TRV_QVUTILITY_KLDDICTIONARYFILE_H
#define TRV_QVUTILITY_KLDDICTIONARYFILE_H

#include <CoreFoundation/CFBundle.h>
#include <CoreFoundation/CFDictionary.h>

#include <cstdint>
#include <string>

namespace kld::utility {

// What the log lines of one reader say: "<subject>: <missing> (<path>)"
// when the file is absent or unreadable, "<subject>: <path> <notDictionary>"
// when it holds no dictionary.
struct KLDDictionaryFileTexts {
    const char* subject;
    const char* missing;
    const char* notDictionary;
};

inline constexpr std::int64_t kKLDMaxDictionaryFileBytes = 1 << 20;

// The file's dictionary (a new reference), or null with a log line.
CFDictionaryRef KLDCopyDictionaryFile(const std::string& path, const KLDDictionaryFileTexts& texts);

// The path of a resource of the bundle (the main bundle when null), "" when
// it has none.
std::string KLDResourcePath(CFBundleRef bundle, const char* name, const char* type);

}  // namespace kld::utility

#endif
