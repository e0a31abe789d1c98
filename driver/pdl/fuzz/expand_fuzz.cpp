// Expands a random template with random parameters. Input: one byte n (the
// parameter count, 0 to 7), n bytes of parameter lengths (0 to 15 each),
// the parameters, then the template. Only the two placeholder errors may
// come out; the result must equal a plain step-by-step reference.
#include <pdl/PlaceholderExpansion.h>

#include <trvutils/AQVException.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Replaces one placeholder at a time, rescanning after the inserted bytes.
// Answers false where the expansion must raise.
bool Reference(std::string text, PDLParameters const& parameters, std::string& out)
{
    std::size_t pos = 0;
    for (;;) {
        std::size_t open = text.find("$%", pos);
        if (open == std::string::npos)
            break;
        std::size_t close = text.find("%$", open + 2);
        if (close == std::string::npos)
            break;
        std::string digits = text.substr(open + 2, close - open - 2);
        if (digits.find_first_not_of("0123456789") != std::string::npos) {
            pos = open + 2;
            continue;
        }
        std::size_t first = digits.find_first_not_of('0');
        std::string significant = first == std::string::npos ? "" : digits.substr(first);
        if (significant.size() > 2 || (!significant.empty() && std::stoul(significant) > parameters.size()))
            return false;
        if (significant.empty())
            return false;
        trvutils::ABuffer const& p = parameters[std::stoul(significant) - 1];
        std::string inserted(reinterpret_cast<char const*>(p.data()), p.size());
        text = text.substr(0, open) + inserted + text.substr(close + 2);
        pos = open + inserted.size();
    }
    out = text;
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size)
{
    if (size < 1)
        return 0;
    std::size_t const count = data[0] % 8;
    if (size < 1 + count)
        return 0;
    std::size_t at = 1 + count;
    PDLParameters parameters;
    for (std::size_t i = 0; i < count; ++i) {
        std::size_t length = data[1 + i] % 16;
        if (at + length > size)
            length = size - at;
        parameters.emplace_back(data + at, length);
        at += length;
    }
    trvutils::ABuffer pattern(data + at, size - at);
    std::string expected;
    bool const valid =
        Reference(std::string(reinterpret_cast<char const*>(data + at), size - at), parameters, expected);
    try {
        trvutils::ABuffer result = ExpandPlaceholders(pattern, parameters);
        if (!valid || result.size() != expected.size() ||
            (result.size() != 0 && std::memcmp(result.data(), expected.data(), result.size()) != 0))
            std::abort();
    } catch (trvutils::AQVBadParameterException const& e) {
        if (valid)
            std::abort();
        std::string const text = e.what();
        if (text.rfind("Not enough parameters provided in APrinter::GetPCLString", 0) != 0 &&
            text.rfind("Bad parameter number (0) in the XML file in APrinter::GetPCLString", 0) != 0)
            std::abort();
    }
    return 0;
}
