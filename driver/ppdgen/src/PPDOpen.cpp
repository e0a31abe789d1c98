// Opening a PPD file, plain or gzip-compressed.
#include "PPDOpen.h"

#include <ppdgen/IPPD.h>

#include "PPDOpenPrivate.h"
#include "PPDOptionBound.h"

#include <cups/file.h>

#include <unistd.h>
#include <zlib.h>

namespace PPDGeneration {

ppd_file_s* OpenPPDAllLanguages(char const* path)
{
    return _ppdOpenFile(path, kPPDLocalizationAll);
}

ppd_file_s* OpenPPDFileWith(char const* path, PPDOpener firstOpen)
{
    if (path == nullptr || !PPDOptionsWithinBound(path))
        return nullptr;
    if (ppd_file_s* ppd = firstOpen(path))
        return ppd;
    gzFile in = gzopen(path, "rb");
    if (in == nullptr)
        return nullptr;
    char name[1024] = "";
    int fd = cupsTempFd(name, sizeof name);
    if (fd <= 0) {
        if (fd == 0) {
            close(fd);
            unlink(name);
        }
        gzclose(in);
        return nullptr;
    }
    ppd_file_s* ppd = nullptr;
    char buffer[4096];
    for (;;) {
        int count = gzread(in, buffer, sizeof buffer);
        if (count < 0)
            break;
        if (count == 0) {
            ppd = PPDOptionsWithinBound(name) ? OpenPPDAllLanguages(name) : nullptr;
            break;
        }
        if (write(fd, buffer, static_cast<size_t>(count)) != count)
            break;
    }
    close(fd);
    unlink(name);
    gzclose(in);
    return ppd;
}

ppd_file_s* OpenPPDFile(char const* path)
{
    return OpenPPDFileWith(path, OpenPPDAllLanguages);
}

}  // namespace PPDGeneration
