#include <repository/AStringTable.h>

#include "LanguageCodes.h"

#include <CoreFoundation/CFPropertyList.h>

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

namespace classic {

namespace {

// A strings file of a driver is a few hundred kilobytes at most.
constexpr off_t kMaxStringsFileSize = 8 << 20;

char const kFolderSuffix[] = ".lproj";

// The whole regular file, or nothing when it cannot be read or is too large.
// The bytes stay in `buffer`, which the caller reuses from file to file; the
// answer borrows them, and nothing parsed from it keeps a pointer into them.
TRVCFOwner<CFDataRef> ReadFile(std::string const& path, std::vector<UInt8>& buffer)
{
    int const descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0)
        return {};
    TRVCFOwner<CFDataRef> result;
    struct stat info;
    if (::fstat(descriptor, &info) == 0 && S_ISREG(info.st_mode) && info.st_size <= kMaxStringsFileSize) {
        auto const size = static_cast<std::size_t>(info.st_size);
        if (buffer.size() < size)
            buffer.resize(size);
        std::size_t done = 0;
        while (done < size) {
            ssize_t const got = ::read(descriptor, buffer.data() + done, size - done);
            if (got < 0 && errno == EINTR)
                continue;
            if (got <= 0)
                break;
            done += static_cast<std::size_t>(got);
        }
        if (done == size)
            result.reset(
                CFDataCreateWithBytesNoCopy(nullptr, buffer.data(), static_cast<CFIndex>(size), kCFAllocatorNull));
    }
    ::close(descriptor);
    return result;
}

// The tables are only read, so the parsed dictionary is kept as it comes:
// asking for an immutable one would copy every entry once more.
TRVCFOwner<CFPropertyListRef> Parse(CFDataRef data)
{
    return TRVCFOwner<CFPropertyListRef>(
        CFPropertyListCreateFromXMLData(nullptr, data, kCFPropertyListMutableContainers, nullptr));
}

bool IsStringDictionary(CFPropertyListRef list)
{
    if (list == nullptr || CFGetTypeID(list) != CFDictionaryGetTypeID())
        return false;
    auto const dictionary = static_cast<CFDictionaryRef>(list);
    CFIndex const count = CFDictionaryGetCount(dictionary);
    std::vector<void const*> keys(static_cast<std::size_t>(count)), values(static_cast<std::size_t>(count));
    CFDictionaryGetKeysAndValues(dictionary, keys.data(), values.data());
    for (CFIndex i = 0; i < count; ++i)
        if (CFGetTypeID(keys[static_cast<std::size_t>(i)]) != CFStringGetTypeID() ||
            CFGetTypeID(values[static_cast<std::size_t>(i)]) != CFStringGetTypeID())
            return false;
    return true;
}

// The folder names of the root that end in ".lproj", in byte order so that
// two folders of one language load alike on every file system.
std::vector<std::string> LanguageFolders(char const* root)
{
    DIR* const folder = ::opendir(root);
    if (folder == nullptr) {
        int const error = errno;
        throw AQVException(TamselError(error == ENOENT || error == ENOTDIR ? -43 : -36),
                           "Unable to get file directory content.", 0, nullptr);
    }
    std::vector<std::string> names;
    std::size_t const suffix = sizeof kFolderSuffix - 1;
    while (dirent const* entry = ::readdir(folder)) {
        std::string name = entry->d_name;
        if (name.size() >= suffix && name.compare(name.size() - suffix, suffix, kFolderSuffix) == 0)
            names.push_back(std::move(name));
    }
    ::closedir(folder);
    std::sort(names.begin(), names.end());
    return names;
}

// The English name the folder's language is filed under, or null. A code
// listed more than once takes its last row's name.
char const* LanguageName(char const* code)
{
    if (code == nullptr)
        return nullptr;
    if (std::strcmp(code, "zh_CN") == 0)
        return "Chinese";
    for (std::size_t i = kLanguageCodeCount; i-- > 0;)
        if (std::strcmp(code, kLanguageCodeTable[i].code) == 0)
            return kLanguageCodeTable[i].name;
    return nullptr;
}

}  // namespace

AStringTable::AStringTable()
{
    current_ = tables_.emplace(AQVString("English"), Dictionaries()).first;
}

AStringTable::~AStringTable() = default;

void AStringTable::Load(char const* root, char const* table)
{
    std::string const fileName = table != nullptr ? std::string(table) + ".strings" : "Localizable.strings";
    std::string base = root;
    if (!base.empty() && base.back() != '/')
        base += '/';
    std::vector<UInt8> buffer;
    for (std::string const& folder : LanguageFolders(root)) {
        AQVString const code(folder.substr(0, folder.find(kFolderSuffix)).c_str());
        if (code.Compare("zh_CN") != kCFCompareEqualTo && code.GetLength() > 2 && code[2] == '_')
            continue;
        char const* const known = LanguageName(code.GetUTF8String());
        AQVString const language = known != nullptr ? AQVString(known) : code;
        TRVCFOwner<CFDataRef> const data = ReadFile(base + folder + "/" + fileName, buffer);
        if (!data)
            continue;
        TRVCFOwner<CFPropertyListRef> const list = Parse(data.get());
        if (!IsStringDictionary(list.get()))
            throw AQVException(TamselError(-1), "Unable to create property list.", 0, nullptr);
        tables_[language].push_back(TRVCFOwner<CFDictionaryRef>::Retained(static_cast<CFDictionaryRef>(list.get())));
    }
}

void AStringTable::LoadNonLocalizableStrings(char const* path)
{
    std::vector<UInt8> buffer;
    TRVCFOwner<CFDataRef> const data = ReadFile(path, buffer);
    if (!data)
        return;
    TRVCFOwner<CFPropertyListRef> const list = Parse(data.get());
    if (!list || CFGetTypeID(list.get()) != CFDictionaryGetTypeID())
        return;
    auto const dictionary = static_cast<CFDictionaryRef>(list.get());
    CFIndex const count = CFDictionaryGetCount(dictionary);
    std::vector<void const*> keys(static_cast<std::size_t>(count));
    CFDictionaryGetKeysAndValues(dictionary, keys.data(), nullptr);
    for (void const* key : keys)
        if (CFGetTypeID(key) == CFStringGetTypeID())
            nonLocalizable_.insert(AQVString(static_cast<CFStringRef>(key)));
}

void AStringTable::SetLanguage(AQVString const& language)
{
    current_ = tables_.find(language);
    if (current_ == tables_.end())
        current_ = tables_.find(AQVString("English"));
}

AQVString const& AStringTable::GetLanguage() const
{
    return current_->first;
}

std::set<AQVString, AQVStringLess> AStringTable::GetLanguages() const
{
    std::set<AQVString, AQVStringLess> languages;
    for (auto const& entry : tables_)
        languages.insert(entry.first);
    return languages;
}

bool AStringTable::IsLocalizable(AQVString const& text) const
{
    return nonLocalizable_.count(text) == 0;
}

AQVString AStringTable::GetString(AQVString const& key, bool* found) const
{
    for (TRVCFOwner<CFDictionaryRef> const& dictionary : current_->second) {
        void const* value = nullptr;
        if (CFDictionaryGetValueIfPresent(dictionary.get(), key.GetCFString(), &value)) {
            if (found != nullptr)
                *found = true;
            return AQVString(static_cast<CFStringRef>(value));
        }
    }
    if (found != nullptr)
        *found = false;
    return key;
}

}  // namespace classic
