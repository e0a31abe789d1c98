// Starts the device utility application when it is not running and hands it
// a device (a device URI or a print-queue ID) and an optional action with
// arguments in one launch event.
#ifndef TRV_APPS_TOOLS_BRISVOLDLAUNCHER_H
#define TRV_APPS_TOOLS_BRISVOLDLAUNCHER_H

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace brisvold {

class BrisvoldLauncher {
public:
    // Results; the program's exit status is the result as an 8-bit value.
    static constexpr int kSent = 0;
    static constexpr int kUsage = -1;
    static constexpr int kNoUtility = -2;
    static constexpr int kNoEvent = -3;

    // `programPath`: the launcher's own file, whose enclosing bundle sits
    // beside the utility's.
    BrisvoldLauncher(std::string programPath, std::chrono::milliseconds waitStep);

    int parseCommandLine(int argc, const char* const* argv);
    static void printUsage();
    int launchBrisvold();

    const std::string& applicationPath() const { return applicationPath_; }

private:
    int addressType_ = 0;  // 0 device URI, 1 print-queue ID
    std::string applicationPath_;
    std::string address_;
    std::optional<std::string> action_;
    std::optional<std::vector<std::string>> actionParams_;
    std::string programPath_;
    std::chrono::milliseconds waitStep_;
};

// The utility bundle beside the bundle that holds `programPath`: the path
// is cut back to its first component with the extension "app" (or to "/"),
// then the folder holding that gets "QV Utility.app".
std::string UtilityPathBeside(const std::string& programPath);

}  // namespace brisvold

#endif
