#include <repository/AStringTable.h>

#include "LanguageCodes.h"

#include <CoreFoundation/CFPropertyList.h>

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <string>
#include <vector>

namespace classic {

namespace {

// A strings file of a driver is a few hundred kilobytes at most.
constexpr off_t kMaxStringsFileSize = 8 << 20;

char const kFolderSuffix[] = ".lproj";

// The whole regular file, or nothing when it cannot be read or is too large.
ACFRef<CFDataRef> ReadFile(std::string const& path)
{
    struct stat info;
    if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_size > kMaxStringsFileSize)
        return {};
    std::ifstream in(path, std::ios::binary);
    std::vector<char> bytes(static_cast<std::size_t>(info.st_size));
    if (!in || !in.read(bytes.data(), static_cast<std::streamsize>(bytes.size())))
        return {};
    return ACFRef<CFDataRef>(CFDataCreate(nullptr, reinterpret_cast<UInt8 const*>(bytes.data()),
                                          static_cast<CFIndex>(bytes.size())));
}

ACFRef<CFPropertyListRef> Parse(CFDataRef data)
{
    return ACFRef<CFPropertyListRef>(
        CFPropertyListCreateFromXMLData(nullptr, data, kCFPropertyListImmutable, nullptr));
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

}  // namespace

AStringTable::AStringTable()
{
    for (LanguageCode const& row : kLanguageCodeTable)
        codes_[AQVString(row.code)] = AQVString(row.name);
    codes_[AQVString("zh_CN")] = AQVString("Chinese");
    current_ = tables_.emplace(AQVString("English"), Dictionaries()).first;
}

AStringTable::~AStringTable() = default;

void AStringTable::Load(char const* root, char const* table)
{
    std::string const fileName = table != nullptr ? std::string(table) + ".strings" : "Localizable.strings";
    std::string base = root;
    if (!base.empty() && base.back() != '/')
        base += '/';
    for (std::string const& folder : LanguageFolders(root)) {
        AQVString const code(folder.substr(0, folder.find(kFolderSuffix)).c_str());
        if (code.Compare("zh_CN") != kCFCompareEqualTo && code.GetLength() > 2 && code[2] == '_')
            continue;
        auto const known = codes_.find(code);
        AQVString const language = known != codes_.end() ? known->second : code;
        ACFRef<CFDataRef> const data = ReadFile(base + folder + "/" + fileName);
        if (!data)
            continue;
        ACFRef<CFPropertyListRef> const list = Parse(data.Get());
        if (!IsStringDictionary(list.Get()))
            throw AQVException(TamselError(-1), "Unable to create property list.", 0, nullptr);
        ACFRef<CFDictionaryRef> kept;
        kept.Reset(static_cast<CFDictionaryRef>(list.Get()), true);
        tables_[language].push_back(kept);
    }
}

void AStringTable::LoadNonLocalizableStrings(char const* path)
{
    ACFRef<CFDataRef> const data = ReadFile(path);
    if (!data)
        return;
    ACFRef<CFPropertyListRef> const list = Parse(data.Get());
    if (!list || CFGetTypeID(list.Get()) != CFDictionaryGetTypeID())
        return;
    auto const dictionary = static_cast<CFDictionaryRef>(list.Get());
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

AQVString const& AStringTable::GetLanguage() const { return current_->first; }

std::set<AQVString, AQVStringLess> AStringTable::GetLanguages() const
{
    std::set<AQVString, AQVStringLess> languages;
    for (auto const& entry : tables_)
        languages.insert(entry.first);
    return languages;
}

bool AStringTable::IsLocalizable(AQVString const& text) const { return nonLocalizable_.count(text) == 0; }

AQVString AStringTable::GetString(AQVString const& key, bool* found) const
{
    for (ACFRef<CFDictionaryRef> const& dictionary : current_->second) {
        void const* value = nullptr;
        if (CFDictionaryGetValueIfPresent(dictionary.Get(), key.GetCFString(), &value)) {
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
