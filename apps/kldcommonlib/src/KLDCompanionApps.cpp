/*
 * Manages launcher entries (desktop files) for the companion applications found on disk. Two lists
 * carry the state: found_ is what the last reading of the disk gave, and rows_ is what the user
 * has chosen so far, so a difference between them is a pending choice. setKeep changes rows_ only,
 * apply writes the choices out as entries, and the two correction methods bring in changes made on
 * disk meanwhile. An entry belongs to an application through the path stored inside it, not
 * through its file name.
 */
#include "KLDCommonLib/KLDCompanionApps.h"

#include <CoreFoundation/CoreFoundation.h>
#include <CoreFoundation/TRVCFOwner.h>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include "CFStringText.h"
#include "KLDCommonLib/KLDDesktopEntry.h"

namespace kld {

namespace {

constexpr const char* kEntryPrefix = "qv-companion-";
constexpr const char* kEntrySuffix = ".desktop";

std::string FileName(const std::string& path)
{
    // Trailing slashes go first, so "/Applications/Foo.app/" gives "Foo.app" and not an empty
    // name.
    std::string name = path;
    while (name.size() > 1 && name.back() == '/')
        name.pop_back();
    const std::size_t slash = name.rfind('/');
    return slash == std::string::npos ? name : name.substr(slash + 1);
}

std::string Stem(const std::string& path)
{
    const std::string name = FileName(path);
    // Only the last extension is cut: "A.b.app" gives "A.b". A leading dot doesn't count as one,
    // so ".foo" stays whole.
    const std::size_t dot = name.rfind('.');
    return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
}

bool IsExecutableFile(const std::string& path)
{
    struct stat info;
    // A folder usually passes the X_OK test too, so the regular file test is what makes
    // executableOf look inside a bundle.
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && access(path.c_str(), X_OK) == 0;
}

// A regular file's text, up to the entry bound (none beyond it).
std::optional<std::string> ReadSmallFile(const std::string& path)
{
    struct stat info;
    if (lstat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode) ||
        static_cast<std::size_t>(info.st_size) > KLDDesktopEntry::kMaxBytes)
        return std::nullopt;
    std::ifstream file(path, std::ios::binary);
    std::string text;
    // One byte more than the bound is asked for, so a file that grew after the size test is still
    // noticed and refused.
    text.resize(KLDDesktopEntry::kMaxBytes + 1);
    file.read(text.data(), static_cast<std::streamsize>(text.size()));
    text.resize(static_cast<std::size_t>(file.gcount()));
    if (text.size() > KLDDesktopEntry::kMaxBytes)
        return std::nullopt;
    return text;
}

// Letters, digits, "-" and "_" of the name; others become "_".
std::string FileNamePart(const std::string& name)
{
    std::string out;
    // This works on bytes, so a two-byte UTF-8 letter becomes two underscores.
    for (char c : name)
        out += (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ? c : '_';
    return out.empty() ? std::string("app") : out.substr(0, 64);
}

// The folder and those above it that are missing.
bool MakeFolders(const std::string& folder)
{
    // Searching from 1 skips the root slash: "/a/b" makes "/a", then "/a/b" when no slash is left
    // and the whole path is taken.
    for (std::size_t slash = folder.find('/', 1);; slash = folder.find('/', slash + 1)) {
        const std::string part = folder.substr(0, slash);
        if (mkdir(part.c_str(), 0755) != 0 && errno != EEXIST)
            return false;
        if (slash == std::string::npos)
            return true;
    }
}

}  // namespace

std::unique_ptr<KLDCompanionApps> KLDCompanionApps::make(KLDCompanionConfig config)
{
    const bool any = std::any_of(config.applicationPaths.begin(), config.applicationPaths.end(),
                                 [](const std::string& path) { return executableOf(path).has_value(); });
    if (!any)
        return nullptr;
    return std::unique_ptr<KLDCompanionApps>(new KLDCompanionApps(std::move(config)));
}

KLDCompanionApps::KLDCompanionApps(KLDCompanionConfig config) : config_(std::move(config))
{
    // The folder has to be settled before readRows, which looks for entries in it.
    if (config_.applicationsFolder.empty())
        config_.applicationsFolder = userApplicationsFolder();
    watched_ = watchList(config_.watchedFolders);
    rows_ = found_ = readRows();
}

std::string KLDCompanionApps::userApplicationsFolder()
{
    const char* data = std::getenv("XDG_DATA_HOME");
    // A relative value is ignored, as the XDG base directory rules ask.
    if (data && data[0] == '/')
        return std::string(data) + "/applications";
    const char* home = std::getenv("HOME");
    return std::string(home && home[0] == '/' ? home : "") + "/.local/share/applications";
}

std::optional<std::string> KLDCompanionApps::executableOf(const std::string& path)
{
    if (IsExecutableFile(path))
        return path;
    // For a bundle "/Applications/Foo.app" this is "/Applications/Foo.app/Contents/MacOS/Foo".
    const std::string inner = path + "/Contents/MacOS/" + Stem(path);
    if (IsExecutableFile(inner))
        return inner;
    return std::nullopt;
}

std::vector<KLDWatchedFolder> KLDCompanionApps::watchList(const std::vector<std::string>& folders)
{
    std::vector<KLDWatchedFolder> list;
    for (const auto& folder : folders) {
        struct stat info;
        if (stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
            break;
        // The list ends at the first folder that doesn't exist: if the second of three is missing,
        // only the first is listed.
        list.push_back({folder, info.st_mtim});
    }
    return list;
}

std::vector<KLDCompanionRow> KLDCompanionApps::readRows() const
{
    std::vector<KLDCompanionRow> rows;
    for (const auto& path : config_.applicationPaths)
        if (executableOf(path))
            rows.push_back({path, hasEntry(path)});
    return rows;
}

void KLDCompanionApps::setKeep(std::size_t row, bool keep)
{
    if (row < rows_.size())
        rows_[row].keep = keep;
}

bool KLDCompanionApps::apply()
{
    bool ok = true;
    for (const auto& row : rows_) {
        // The disk is asked again here instead of using found_, so an entry made or removed since
        // the last reading isn't handled twice.
        const bool has = hasEntry(row.path);
        if (row.keep && !has)
            ok = addEntry(row.path) && ok;
        else if (!row.keep && has)
            ok = removeEntry(row.path) && ok;
    }
    // Rereading shows what really happened: a row whose change failed goes back to the state on
    // disk.
    rows_ = found_ = readRows();
    return ok;
}

void KLDCompanionApps::presenceCorrection()
{
    std::vector<KLDCompanionRow> fresh = readRows();
    found_ = fresh;
    // A differing count means applications came or went. Rows known by path keep their pending
    // choice, new ones take the state on disk, and vanished ones drop out.
    if (fresh.size() != rows_.size()) {
        for (auto& row : fresh) {
            const auto pending = std::find_if(rows_.begin(), rows_.end(),
                                              [&row](const KLDCompanionRow& r) { return r.path == row.path; });
            if (pending != rows_.end())
                row = *pending;
        }
        rows_ = std::move(fresh);
    }
}

void KLDCompanionApps::entriesCorrection()
{
    const std::vector<KLDCompanionRow> fresh = readRows();
    if (fresh == found_)
        return;
    const std::size_t n = std::min({fresh.size(), found_.size(), rows_.size()});
    // A row follows the disk only if the user hadn't changed it. With found_ and rows_ both off
    // and the disk now on, the row turns on; if found_ is off but the row is already on, the
    // choice stands. found_ is the baseline of this test, so it is replaced only after the loop.
    for (std::size_t i = 0; i < n; ++i)
        if (!(fresh[i] == found_[i]) && found_[i] == rows_[i])
            rows_[i] = fresh[i];
    found_ = fresh;
}

std::vector<std::string> KLDCompanionApps::entriesFor(const std::string& path) const
{
    std::vector<std::string> names;
    DIR* folder = opendir(config_.applicationsFolder.c_str());
    if (!folder)
        return names;
    // A folder of launcher files holds hundreds at most; more are not read.
    constexpr std::size_t kMaxEntries = 4096;
    std::size_t seen = 0;
    while (const dirent* item = readdir(folder)) {
        const std::string name = item->d_name;
        // 8 is the length of ".desktop".
        if (name.size() < 8 || name.compare(name.size() - 8, 8, kEntrySuffix) != 0)
            continue;
        if (++seen > kMaxEntries)
            break;
        const auto text = ReadSmallFile(config_.applicationsFolder + "/" + name);
        const auto entry = text ? KLDDesktopEntryFromText(*text) : std::nullopt;
        if (entry && entry->value(kKLDCompanionPathKey) == path)
            names.push_back(name);
    }
    closedir(folder);
    // readdir gives no fixed order; sorting makes the entry that removeEntry takes predictable.
    std::sort(names.begin(), names.end());
    return names;
}

bool KLDCompanionApps::hasEntry(const std::string& path) const
{
    return !entriesFor(path).empty();
}

bool KLDCompanionApps::addEntry(const std::string& path) const
{
    const auto executable = executableOf(path);
    // Refusing a path that already has an entry keeps repeated calls from piling up files.
    if (!executable || hasEntry(path))
        return false;
    const std::vector<std::string> names = displayNames(path);
    KLDDesktopEntry entry;
    // front() is valid because displayNames falls back to the file name and never returns an empty
    // list.
    entry.values = {{"Type", "Application"},
                    {"Name", names.front()},
                    {"Exec", KLDDesktopEntryExecArgument(*executable)},
                    {kKLDCompanionPathKey, path}};
    const auto text = KLDDesktopEntryText(entry);
    if (!text)
        return false;
    const std::string& folder = config_.applicationsFolder;
    if (!MakeFolders(folder))
        return false;
    // A file name of its own: never one another file holds.
    const std::string base = folder + "/" + kEntryPrefix + FileNamePart(Stem(path));
    for (int n = 1; n < 1000; ++n) {
        // The names tried are "qv-companion-Foo.desktop", then "qv-companion-Foo-2.desktop", and
        // so on up to 999.
        const std::string file = base + (n == 1 ? std::string() : "-" + std::to_string(n)) + kEntrySuffix;
        // O_EXCL makes creating and testing one step: a name that is taken, even by a dangling
        // link, fails with EEXIST and the next number is tried.
        const int fd = open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0644);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            return false;
        }
        const bool written = write(fd, text->data(), text->size()) == static_cast<ssize_t>(text->size());
        // close comes first in the condition so that it runs even after a short write. A partly
        // written entry is removed.
        if (close(fd) != 0 || !written) {
            unlink(file.c_str());
            return false;
        }
        return true;
    }
    return false;
}

