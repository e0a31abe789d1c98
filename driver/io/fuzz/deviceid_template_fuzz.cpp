// Device-ID templates from the bundle's "Connections": any bytes either
// format (each "%@" replaced by the text) or raise the bad-parameter error.
#include "DeviceIDTemplate.h"

#include <trvutils/AQVException.h>

#include <CoreFoundation/CoreFoundation.h>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size)
{
    CFStringRef format =
        CFStringCreateWithBytes(nullptr, data, static_cast<CFIndex>(size), kCFStringEncodingUTF8, false);
    if (format == nullptr)
        return 0;
    trvutils::AQVString const text("X");
    try {
        trvutils::AQVString const result = FormatDeviceIDTemplate(trvutils::AQVString(format), text);
        // Every "%@" grows the result by no more than the text's length.
        if (result.GetLength() > static_cast<unsigned long long>(CFStringGetLength(format)))
            std::abort();
    } catch (trvutils::AQVBadParameterException const&) {
    }
    CFRelease(format);
    return 0;
}
