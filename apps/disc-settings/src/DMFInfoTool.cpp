#include "DMFInfoTool.h"

#include <CoreFoundation/CFData.h>
#include <CoreFoundation/CFDictionary.h>
#include <CoreFoundation/CFNumber.h>
#include <CoreFoundation/CFPropertyList.h>
#include <CoreFoundation/CFString.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdlib>
#include <vector>

#include "CFOwner.h"
#include "DiscSettings/DiscConstants.h"

extern char** environ;

namespace discsettings {

namespace {

std::string RealPath(const std::string& path)
{
    char resolved[PATH_MAX];
    return realpath(path.c_str(), resolved) ? std::string(resolved) : std::string();
}

// Runs the tool; its whole output, none past the limits.
std::optional<std::string> RunTool(const std::string& path, const std::vector<std::string>& arguments,
                                   const DMFToolLimits& limits)
{
    int pipeFds[2];
    if (pipe2(pipeFds, O_CLOEXEC) != 0)
        return std::nullopt;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(path.c_str()));
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    pid_t pid = -1;
    const int spawned = posix_spawn(&pid, path.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(pipeFds[1]);
    if (spawned != 0) {
        close(pipeFds[0]);
        return std::nullopt;
    }

    std::string output;
    bool withinLimits = true;
    const auto deadline = std::chrono::steady_clock::now() + limits.timeout;
    for (;;) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            withinLimits = false;
            break;
        }
        pollfd readable{pipeFds[0], POLLIN, 0};
        const int ready = poll(&readable, 1, static_cast<int>(std::min<long long>(left.count(), INT_MAX)));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            continue;
        char buffer[4096];
        const ssize_t got = read(pipeFds[0], buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        if (output.size() + static_cast<size_t>(got) > limits.outputCap) {
            withinLimits = false;
            break;
        }
        output.append(buffer, static_cast<size_t>(got));
    }
    close(pipeFds[0]);
    if (!withinLimits)
        kill(pid, SIGKILL);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (!withinLimits)
        return std::nullopt;
    return output;
}

QVariant NumberOf(CFTypeRef value)
{
    if (!value || CFGetTypeID(value) != CFNumberGetTypeID())
        return {};
    auto number = static_cast<CFNumberRef>(value);
    if (CFNumberIsFloatType(number)) {
        double real = 0;
        CFNumberGetValue(number, kCFNumberDoubleType, &real);
        return QVariant(real);
    }
    long long integer = 0;
    CFNumberGetValue(number, kCFNumberLongLongType, &integer);
    if (integer < INT_MIN || integer > INT_MAX)
        return QVariant(static_cast<double>(integer));
    return QVariant(static_cast<int>(integer));
}

}  // namespace

bool IsTrustedTool(const std::string& path, const DMFToolLimits& limits)
{
    if (path.empty() || path.front() != '/')
        return false;
    const std::string folder = RealPath(limits.installFolder);
    const std::string tool = RealPath(path);
    if (folder.empty() || tool.empty() || tool.compare(0, folder.size() + 1, folder + "/") != 0)
        return false;
    struct stat info {};
    if (stat(tool.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return false;
    return info.st_uid == 0 && (info.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

std::optional<DMFDiameters> QueryDMFDiameters(const std::string& toolPath, const std::string& deviceURI,
                                              const DMFToolLimits& limits)
{
    if (toolPath.empty() || deviceURI.empty() || !IsTrustedTool(toolPath, limits))
        return std::nullopt;
    std::string key = deviceURI;
    std::replace(key.begin(), key.end(), '/', '.');
    std::transform(key.begin(), key.end(), key.begin(), [](unsigned char c) { return std::tolower(c); });
    const std::string object = std::string(kDMFDataBaseName) + "/" + key + "_DIAMETERS";
    const auto output = RunTool(RealPath(toolPath), {"-system", "query", "-object", object}, limits);
    if (!output || output->empty())
        return std::nullopt;

    __CFOwner<CFDataRef> data(
        CFDataCreate(nullptr, reinterpret_cast<const UInt8*>(output->data()), static_cast<CFIndex>(output->size())));
    __CFOwner<CFPropertyListRef> plist(
        CFPropertyListCreateWithData(nullptr, data, kCFPropertyListImmutable, nullptr, nullptr));
    if (!plist || CFGetTypeID(plist) != CFDictionaryGetTypeID())
        return std::nullopt;
    auto dictionary = static_cast<CFDictionaryRef>(plist.get());
    __CFOwner<CFStringRef> innerKey(
        CFStringCreateWithCString(nullptr, kDMFStorageInnerDiameterKey, kCFStringEncodingUTF8));
    __CFOwner<CFStringRef> outerKey(
        CFStringCreateWithCString(nullptr, kDMFStorageOuterDiameterKey, kCFStringEncodingUTF8));
    DMFDiameters diameters{NumberOf(CFDictionaryGetValue(dictionary, innerKey)),
                           NumberOf(CFDictionaryGetValue(dictionary, outerKey))};
    if (!diameters.inner.isValid() || !diameters.outer.isValid())
        return std::nullopt;
    return diameters;
}

}  // namespace discsettings
