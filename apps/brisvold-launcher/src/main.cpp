// BrisvoldLauncher -uri <device URI> | -qid <print-queue ID> [-action <action> [-params <param>...]]
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <limits.h>
#include <memory>
#include <new>
#include <string>

#include "BrisvoldLauncher.h"

namespace {

// The launcher's own file, links resolved (not what its first argument says).
std::string OwnPath()
{
    char path[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    return length > 0 ? std::string(path, static_cast<std::size_t>(length)) : std::string();
}

// The pause between two look-ups of a started utility: half a second;
// TRV_LAUNCH_WAIT_STEP_MS (1 to 500) makes it shorter for tests.
std::chrono::milliseconds WaitStep()
{
    const char* value = std::getenv("TRV_LAUNCH_WAIT_STEP_MS");
    if (value) {
        const long ms = std::strtol(value, nullptr, 10);
        if (ms >= 1 && ms <= 500)
            return std::chrono::milliseconds(ms);
    }
    return std::chrono::milliseconds(500);
}

}  // namespace

int main(int argc, char** argv)
{
    std::unique_ptr<brisvold::BrisvoldLauncher> launcher(new (std::nothrow)
                                                             brisvold::BrisvoldLauncher(OwnPath(), WaitStep()));
    int result = brisvold::BrisvoldLauncher::kNoEvent;
    if (launcher) {
        result = launcher->parseCommandLine(argc, argv);
        if (result == brisvold::BrisvoldLauncher::kUsage)
            brisvold::BrisvoldLauncher::printUsage();
        else if (result == brisvold::BrisvoldLauncher::kSent)
            result = launcher->launchBrisvold();
    }
    return result & 0xFF;
}
