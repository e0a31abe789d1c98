#include "PrinterSelector/NetworkSweep.h"

#include <Tolvast/TCPIPPrinterAddress.h>

#include <LaunchEvent/LaunchEvent.h>

#include <utility>

namespace selector {

namespace {

constexpr int kSweepTimeout = 1;
constexpr int kRecheckTimeout = 2;
constexpr int kHostsPerPass = 255;

}  // namespace

DeviceIDQuery SnmpDeviceIDQuery()
{
    return [](const std::string& host, int timeout) {
        return tolvast::TCPIPPrinterAddress::SnmpGet(host.c_str(), kDeviceIDObject, timeout);
    };
}

bool UsableDeviceID(const std::optional<std::string>& answer)
{
    return answer && !answer->empty() && answer->size() <= kMaxDeviceIDBytes && launchevent::IsUTF8(*answer);
}

std::optional<std::string> NetworkPrefix(const std::string& address)
{
    const std::size_t dot = address.rfind('.');
    if (dot == std::string::npos)
        return std::nullopt;
    return address.substr(0, dot);
}

NetworkSweep::NetworkSweep(std::string prefix, FoundPrinterList& found, DeviceIDQuery query)
    : prefix_(std::move(prefix)), found_(found), query_(std::move(query))
{
}

void NetworkSweep::RunPass(const std::function<bool()>& keepGoing)
{
    for (std::size_t i = known_.size(); i-- > 0;) {
        std::optional<std::string> answer;
        try {
            answer = query_(known_[i].host, kRecheckTimeout);
        } catch (...) {
            answer.reset();
        }
        if (UsableDeviceID(answer))
            continue;
        found_.Removed({known_[i].printer});
        known_.erase(known_.begin() + static_cast<std::ptrdiff_t>(i));
    }
    for (int host = 0; host < kHostsPerPass; ++host) {
        if (keepGoing && !keepGoing())
            return;
        const std::string address = prefix_ + "." + std::to_string(host);
        const std::optional<std::string> answer = query_(address, kSweepTimeout);
        if (!UsableDeviceID(answer))
            continue;
        bool seen = false;
        for (const Known& known : known_)
            seen = seen || known.deviceID == *answer;
        if (seen)
            continue;
        std::optional<PrinterDict> printer = PrinterDict::FromTexts(
            {{"DeviceURI", *answer}, {"DeviceID", *answer}, {"ConnectionType", "Wendrel"}, {"IPAddress", address}});
        if (!printer)
            continue;
        known_.push_back(Known{address, *answer, *printer});
        found_.Found({*printer});
    }
}

}  // namespace selector
