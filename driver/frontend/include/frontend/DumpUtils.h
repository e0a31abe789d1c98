// DumpUtils: the folders and files of debugging dumps (PCL dumps and raw
// page dumps). A dump folder is a 0700 folder of the filter's user under
// TMPDIR (else /tmp); dump files are made new, never through a link. The
// marker that asks for a PCL dump counts only in a folder only root can
// write.
#ifndef FRONTEND_DUMPUTILS_H
#define FRONTEND_DUMPUTILS_H

#include <trvutils/AQVString.h>
#include <trvutils/AUrl.h>

class DumpUtils {
public:
    enum DumpType {
        kDumpTypePCL = 0,
        kDumpTypeRaw = 1,
    };

    static char const* const kPCLDumpFileName;        // "qvdebug.pcl"
    static char const* const kPCLEnableDumpFileName;  // "tempFile"
    // The root-owned folder the PCL-dump marker is looked for in.
    static char const* const kPCLMarkerFolder;

    // "qvpcldump", "qvrawdump", or empty for another type.
    static trvutils::AQVString GetFolderName(int type);
    // With `create`, a missing folder is made (mode 0700); a folder that is
    // a link, not the user's own or open to others is refused.
    static trvutils::AUrl GetFolder(int type, bool create);
    static trvutils::AUrl GetFileInsideFolder(int type, trvutils::AQVString const& name, bool create);
    // A new file (an existing one is replaced) opened write-only with
    // `mode`; -1 when the folder or the file cannot be made.
    static int GetFileInsideFolderDesc(int type, trvutils::AQVString const& name, int mode);
    static trvutils::AUrl GetLinkToFolder(int type, bool create);
    static int OpenRawDumpFile(trvutils::AQVString const& name);
    static trvutils::AUrl GetRawDumpFolder() { return GetFolder(kDumpTypeRaw, false); }
    static trvutils::AUrl GetPCLDumpFolder() { return GetFolder(kDumpTypePCL, false); }
    static bool LinkPCLDumpFolder();
    static bool LinkRawDumpFolder();
    static trvutils::AUrl GetPCLDumpLink() { return GetLinkToFolder(kDumpTypePCL, false); }
    static trvutils::AUrl GetRawDumpLink() { return GetLinkToFolder(kDumpTypeRaw, false); }
    // The marker file in kPCLMarkerFolder.
    static trvutils::AUrl GetTempFileURL();
    // Whether the marker is present where only root can write.
    static bool IsPCLDumpRequested();
    static int OpenDebugPCLFile();
    static trvutils::AUrl GetDebugPCLFileURL();

    // The dump folder's path (TMPDIR or /tmp, then the folder name).
    static std::string GetFolderPath(int type);
};

#endif
