/*
 * Turns the command line into one launch event for the utility bundle installed beside the
 * launcher's own bundle. parseCommandLine stores the bundle path, address and optional action;
 * launchBrisvold then reads those fields, so it is meaningful only after parsing has returned
 * kSent. It gets the bundle's identifier, has the utility found or started, and builds and sends
 * the event, with a separate result for each stage that can stop it.
 */
#include "BrisvoldLauncher.h"

#include <cstdio>
#include <cstring>
#include <exception>
#include <utility>

#include "LaunchEvent/ApplicationRegistry.h"
#include "LaunchEvent/EventSocket.h"
#include "LaunchEvent/LaunchEvent.h"
#include "LaunchEvent/LaunchRequest.h"

namespace brisvold {

namespace {

constexpr char kUsageText[] = "Usage: launcher -uri <device_URI> || -qid  <print_queue_ID>\n"
                              "               [-action <action> [-params <param1> [<param2> ...]]]\n";

void WriteError(const char* text)
{
    std::fputs(text, stderr);
}

// A dot before the last slash belongs to a folder, so "/a.app/tool" has no extension while
// "/x/a.app" gives "app".
std::string Extension(const std::string& path)
{
    const std::size_t slash = path.find_last_of('/');
    const std::size_t dot = path.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return {};
    return path.substr(dot + 1);
}

std::string RemoveLastComponent(const std::string& path)
{
    const std::size_t slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return {};
    return slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace

std::string UtilityPathBeside(const std::string& programPath)
{
    std::string path = programPath;
    // The size check ends the loop at "/" or an empty path, which cutting further would never
    // change.
    while (Extension(path) != "app" && path.size() > 1)
        path = RemoveLastComponent(path);
    path = RemoveLastComponent(path);
    // Joining to "/" in the usual way would give a double slash.
    if (path.empty() || path == "/")
        return "/QV Utility.app";
    return path + "/QV Utility.app";
}

BrisvoldLauncher::BrisvoldLauncher(std::string programPath, std::chrono::milliseconds waitStep)
    : programPath_(std::move(programPath)), waitStep_(waitStep)
{
}

int BrisvoldLauncher::parseCommandLine(int argc, const char* const* argv)
{
    // Set before any argument check, so applicationPath() is filled even after a usage error.
    applicationPath_ = UtilityPathBeside(programPath_);
    if (argc < 3)
        return kUsage;
    if (std::strcmp(argv[1], "-uri") == 0)
        addressType_ = 0;
    else if (std::strcmp(argv[1], "-qid") == 0)
        addressType_ = 1;
    else
        return kUsage;
    address_ = argv[2];
    if (argc == 3)
        return kSent;
    if (std::strcmp(argv[3], "-action") != 0 || argc < 5)
        return kUsage;
    action_ = argv[4];
    if (argc == 5)
        return kSent;
    if (std::strcmp(argv[5], "-params") != 0 || argc < 7)
        return kUsage;
    // argc is at least 7 here, so the list is never empty; argc 9 gives three parameters.
    actionParams_.emplace(argv + 6, argv + argc);
    return kSent;
}

void BrisvoldLauncher::printUsage()
{
    std::fwrite(kUsageText, 1, sizeof kUsageText - 1, stderr);
}

int BrisvoldLauncher::launchBrisvold()
{
    const std::optional<std::string> identifier = launchevent::BundleIdentifierAt(applicationPath_);
    if (!identifier) {
        WriteError("Can't get bundleIdentifier!\n");
        return kNoUtility;
    }
    bool started = false;
    // With a step of 500 ms, 32 steps come to 16 seconds.
    const launchevent::LaunchWait wait{32, waitStep_};
    const pid_t pid =
        launchevent::RunningOrStarted(*identifier, launchevent::BundleExecutableAt(applicationPath_), wait, started);
    // A utility that was already running must also come back with started true, or the launch
    // would end here.
    if (!started) {
        WriteError("Failed to launch QV Utility!\n");
        return kNoUtility;
    }
    if (pid == 0) {
        WriteError("Failed to find launched utility!\n");
        return kNoUtility;
    }
    launchevent::Event event{std::string(launchevent::kCoreEventClass), std::string(launchevent::kOpenApplication), {}};
    try {
        event.AddText(addressType_ == 0 ? launchevent::kDeviceURIKeyword : launchevent::kPrintQueueKeyword, address_);
        // Tests presence, not content: an empty action given on the command line is still added.
        if (action_)
            event.AddText(launchevent::kActionKeyword, *action_);
        if (actionParams_)
            event.AddList(launchevent::kActionArgumentsKeyword, *actionParams_);
    } catch (const std::exception&) {
        return kNoEvent;
    }
    // Sent without waiting for the utility to handle it; the send's own
    // outcome does not change the result.
    launchevent::SendEventToBundle(*identifier, event);
    return kSent;
}

}  // namespace brisvold
