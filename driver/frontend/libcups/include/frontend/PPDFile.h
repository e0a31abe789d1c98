// A PPD file read once: its bytes, for a copy of it, and libcups's reading
// of the same bytes.
#ifndef FRONTEND_PPDFILE_H
#define FRONTEND_PPDFILE_H

#include <frontend/PPDBytes.h>

#include <cups/ppd.h>

#include <cstddef>
#include <memory>
#include <string>

struct PPDCloser {
    void operator()(ppd_file_t* ppd) const;
};
using PPDHandle = std::unique_ptr<ppd_file_t, PPDCloser>;

// The PPD at `path` as libcups reads it, or null when the file cannot be
// opened or is no PPD; `text` receives the file's bytes, empty when they
// cannot be read or are more than kMaxPPDFileBytes.
PPDHandle ReadPPDFile(std::string const& path, std::string& text);

// The PPD of these bytes (a file's, read before) as libcups reads them, or
// null when they are no PPD or more than kMaxPPDFileBytes.
PPDHandle ReadPPDText(std::string const& text);

#endif
