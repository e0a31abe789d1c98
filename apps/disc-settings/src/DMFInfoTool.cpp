/*
 * Asks an external program for a printer's stored inner and outer diameters and turns its
 * property-list answer into two numbers. The query first checks the program's path, then builds an
 * object name from the device URI, runs the program within the given limits and parses what it
 * printed. A step that fails ends the query with no value, so the caller gets both diameters or
 * none. Nothing is kept between calls.
 */
#include "DMFInfoTool.h"

#include <CoreFoundation/CFDictionary.h>
#include <CoreFoundation/CFNumber.h>
#include <CoreFoundation/CFPropertyList.h>
#include <CoreFoundation/CFPropertyListFile.h>
#include <CoreFoundation/CFString.h>
#include <CoreFoundation/TRVCFOwner.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdlib>
#include <vector>

#include <posix/ChildProgram.h>

#include "DiscSettings/DiscConstants.h"

namespace discsettings {

namespace {

// An empty result stands for a path that cannot be resolved, for example one that does not exist;
// callers test for it.
std::string RealPath(const std::string& path)
{
    char resolved[PATH_MAX];
    return realpath(path.c_str(), resolved) ? std::string(resolved) : std::string();
}

// Runs the tool; its whole output, none past the limits or when it does
// not end in time (it and whatever it started are ended then).
std::optional<std::string> RunTool(const std::string& path, const std::vector<std::string>& arguments,
                                   const DMFToolLimits& limits)
{
    posix::ChildOutcome outcome = posix::RunChildProgram({path, arguments, limits.timeout, limits.outputCap});
    // Output collected before a time-out or cap may be cut off, so it is dropped rather than
    // parsed.
    if (!outcome.ended)
        return std::nullopt;
    return std::move(outcome.output);
}

QVariant NumberOf(CFTypeRef value)
{
    // The null test must come first: a missing dictionary key arrives here as null, and
    // CFGetTypeID needs a real object.
    if (!value || CFGetTypeID(value) != CFNumberGetTypeID())
        return {};
    auto number = static_cast<CFNumberRef>(value);
    if (CFNumberIsFloatType(number)) {
        double real = 0;
        CFNumberGetValue(number, kCFNumberDoubleType, &real);
        return QVariant(real);
    }
    long long integer = 0;
    CFNumberGetValue(number, kCFNumberLongLongType, &integer);
    // An integer beyond int's range is handed on as a double, so 3000000000 keeps its value
    // instead of being changed by the cast.
    if (integer < INT_MIN || integer > INT_MAX)
        return QVariant(static_cast<double>(integer));
    return QVariant(static_cast<int>(integer));
}

}  // namespace

bool IsTrustedTool(const std::string& path, const DMFToolLimits& limits)
{
    if (path.empty() || path.front() != '/')
        return false;
    const std::string folder = RealPath(limits.installFolder);
    const std::string tool = RealPath(path);
    // Both paths are resolved, so a link inside the folder that leads elsewhere fails. The added
    // slash keeps a sibling out: with folder "/opt/a", "/opt/ab/tool" does not match.
    if (folder.empty() || tool.empty() || tool.compare(0, folder.size() + 1, folder + "/") != 0)
        return false;
    struct stat info {};
    if (stat(tool.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return false;
    // Mode 0755 passes, while 0775 fails on the group's write bit.
    return info.st_uid == 0 && (info.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

std::optional<DMFDiameters> QueryDMFDiameters(const std::string& toolPath, const std::string& deviceURI,
                                              const DMFToolLimits& limits)
{
    if (toolPath.empty() || deviceURI.empty() || !IsTrustedTool(toolPath, limits))
        return std::nullopt;
    std::string key = deviceURI;
    std::replace(key.begin(), key.end(), '/', '.');
    std::transform(key.begin(), key.end(), key.begin(), [](unsigned char c) { return std::tolower(c); });
    const std::string object = std::string(kDMFDataBaseName) + "/" + key + "_DIAMETERS";
    const auto output = RunTool(RealPath(toolPath), {"-system", "query", "-object", object}, limits);
    if (!output || output->empty())
        return std::nullopt;

    TRVCFOwner<CFDictionaryRef> dictionary(CFPropertyListCreateDictionaryWithBytes(
        reinterpret_cast<const UInt8*>(output->data()), static_cast<CFIndex>(output->size()), nullptr));
    if (!dictionary)
        return std::nullopt;
    TRVCFOwner<CFStringRef> innerKey(
        CFStringCreateWithCString(nullptr, kDMFStorageInnerDiameterKey, kCFStringEncodingUTF8));
    TRVCFOwner<CFStringRef> outerKey(
        CFStringCreateWithCString(nullptr, kDMFStorageOuterDiameterKey, kCFStringEncodingUTF8));
    // The dictionary still owns the values looked up here; NumberOf copies the numbers out, so the
    // result outlives it.
    DMFDiameters diameters{NumberOf(CFDictionaryGetValue(dictionary, innerKey)),
                           NumberOf(CFDictionaryGetValue(dictionary, outerKey))};
    if (!diameters.inner.isValid() || !diameters.outer.isValid())
        return std::nullopt;
    return diameters;
}

}  // namespace discsettings
