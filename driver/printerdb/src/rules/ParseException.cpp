/*
 * Carries a parse error's message and the inclusive range of text it concerns; a single position
 * is a range with equal ends.
 */
#include <printerdb/ParseException.h>

#include <printerdb/JSParseToken.h>

#include <utility>

ParseException::ParseException(std::string message, std::size_t start, std::size_t end)
    : message_(std::move(message)), start_(start), end_(end)
{
}

ParseException::ParseException(std::string message, std::size_t position)
    : ParseException(std::move(message), position, position)
{
}

ParseException::ParseException(std::string message, JSParseToken const& token)
    : ParseException(std::move(message), token.fStart, token.fEnd)
{
}

ParseException::~ParseException() = default;

char const* ParseException::what() const noexcept
{
    return message_.c_str();
}

// Moves a range within one rule to the enclosing text: for a rule that starts at 40, an error at 3
// to 5 becomes 43 to 45. The message is unchanged.
void ParseException::Offset(std::size_t distance)
{
    start_ += distance;
    end_ += distance;
}
