// What reaches the debug report from outside: the request at the socket
// and the device's ID string, which becomes the answer's text.
#include <cstddef>
#include <cstdint>
#include <string>

#include "KLDCommonLib/KLDDebugReport.h"
#include "KLDCommonLib/KLDRawDeviceIDParser.h"

using namespace kld;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > launchevent::kMaxEventBytes)
        return 0;
    launchevent::Event request;
    std::string error;
    if (launchevent::Decode(data, size, request, error))
        (void)KLDIsDebugUtilityRequest(request);

    const std::string deviceID(reinterpret_cast<const char*>(data), size);
    const std::string report = KLDDebugReportText(deviceID);
    // The answer always travels: its text is UTF-8.
    if (!launchevent::IsUTF8(report) || report.size() > launchevent::kMaxEventBytes - 64)
        __builtin_trap();
    // The printer's controls come as visible escapes: the only control left
    // is the report's own line end, and no mark turns the text around.
    for (char c : report)
        if ((static_cast<unsigned char>(c) < 0x20 && c != '\n') || c == 0x7F)
            __builtin_trap();
    if (report.find("\xE2\x80\xAE") != std::string::npos || report.find("\xC2\x85") != std::string::npos)
        __builtin_trap();
    // Each element is a field of the ID, so there are no more than its
    // separators allow.
    const auto parser = KLDRawDeviceIDParser::withDeviceIDString(deviceID);
    std::size_t colons = 0;
    for (char c : deviceID)
        colons += c == ':';
    if (!parser || parser->elements().size() > colons)
        __builtin_trap();
    return 0;
}
