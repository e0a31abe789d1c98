/*
 * Holds small helpers shared by the library: the system version, a log with a replaceable sink,
 * percent escapes and hex digits. Log lines go to the sink if one is set, otherwise to stderr.
 */
#include "KLDCommonLib/KLDFunctions.h"

#include <Core/DMHelpers.h>
#include <LaunchEvent/DeviceURI.h>

#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <utility>
#include <vector>

namespace kld {

namespace {

std::mutex sinkLock;
std::function<void(const std::string&)> logSink;

}  // namespace

int SystemVersion()
{
    return static_cast<int>(DMGetLocalSysVersion());
}

void KLDLog(const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    va_list copy;
    // The first vsnprintf, which only measures, uses up its argument list, so the second needs one
    // of its own.
    va_copy(copy, arguments);
    const int size = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    std::string line;
    if (size > 0) {
        std::vector<char> buffer(static_cast<std::size_t>(size) + 1);
        std::vsnprintf(buffer.data(), buffer.size(), format, arguments);
        line.assign(buffer.data(), static_cast<std::size_t>(size));
    }
    va_end(arguments);
    std::lock_guard<std::mutex> hold(sinkLock);
    if (logSink)
        logSink(line);
    else
        std::fprintf(stderr, "%s\n", line.c_str());
}

void KLDSetLogSink(std::function<void(const std::string&)> sink)
{
    std::lock_guard<std::mutex> hold(sinkLock);
    logSink = std::move(sink);
}

std::string stringByAddingPercentEscapes(std::string_view value)
{
    return launchevent::EscapeURIComponent(value);
}

int HexDigitValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    // Callers test for a negative result to tell a character that is no hex digit.
    return -1;
}

}  // namespace kld
