/*
 * Builds the PJL requests of the disc settings exchange and parses the printer's answers. A
 * request is a list of lines framed by the exit sequence at both ends, so requests can be joined
 * and sent as one. The parser accepts a single exact shape: an echo of the inquiry, two KEY=value
 * lines in the given order, and a form feed as the last byte. Any deviation yields nullopt, never
 * a partial result.
 */
#include "DiscTask/DiscExchange.h"

namespace disctask {

namespace {

constexpr std::string_view kUEL = "\x1B%-12345X";

// The next line without its end ("\r\n" or "\n"); false when no line end
// is left.
bool NextLine(std::string_view& text, std::string_view& line)
{
    const std::size_t end = text.find('\n');
    if (end == std::string_view::npos)
        return false;
    line = text.substr(0, end);
    if (!line.empty() && line.back() == '\r')
        line.remove_suffix(1);
    text.remove_prefix(end + 1);
    return true;
}

std::optional<int> Value(std::string_view line, std::string_view key)
{
    // The size test comes first so that line[key.size()] is inside the line; requiring "=" there
    // keeps a longer key with the same beginning from matching.
    if (line.size() <= key.size() || line.compare(0, key.size(), key) != 0 || line[key.size()] != '=')
        return std::nullopt;
    std::string_view digits = line.substr(key.size() + 1);
    bool negative = false;
    if (!digits.empty() && (digits.front() == '-' || digits.front() == '+')) {
        negative = digits.front() == '-';
        digits.remove_prefix(1);
    }
    // Checked after the sign is gone, so "-99999" passes and "100000" does not. Five digits also
    // keep the sum below from overflowing.
    if (digits.empty() || digits.size() > 5)
        return std::nullopt;
    long value = 0;
    for (const char c : digits) {
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + (c - '0');
    }
    if (value > kMaxDiscAnswerValue)
        return std::nullopt;
    return static_cast<int>(negative ? -value : value);
}

}  // namespace

std::string DiscRequest(std::initializer_list<std::string> lines)
{
    std::string request(kUEL);
    request += "@PJL\r\n";
    for (const std::string& line : lines) {
        request += line;
        request += "\r\n";
    }
    request += kUEL;
    return request;
}

std::optional<std::array<int, 2>> ParseDiscAnswer(std::string_view answer, std::string_view variable,
                                                  std::string_view first, std::string_view second)
{
    if (answer.size() > kMaxDiscAnswerBytes || answer.empty() || answer.back() != '\f')
        return std::nullopt;
    std::string_view text = answer.substr(0, answer.size() - 1);
    std::string_view line;
    // substr(13) throws on a shorter line; it is reached only after the first 13 characters have
    // matched.
    if (!NextLine(text, line) || line.substr(0, 13) != "@PJL INQUIRE " || line.substr(13) != variable)
        return std::nullopt;
    std::array<int, 2> values{};
    for (std::size_t i = 0; i < 2; ++i) {
        if (!NextLine(text, line))
            return std::nullopt;
        const auto value = Value(line, i == 0 ? first : second);
        if (!value)
            return std::nullopt;
        values[i] = *value;
    }
    // With the form feed cut off, nothing may remain after the second value.
    if (!text.empty())
        return std::nullopt;
    return values;
}

}  // namespace disctask
