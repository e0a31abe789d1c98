#include <frontend/DumpUtils.h>

#include <trvutils/FilePathUtil.h>

#include <cerrno>
#include <cstdlib>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using trvutils::AQVString;
using trvutils::AUrl;
using trvutils::FilePathUtil;

char const* const DumpUtils::kPCLDumpFileName = "qvdebug.pcl";
char const* const DumpUtils::kPCLEnableDumpFileName = "tempFile";
char const* const DumpUtils::kPCLMarkerFolder = "/var/lib/qvpcldump";

namespace {

std::string TempRoot()
{
    char const* root = std::getenv("TMPDIR");
    std::string path = root != nullptr && *root == '/' ? root : "/tmp";
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

// The folder is a real folder of this user that nobody else may enter.
bool IsPrivateFolder(std::string const& path)
{
    struct stat info;
    return ::lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == ::geteuid() &&
        (info.st_mode & 077) == 0;
}

bool ProvideFolder(std::string const& path)
{
    if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST)
        return false;
    return IsPrivateFolder(path);
}

// Only root can change it: owned by root and not writable by group or
// others.
bool IsRootOnly(std::string const& path, bool directory)
{
    struct stat info;
    if (::lstat(path.c_str(), &info) != 0 || info.st_uid != 0 || (info.st_mode & 022) != 0)
        return false;
    return directory ? S_ISDIR(info.st_mode) : S_ISREG(info.st_mode);
}

}  // namespace

AQVString DumpUtils::GetFolderName(int type)
{
    if (type == kDumpTypePCL)
        return AQVString("qvpcldump");
    if (type == kDumpTypeRaw)
        return AQVString("qvrawdump");
    return AQVString();
}

std::string DumpUtils::GetFolderPath(int type)
{
    return TempRoot() + "/" + GetFolderName(type).GetUTF8String();
}

AUrl DumpUtils::GetFolder(int type, bool create)
{
    std::string path = GetFolderPath(type);
    if (create)
        ProvideFolder(path);
    return AUrl(AQVString(path.c_str()), true, 0);
}

AUrl DumpUtils::GetFileInsideFolder(int type, AQVString const& name, bool create)
{
    AUrl folder = GetFolder(type, create);
    std::string path = GetFolderPath(type) + "/" + name.GetUTF8String();
    if (create && IsPrivateFolder(GetFolderPath(type))) {
        int descriptor = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
        if (descriptor >= 0)
            ::close(descriptor);
    }
    return AUrl(AQVString(path.c_str()), false, 0);
}

int DumpUtils::GetFileInsideFolderDesc(int type, AQVString const& name, int mode)
{
    std::string folder = GetFolderPath(type);
    std::string file = name.GetUTF8String();
    if (GetFolderName(type).IsEmpty() || file.empty() || file.find('/') != std::string::npos || !ProvideFolder(folder))
        return -1;
    std::string path = folder + "/" + file;
    ::unlink(path.c_str());  // an old dump (or whatever stands there) is replaced
    int descriptor = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode & 0777);
    if (descriptor >= 0)
        ::fchmod(descriptor, static_cast<mode_t>(mode & 0777));
    return descriptor;
}

AUrl DumpUtils::GetLinkToFolder(int type, bool create)
{
    AUrl link = FilePathUtil::GetUserDesktopFolderURL();
    link.AppendComponent(GetFolderName(type), false);
    if (create) {
        GetFolder(type, true);
        ::symlink(GetFolderPath(type).c_str(), link.GetSystemPath(0).GetUTF8String());
    }
    return link;
}

int DumpUtils::OpenRawDumpFile(AQVString const& name)
{
    return GetFileInsideFolderDesc(kDumpTypeRaw, name, 0644);
}

bool DumpUtils::LinkPCLDumpFolder()
{
    return !FilePathUtil::IsSymLinkPresentAtURL(GetLinkToFolder(kDumpTypePCL, true));
}

bool DumpUtils::LinkRawDumpFolder()
{
    return !FilePathUtil::IsSymLinkPresentAtURL(GetLinkToFolder(kDumpTypeRaw, true));
}

AUrl DumpUtils::GetTempFileURL()
{
    std::string path = std::string(kPCLMarkerFolder) + "/" + kPCLEnableDumpFileName;
    return AUrl(AQVString(path.c_str()), false, 0);
}

bool DumpUtils::IsPCLDumpRequested()
{
    std::string folder = kPCLMarkerFolder;
    return IsRootOnly(folder, true) && IsRootOnly(folder + "/" + kPCLEnableDumpFileName, false);
}

int DumpUtils::OpenDebugPCLFile()
{
    return GetFileInsideFolderDesc(kDumpTypePCL, AQVString(kPCLDumpFileName), 0644);
}

AUrl DumpUtils::GetDebugPCLFileURL()
{
    return GetFileInsideFolder(kDumpTypePCL, AQVString(kPCLDumpFileName), false);
}
