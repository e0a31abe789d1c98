#include "pdl/PlaceholderExpansion.h"

#include <trvutils/AQVException.h>

#include <algorithm>
#include <cstddef>
#include <limits>
#include <vector>

namespace {

std::string& Opener()
{
    static std::string opener = "$%";
    return opener;
}

std::string& Closer()
{
    static std::string closer = "%$";
    return closer;
}

// Position of `needle` in [from, end) of `bytes`, or end.
std::size_t Find(unsigned char const* bytes, std::size_t from, std::size_t end, std::string const& needle)
{
    auto const* first = bytes + from;
    auto const* last = bytes + end;
    auto const* found = std::search(first, last, needle.begin(), needle.end(),
                                    [](unsigned char a, char b) { return a == static_cast<unsigned char>(b); });
    return static_cast<std::size_t>(found - bytes);
}

}  // namespace

void SetPlaceholderDelimiters(std::string const& opener, std::string const& closer)
{
    if (opener.empty() || closer.empty())
        throw trvutils::AQVBadParameterException("Empty placeholder delimiter");
    Opener() = opener;
    Closer() = closer;
}

trvutils::ABuffer ExpandPlaceholders(trvutils::ABuffer const& pattern, PDLParameters const& parameters)
{
    std::string const& opener = Opener();
    std::string const& closer = Closer();
    unsigned char const* in = pattern.data();
    std::size_t const length = pattern.size();
    if (length == 0)
        return pattern;

    // Built once: the bytes before each placeholder, then its parameter. The
    // result equals replacing placeholder after placeholder, each time
    // scanning on after the inserted bytes.
    std::vector<unsigned char> out;
    bool replaced = false;
    std::size_t copied = 0;  // bytes of the template already in `out`
    std::size_t pos = 0;
    while (pos < length) {
        std::size_t open = Find(in, pos, length, opener);
        if (open == length)
            break;
        std::size_t const digits = open + opener.size();
        std::size_t close = Find(in, digits, length, closer);
        if (close == length)
            break;  // no closer: the rest is text
        bool allDigits = true;
        std::size_t number = 0;
        bool tooLarge = false;
        for (std::size_t i = digits; i < close; ++i) {
            unsigned char c = in[i];
            if (c < '0' || c > '9') {
                allDigits = false;
                break;
            }
            // Saturates instead of wrapping: any number above the count is
            // "not enough parameters", however many digits it has.
            if (number > (std::numeric_limits<std::size_t>::max() - 9) / 10)
                tooLarge = true;
            else
                number = number * 10 + (c - '0');
        }
        if (!allDigits) {
            pos = digits;  // the opener is text; look again just after it
            continue;
        }
        if (tooLarge || number > parameters.size())
            throw trvutils::AQVBadParameterException("Not enough parameters provided in APrinter::GetPCLString");
        if (number == 0)
            throw trvutils::AQVBadParameterException(
                "Bad parameter number (0) in the XML file in APrinter::GetPCLString");
        trvutils::ABuffer const& parameter = parameters[number - 1];
        out.insert(out.end(), in + copied, in + open);
        if (parameter.size() != 0)
            out.insert(out.end(), parameter.data(), parameter.data() + parameter.size());
        copied = close + closer.size();
        pos = copied;
        replaced = true;
    }
    if (!replaced)
        return pattern;
    out.insert(out.end(), in + copied, in + length);
    return trvutils::ABuffer(out.data(), out.size());
}
