/*
 * Finds a printer's serial number in its device ID string, a run of KEY:value fields separated by
 * semicolons.
 */
#include "DiscTask/KLDPrinterConnection.h"

#include <cctype>

namespace disctask {

namespace {

bool SameWithoutCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    // tolower is defined for unsigned char values and EOF, so a byte above 0x7F must be cast
    // first.
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

}  // namespace

std::string DeviceIDField(std::string_view deviceID, std::string_view key)
{
    std::size_t at = 0;
    while (at < deviceID.size()) {
        std::size_t end = deviceID.find(';', at);
        if (end == std::string_view::npos)
            end = deviceID.size();
        const std::string_view field = deviceID.substr(at, end - at);
        const std::size_t colon = field.find(':');
        // Keys match as a whole and the first match wins: "SN" does not match "SERN", and "sern:
        // A12" gives "A12" for SERN.
        if (colon != std::string_view::npos && SameWithoutCase(field.substr(0, colon), key)) {
            std::string_view value = field.substr(colon + 1);
            while (!value.empty() && value.front() == ' ')
                value.remove_prefix(1);
            return std::string(value);
        }
        // After the last field this is past the end, which stops the loop.
        at = end + 1;
    }
    return {};
}

std::string KLDPrinterConnection::serialNumber()
{
    const auto deviceID = deviceIDString();
    if (!deviceID)
        return {};
    std::string serial = DeviceIDField(*deviceID, "SERN");
    // An empty SERN field counts as missing, so SN is tried then too.
    return serial.empty() ? DeviceIDField(*deviceID, "SN") : serial;
}

}  // namespace disctask
