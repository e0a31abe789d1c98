// FilePathUtil: the standard folders of the system, and creating, testing
// and deleting files and folders. Each operation answers true on success.
#ifndef TRVUTILS_FILEPATHUTIL_H
#define TRVUTILS_FILEPATHUTIL_H

#include <trvutils/AUrl.h>
#include <trvutils/TRVExport.h>

#include <CoreFoundation/CFData.h>

namespace com_trv_cups_disc_printer_util_1_0_0 {

class TRV_EXPORT FilePathUtil {
public:
    // Standard folders; an empty AUrl when the lookup fails. The user
    // folders are made when missing.
    static AUrl GetUserDesktopFolderURL();
    static AUrl GetUserTempFolderURL();
    static AUrl GetLocalCachesFolderURL();
    static AUrl GetLocalTempFolderURL();

    // lstat tests: a regular file, a symbolic link or a socket (mode bit
    // 0x8000); a folder; a symbolic link.
    static bool IsFilePresentAtURL(AUrl const& url);
    static bool IsDirectoryPresentAtURL(AUrl const& url);
    static bool IsSymLinkPresentAtURL(AUrl const& url);

    // Makes the folder of a directory URL, and its missing parents when
    // asked; mode (when not 0) is applied once the folder exists.
    static bool CreateDirectoryAtURL(AUrl const& url, bool createParents, int mode);
    // Makes or rewrites the file (never through a link) of a file URL with
    // data (empty when null); an existing one with no data is left as it is.
    static bool CreateFileAtURL(AUrl const& url, bool createParents, int mode, __CFData const* data);
    // Deletes a file, a symbolic link (never what it points to) or a
    // folder; recursive deletes a directory URL's contents first.
    static bool DeleteDirectoryAtURL(AUrl const& url, bool recursive);
};

}  // namespace com_trv_cups_disc_printer_util_1_0_0

#endif
