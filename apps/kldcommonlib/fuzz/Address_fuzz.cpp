// Printer address strings of launch events, to a device URI.
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>

#include "KLDCommonLib/KLDAppleEventListener.h"

using namespace kld;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > 64 * 1024)
        return 0;
    std::map<std::string, std::string> pairs;
    const auto uri = DeviceURIFromAddressString(std::string(reinterpret_cast<const char*>(data), size), pairs);
    // An escaped value never brings a "#" into the URI.
    if (uri && uri->compare(0, 6, "usb://") == 0 && uri->find('#') != std::string::npos)
        __builtin_trap();
    return 0;
}