bool KLDCompanionApps::removeEntry(const std::string& path) const
{
    const std::vector<std::string> names = entriesFor(path);
    if (names.empty())
        return false;
    return unlink((config_.applicationsFolder + "/" + names.front()).c_str()) == 0;
}

std::vector<std::string> KLDCompanionApps::displayNames(const std::string& path) const
{
    std::vector<std::string> names;
    for (const auto& suffix : config_.infoPlistSuffixes) {
        // The suffix is joined without a slash, so it must bring its own.
        const auto text = ReadSmallFile(path + suffix);
        if (!text)
            continue;
        TRVCFOwner<CFDictionaryRef> plist(CFPropertyListCreateDictionaryWithBytes(
            reinterpret_cast<const UInt8*>(text->data()), static_cast<CFIndex>(text->size()), nullptr));
        if (!plist)
            continue;
        for (CFStringRef key : {CFSTR("CFBundleDisplayName"), CFSTR("CFBundleName")}) {
            std::string name;
            if (CFStringRef value = CFDictionaryGetString(plist, key);
                value && cftext::UTF8(value, name) && !name.empty()) {
                names.push_back(name);
                // Each property list gives one name at most, the display name before the bundle
                // name; an empty one lets the next key be tried.
                break;
            }
        }
    }
    if (names.empty())
        names.push_back(Stem(path));
    return names;
}

bool KLDCompanionApps::createLink(const std::string& folder, const std::string& name, const std::string& destination)
{
    if (access(folder.c_str(), W_OK) != 0 || name.empty() || name.find('/') != std::string::npos || name == "." ||
        name == "..")
        return false;
    const std::string link = folder + "/" + name;
    struct stat info;
    // lstat looks at the link itself, so an old link to a folder is replaced while a real folder
    // is refused. The destination isn't checked and may not exist.
    if (lstat(link.c_str(), &info) == 0 && (S_ISDIR(info.st_mode) || unlink(link.c_str()) != 0))
        return false;
    return symlink(destination.c_str(), link.c_str()) == 0;
}

}  // namespace kld
