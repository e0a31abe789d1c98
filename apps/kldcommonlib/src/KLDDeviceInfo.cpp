/*
 * Wraps a record of device properties and derives the model and the connection type from its URI.
 * The factory methods give an object only for a record with a non-empty URI, so the other methods
 * can count on one.
 */
#include "KLDCommonLib/KLDDeviceInfo.h"

#include <string_view>
#include <utility>

#include "KLDCommonLib/KLDConstants.h"
#include "KLDCommonLib/KLDFunctions.h"

namespace kld {

namespace {

std::string Unescape(std::string_view text)
{
    std::string plain;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Both digits must lie inside the text: "%20" gives 2 * 16 + 0 = 32, a space, while a cut
        // "%2" or a "%zz" is kept as it stands.
        if (text[i] == '%' && i + 2 < text.size() && HexDigitValue(text[i + 1]) >= 0 &&
            HexDigitValue(text[i + 2]) >= 0) {
            plain.push_back(static_cast<char>(HexDigitValue(text[i + 1]) * 16 + HexDigitValue(text[i + 2])));
            i += 2;
        } else {
            plain.push_back(text[i]);
        }
    }
    return plain;
}

}  // namespace

std::optional<KLDDeviceInfo> KLDDeviceInfo::deviceInfoWithDictionary(const KLDDeviceRecord& record)
{
    const auto uri = record.find(std::string(kKLDDeviceInfoURIKey));
    if (uri == record.end() || uri->second.empty())
        return std::nullopt;
    return KLDDeviceInfo(record);
}

std::optional<KLDDeviceInfo> KLDDeviceInfo::deviceInfoWithURI(const std::string& uri)
{
    return deviceInfoWithDictionary({{std::string(kKLDDeviceInfoURIKey), uri}});
}

std::string KLDDeviceInfo::value(std::string_view key) const
{
    const auto found = record_.find(std::string(key));
    // A missing key and an empty value look the same to the caller.
    return found == record_.end() ? std::string() : found->second;
}

std::string KLDDeviceInfo::uri() const
{
    return value(kKLDDeviceInfoURIKey);
}
std::string KLDDeviceInfo::name() const
{
    return value(kKLDDeviceInfoNameKey);
}
std::string KLDDeviceInfo::queueID() const
{
    return value(kKLDDeviceInfoQueueIDKey);
}

std::string KLDDeviceInfo::model() const
{
    const std::string address = uri();
    constexpr std::string_view kUSBScheme = "usb://";
    if (address.compare(0, kUSBScheme.size(), kUSBScheme) != 0)
        return {};
    const std::size_t slash = address.find('/', kUSBScheme.size());
    if (slash == std::string::npos)
        return {};
    const std::size_t end = address.find('?', slash + 1);
    return Unescape(std::string_view(address).substr(slash + 1, end == std::string::npos ? end : end - slash - 1));
}

// The scheme is compared with case. An address without a colon, or with a scheme not listed here,
// counts as a network one.
int KLDDeviceInfo::connectionType() const
{
    const std::string address = uri();
    const std::size_t colon = address.find(':');
    const std::string scheme = colon == std::string::npos ? std::string() : address.substr(0, colon);
    if (scheme == "usb")
        return kUSB;
    if (scheme == "bluetooth")
        return kBluetooth;
    if (scheme == "pap")
        return kAppleTalk;
    return kNetwork;
}

}  // namespace kld
