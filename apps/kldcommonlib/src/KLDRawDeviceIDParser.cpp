/*
 * Breaks a device ID text of the form "KEY:value;KEY:value;" into pairs, appended to elements_ in
 * the order they stand. The factory turns an absent ID into an empty optional, and the constructor
 * then makes one pass over views of the caller's string, copying just the pairs it keeps.
 */
#include "KLDCommonLib/KLDRawDeviceIDParser.h"

#include <string_view>

namespace kld {

std::optional<KLDRawDeviceIDParser> KLDRawDeviceIDParser::withDeviceIDString(const std::optional<std::string>& deviceID)
{
    if (!deviceID)
        return std::nullopt;
    return KLDRawDeviceIDParser(*deviceID);
}

KLDRawDeviceIDParser::KLDRawDeviceIDParser(const std::string& deviceID)
{
    std::string_view rest(deviceID);
    // The cut falls at a byte count, so the last field may lose its end and is still parsed.
    if (rest.size() > kMaxDeviceIDBytes)
        rest = rest.substr(0, kMaxDeviceIDBytes);
    while (!rest.empty()) {
        const std::size_t end = rest.find(';');
        const std::string_view field = rest.substr(0, end);
        // Without a final ';' the last field is still taken, and the empty rest then ends the
        // loop.
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
        const std::size_t colon = field.find(':');
        if (colon == std::string_view::npos)
            continue;
        std::string_view key = field.substr(0, colon);
        // The first colon alone divides a field: "A:b:c" gives key "A" and value "b:c".
        std::string_view value = field.substr(colon + 1);
        // Blanks around a key (a device ID may break lines between fields)
        // and before a value are not part of them.
        const auto trimmed = [](std::string_view s, bool back) {
            constexpr std::string_view blanks = " \t\r\n";
            const std::size_t first = s.find_first_not_of(blanks);
            if (first == std::string_view::npos)
                return std::string_view();
            s.remove_prefix(first);
            if (back)
                s = s.substr(0, s.find_last_not_of(blanks) + 1);
            return s;
        };
        key = trimmed(key, true);
        value = trimmed(value, false);
        if (key.empty())
            continue;
        elements_.push_back({std::string(key), std::string(value)});
    }
}

}  // namespace kld
