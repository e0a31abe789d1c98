#include "PrinterSelector/IPAddressEntry.h"

#include <vector>

namespace selector {

namespace {

// The code points of a UTF-8 text; a byte that starts no sequence stands
// for itself.
std::vector<char32_t> CodePoints(const std::string& text)
{
    std::vector<char32_t> points;
    for (std::size_t i = 0; i < text.size();) {
        const auto byte = static_cast<unsigned char>(text[i]);
        std::size_t length = byte < 0x80 ? 1
            : (byte >> 5) == 0x6         ? 2
            : (byte >> 4) == 0xE         ? 3
            : (byte >> 3) == 0x1E        ? 4
                                         : 1;
        if (i + length > text.size())
            length = 1;
        char32_t point = length == 1 ? byte : byte & (0x7F >> length);
        for (std::size_t k = 1; k < length; ++k)
            point = point << 6 | (static_cast<unsigned char>(text[i + k]) & 0x3F);
        points.push_back(point);
        i += length;
    }
    return points;
}

}  // namespace

std::string IPAddressRefusal(long a, long b, long c, long d)
{
    if (a > 255 || b > 255 || c > 255 || d > 255)
        return "eillegalIPAddressOneOrMoreOctetsGreaterThan255";
    if (a == 0 && b == 0 && c == 0 && d == 0)
        return "eillegalIPAddressAllZeroes";
    if (a == 255 && b == 255 && c == 255 && d == 255)
        return "eillegalIPAddressAll255";
    // The loopback network is this computer itself: no printer is found
    // there, and an address of it would reach no printer from elsewhere.
    if (a == 127)
        return "eillegalIPAddressLoopback";
    if (a < 1 || a > 223)
        return "eillegalIPAddressFirstOctet";
    return "";
}

bool LimitedNumberFormatter::IsPartialStringValid(const std::string& proposed, const std::string& original) const
{
    const std::vector<char32_t> text = CodePoints(proposed);
    bool valid = text.size() <= limit_;
    for (char32_t c : text)
        valid = valid && c >= U'0' && c <= U'9';
    if (text.size() > limit_ && delegate_.limitDidExceed)
        delegate_.limitDidExceed();
    if (text.size() == CodePoints(original).size() + 1 && delegate_.didReceiveChar)
        delegate_.didReceiveChar(text.back());
    return valid;
}

}  // namespace selector
