// The printer's stored clipping diameters through the DMF info tool a PPD
// names. A PPD may come from a shared or remote queue, so the tool runs only
// from the suite's install folder, from a file root owns and no one else may
// write, with a time-out and a cap on what it prints.
#ifndef TRV_DISCSETTINGS_DMFINFOTOOL_H
#define TRV_DISCSETTINGS_DMFINFOTOOL_H

#include <QVariant>

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>

namespace discsettings {

struct DMFToolLimits {
    std::string installFolder = "/opt/Printers/Varnholt";
    std::chrono::milliseconds timeout{5000};
    size_t outputCap = 64 * 1024;
};

struct DMFDiameters {
    QVariant inner;
    QVariant outer;
};

// Whether `path` may run: absolute, inside the install folder once links
// are resolved, a regular file root owns that neither its group nor others
// may write.
bool IsTrustedTool(const std::string& path, const DMFToolLimits& limits);
// The tool's answer for the device: "-system query -object <database>/<key>_DIAMETERS",
// the key being the device URI with "/" as "." in lower case; none when the
// tool may not run, fails to, exceeds a limit, or answers no dictionary with
// both numbers.
std::optional<DMFDiameters> QueryDMFDiameters(const std::string& toolPath, const std::string& deviceURI,
                                              const DMFToolLimits& limits);

}  // namespace discsettings

#endif
