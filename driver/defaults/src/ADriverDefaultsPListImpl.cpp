/*
 * Keeps one queue's driver defaults in memory and mirrors them in a small property-list file in
 * the local caches folder. Open derives the file's path and loads the string pairs found there;
 * GetValue and SetValue then work on the loaded pairs alone, and Commit writes the whole set back.
 * Nothing reaches the disk unless Open has set path_, because Commit refuses an empty path.
 */
#include <defaults/ADriverDefaultsPListImpl.h>

#include <frontend/ACUPSEnvironment.h>
#include <trvutils/ABundle.h>
#include <trvutils/AUrl.h>
#include <trvutils/FilePathUtil.h>
#include <trvutils/UTF8Text.h>

#include <defaults/FileContents.h>

#include <CoreFoundation/CoreFoundation.h>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using trvutils::AQVString;

namespace {

// Defaults are a handful of short values; a larger file is not ours.
constexpr off_t kMaximumFileSize = 1 << 20;

std::string Text(CFStringRef text)
{
    return text != nullptr ? UTF8Text(AQVString(text)) : "";
}

}  // namespace

// Pairs set without an explicit Commit still reach the file here; the result is dropped, as a
// destructor has nobody to tell.
ADriverDefaultsPListImpl::~ADriverDefaultsPListImpl()
{
    Commit();
}

bool ADriverDefaultsPListImpl::Open(int /*mode*/)
{
    // Cleared before the first check, so that an Open that fails leaves path_ empty and the
    // destructor's Commit writes nothing.
    defaults_.clear();
    path_.clear();
    std::string const folder = UTF8Text(trvutils::FilePathUtil::GetLocalCachesFolderURL().GetSystemPath(0));
    struct stat info {};
    if (folder.empty() || ::stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
        return false;
    ACUPSEnvironment const& environment = ACUPSEnvironment::Instance();
    trvutils::AUrl const executable(environment.GetProcessPath(), false, 0);
    std::string const identifier =
        UTF8Text(trvutils::ABundle(executable.GetBundlePathFromExecutable()).GetIdentifier());
    std::string const queue = UTF8Text(environment.GetQueueName());
    // The queue name becomes part of a file name: one component only.
    if (identifier.empty() || queue.empty() || queue.find('/') != std::string::npos || queue == "." || queue == "..")
        return false;
    // For the identifier "a.b" and the queue "office" the file is named "a.b.office.defaults", so
    // each queue has its own.
    path_ = folder + "/" + identifier + "." + queue + ".defaults";

    std::vector<UInt8> bytes;
    // A missing or empty file means a store without defaults, not a failure; the next Commit
    // creates it.
    if (!ReadFileContents(path_, kMaximumFileSize, bytes) || bytes.empty())
        return true;
    CFDataRef data = CFDataCreate(nullptr, bytes.data(), static_cast<CFIndex>(bytes.size()));
    CFPropertyListRef list =
        data != nullptr ? CFPropertyListCreateWithData(nullptr, data, 0, nullptr, nullptr) : nullptr;
    if (list != nullptr && CFGetTypeID(list) == CFDictionaryGetTypeID()) {
        auto dictionary = static_cast<CFDictionaryRef>(list);
        CFIndex const count = CFDictionaryGetCount(dictionary);
        std::vector<void const*> keys(static_cast<std::size_t>(count));
        std::vector<void const*> values(static_cast<std::size_t>(count));
        CFDictionaryGetKeysAndValues(dictionary, keys.data(), values.data());
        for (CFIndex i = 0; i < count; ++i) {
            auto key = static_cast<CFTypeRef>(keys[static_cast<std::size_t>(i)]);
            auto value = static_cast<CFTypeRef>(values[static_cast<std::size_t>(i)]);
            // Pairs that are not strings on both sides are skipped, and so are absent from the
            // file after the next Commit.
            if (CFGetTypeID(key) == CFStringGetTypeID() && CFGetTypeID(value) == CFStringGetTypeID())
                defaults_[Text(static_cast<CFStringRef>(key))] = Text(static_cast<CFStringRef>(value));
        }
    }
    // The keys and values fetched above are borrowed from the list, so it is released only once
    // their text has been copied.
    if (list != nullptr)
        CFRelease(list);
    if (data != nullptr)
        CFRelease(data);
    return true;
}

bool ADriverDefaultsPListImpl::GetValue(AQVString const& key, AQVString& value)
{
    value = AQVString();
    auto const found = defaults_.find(UTF8Text(key));
    // A stored empty text reads as absent, and the caller's value is then empty too.
    if (found == defaults_.end() || found->second.empty())
        return false;
    value = AQVString(found->second.c_str());
    return true;
}

bool ADriverDefaultsPListImpl::SetValue(AQVString const& key, AQVString const& value)
{
    defaults_[UTF8Text(key)] = UTF8Text(value);
    return true;
}

bool ADriverDefaultsPListImpl::Commit()
{
    if (path_.empty())
        return false;
    CFMutableDictionaryRef dictionary =
        CFDictionaryCreateMutable(nullptr, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks);
    if (dictionary == nullptr)
        return false;
    for (auto const& [key, value] : defaults_) {
        AQVString const k(key.c_str());
        AQVString const v(value.c_str());
        // The dictionary's callbacks retain both strings, so they outlast k and v, which end with
        // this pass.
        CFDictionarySetValue(dictionary, k.GetCFString(), v.GetCFString());
    }
    CFDataRef data = CFPropertyListCreateData(nullptr, dictionary, kCFPropertyListXMLFormat_v1_0, 0, nullptr);
    CFRelease(dictionary);
    if (data == nullptr)
        return false;
    bool const written = ReplaceFileContents(path_, data, 0600);
    CFRelease(data);
    return written;
}
