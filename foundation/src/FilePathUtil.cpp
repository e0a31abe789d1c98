#include <trvutils/FilePathUtil.h>

#include <CoreServices/CoreServices.h>

#include <CoreFoundation/CFNumber.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace com_trv_cups_disc_printer_util_1_0_0 {

namespace {

AUrl FindFolder(FSVolumeRefNum domain, OSType type, bool create)
{
    FSRef ref;
    if (FSFindFolder(domain, type, create, &ref) != noErr)
        return AUrl();
    return AUrl(CFURLCreateFromFSRef(nullptr, &ref), false);
}

// The mode asked for a missing parent: the asked mode plus the search bit
// of every class that has any permission.
int ParentMode(int mode)
{
    int parent = mode;
    if (mode & 0700)
        parent |= 0100;
    if (mode & 0070)
        parent |= 0010;
    if (mode & 0007)
        parent |= 0001;
    return parent;
}

bool StatFollowing(AUrl const& url, struct stat& info)
{
    AQVString path = url.GetSystemPath(kCFURLPOSIXPathStyle);
    return !path.IsEmpty() && stat(path.GetUTF8String(), &info) == 0;
}

bool IsFolder(AUrl const& url)
{
    struct stat info;
    return StatFollowing(url, info) && S_ISDIR(info.st_mode);
}

// Makes the folder of a directory URL (data is empty) with
// the mode, when not 0, applied once it exists.
bool WriteWithMode(AUrl const& url, CFDataRef data, int mode)
{
    TRVCFOwner<CFDictionaryRef> properties;
    if (mode != 0) {
        SInt32 value = mode;
        TRVCFOwner<CFNumberRef> number(CFNumberCreate(nullptr, kCFNumberSInt32Type, &value));
        const void* key = kCFURLFilePOSIXMode;
        const void* item = number.get();
        if (number.get() == nullptr)
            return false;
        properties.reset(CFDictionaryCreate(nullptr, &key, &item, 1, &kCFTypeDictionaryKeyCallBacks,
                                            &kCFTypeDictionaryValueCallBacks));
        if (properties.get() == nullptr)
            return false;
    }
    SInt32 error = 0;
    return CFURLWriteDataAndPropertiesToResource(url.GetCFUrl(), data, properties.get(), &error) && error == 0;
}

// Writes data to the file at path, made when missing, through one
// descriptor: a symbolic link at the path is refused rather than followed,
// and the mode (when not 0) goes to the descriptor, so it lands on the file
// written and nothing else.
bool WriteFileNoFollow(AQVString const& path, CFDataRef data, int mode)
{
    if (path.IsEmpty())
        return false;
    mode_t const createMode = mode != 0 ? static_cast<mode_t>(mode & 0777) : 0666;
    int const fd = open(path.GetUTF8String(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, createMode);
    if (fd < 0)
        return false;
    UInt8 const* bytes = CFDataGetBytePtr(data);
    CFIndex left = CFDataGetLength(data);
    bool ok = true;
    while (ok && left > 0) {
        ssize_t const n = write(fd, bytes, static_cast<size_t>(left));
        if (n < 0 && errno == EINTR)
            continue;
        ok = n > 0;
        if (ok) {
            bytes += n;
            left -= n;
        }
    }
    if (ok && mode != 0)
        ok = fchmod(fd, static_cast<mode_t>(mode & 07777)) == 0;
    return close(fd) == 0 && ok;
}

// Steps shared by folder and file creation: the parent must be a folder,
// made (with its own parents) when allowed.
bool EnsureParent(AUrl const& absolute, bool createParents, int mode)
{
    AUrl parent(absolute);
    parent.DeleteLastComponent();
    if (IsFolder(parent))
        return true;
    return createParents && FilePathUtil::CreateDirectoryAtURL(parent, true, ParentMode(mode));
}

}  // namespace

AUrl FilePathUtil::GetUserDesktopFolderURL()
{
    return FindFolder(kUserDomain, kDesktopFolderType, true);
}

AUrl FilePathUtil::GetUserTempFolderURL()
{
    return FindFolder(kUserDomain, kTemporaryFolderType, true);
}

AUrl FilePathUtil::GetLocalCachesFolderURL()
{
    return FindFolder(kLocalDomain, kCachedDataFolderType, false);
}

AUrl FilePathUtil::GetLocalTempFolderURL()
{
    return FindFolder(kLocalDomain, kTemporaryFolderType, false);
}

bool FilePathUtil::IsFilePresentAtURL(AUrl const& url)
{
    struct stat info;
    return url.GetStatInfo(info) == 0 && (info.st_mode & 0x8000) != 0;
}

bool FilePathUtil::IsDirectoryPresentAtURL(AUrl const& url)
{
    struct stat info;
    return url.GetStatInfo(info) == 0 && (info.st_mode & 0x4000) != 0;
}

bool FilePathUtil::IsSymLinkPresentAtURL(AUrl const& url)
{
    struct stat info;
    return url.GetStatInfo(info) == 0 && S_ISLNK(info.st_mode);
}

bool FilePathUtil::CreateDirectoryAtURL(AUrl const& url, bool createParents, int mode)
{
    if (!url.HasDirectoryPath())
        return false;
    AUrl absolute = url.GetAbsolute();
    if (!EnsureParent(absolute, createParents, mode))
        return false;
    if (IsFolder(absolute))
        return true;
    TRVCFOwner<CFDataRef> empty(CFDataCreate(nullptr, nullptr, 0));
    return empty.get() != nullptr && WriteWithMode(absolute, empty.get(), mode);
}

bool FilePathUtil::CreateFileAtURL(AUrl const& url, bool createParents, int mode, __CFData const* data)
{
    if (url.IsEmpty() || url.HasDirectoryPath())
        return false;
    AUrl absolute = url.GetAbsolute();
    if (!EnsureParent(absolute, createParents, mode))
        return false;
    struct stat info;
    bool present = absolute.GetStatInfo(info) == 0 && (info.st_mode & 0x8000) != 0;
    if (present && data == nullptr)
        return true;
    TRVCFOwner<CFDataRef> empty;
    if (data == nullptr) {
        empty.reset(CFDataCreate(nullptr, nullptr, 0));
        if (empty.get() == nullptr)
            return false;
        data = empty.get();
    }
    return WriteFileNoFollow(absolute.GetSystemPath(kCFURLPOSIXPathStyle), data, mode);
}

bool FilePathUtil::DeleteDirectoryAtURL(AUrl const& url, bool recursive)
{
    // lstat: a dangling symbolic link still counts as present (and goes).
    struct stat info;
    if (url.GetStatInfo(info) != 0)
        return false;
    AUrl target = url.GetAbsolute();
    // Only a real folder is entered: a symbolic link, even one to a folder,
    // is removed itself and what it points to stays.
    if (recursive && target.HasDirectoryPath() && S_ISDIR(info.st_mode)) {
        TRVCFOwner<CFArrayRef> entries(target.CopyFolderContents());
        if (entries.get() == nullptr)
            return false;
        for (CFIndex i = 0; i < CFArrayGetCount(entries.get()); ++i) {
            AUrl entry(static_cast<CFURLRef>(CFArrayGetValueAtIndex(entries.get(), i)), true);
            AUrl absolute = entry.GetAbsolute();
            if (!DeleteDirectoryAtURL(absolute, absolute.HasDirectoryPath()))
                return false;
        }
    }
    return target.DeleteResource();
}

}  // namespace com_trv_cups_disc_printer_util_1_0_0
