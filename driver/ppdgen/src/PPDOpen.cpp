// Opening a PPD file, plain or gzip-compressed.
#include "PPDOpen.h"

#include <ppdgen/IPPD.h>

#include "PPDOpenPrivate.h"
#include "PPDOptionBound.h"

#include <cups/file.h>

#include <unistd.h>
#include <zlib.h>

#include <cstdint>
#include <string>

namespace PPDGeneration {

ppd_file_s* OpenPPDAllLanguages(char const* path)
{
    return _ppdOpenFile(path, kPPDLocalizationAll);
}

namespace {

// libcups' reason for the last PPD it refused.
std::string LibcupsReason()
{
    // libcups keeps only its latest error, so this has to be called right after the failed open
    // and before another one.
    int line = 0;
    ppd_status_t const status = ppdLastError(&line);
    return std::string(ppdErrorString(status)) + " on line " + std::to_string(line);
}

}  // namespace

// Tries firstOpen on the file as it is. If that fails, the content is unpacked into a temporary
// file and opened from there with OpenPPDAllLanguages.
ppd_file_s* OpenPPDFileWith(char const* path, PPDOpener firstOpen, std::string* why)
{
    std::string ignored;
    std::string& reason = why != nullptr ? *why : ignored;
    reason.clear();
    if (path == nullptr) {
        reason = "no file named";
        return nullptr;
    }
    // The count is checked before libcups gets to read the file.
    if (!PPDOptionsWithinBound(path)) {
        reason = "more than " + std::to_string(kMaxPPDOptions) + " options";
        return nullptr;
    }
    if (ppd_file_s* ppd = firstOpen(path))
        return ppd;
    // Taken now so that the returns below, which set no reason of their own, still leave the
    // caller this one.
    reason = LibcupsReason();
    // zlib hands on a file that is not compressed unchanged, so a plain file also gets its second
    // try here.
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
    std::uint64_t total = 0;
    for (;;) {
        int count = gzread(in, buffer, sizeof buffer);
        if (count < 0)
            break;
        // Zero means the end of the data: only now is the copy complete, and its options are
        // counted before it is opened.
        if (count == 0) {
            if (!PPDOptionsWithinBound(name)) {
                reason = "more than " + std::to_string(kMaxPPDOptions) + " options";
                break;
            }
            ppd = OpenPPDAllLanguages(name);
            if (ppd == nullptr)
                reason = LibcupsReason();
            break;
        }
        // Counted before writing, so the temporary file does not grow past the limit however far a
        // small file unpacks.
        total += static_cast<std::uint64_t>(count);
        if (total > kMaxUnpackedPPDBytes) {
            reason = "unpacks to more than " + std::to_string(kMaxUnpackedPPDBytes >> 20) + " MiB";
            break;
        }
        // A short write ends the loop with ppd still null, so a partial copy is not opened.
        if (write(fd, buffer, static_cast<size_t>(count)) != count)
            break;
    }
    // Every way out of the loop comes through here, so the temporary file is removed on success
    // and on failure.
    close(fd);
    unlink(name);
    gzclose(in);
    return ppd;
}

ppd_file_s* OpenPPDFile(char const* path, std::string* why)
{
    return OpenPPDFileWith(path, OpenPPDAllLanguages, why);
}

}  // namespace PPDGeneration
