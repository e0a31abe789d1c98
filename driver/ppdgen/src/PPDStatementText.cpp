#include "PPDStatementText.h"

#include <string>
#include <utility>
#include <vector>

namespace PPDGeneration {

namespace {

// A candidate runs from "<" to ">"; it is a group when nothing inside opens
// another bracket ("<<" ... ">>" counts as one double group).
bool IsGroup(std::string const& c)
{
    std::size_t n = c.size();
    if (n <= 2)
        return false;
    if (c[1] == '<' && c[n - 2] == '>')
        return n >= 5 && c.find('<', 2) > n - 2;
    return c.find('<', 1) > n - 2;
}

// Escapes each `bracket` of the text as `code` unless `groupEnd` (given the
// text and the bracket's place) finds the bracket in a group: it answers
// where the group ends there, npos for none.
template <class GroupEnd>
std::string EscapeOutsideGroups(std::string s, char bracket, char const* code, GroupEnd groupEnd)
{
    std::size_t pos = 0;
    for (std::size_t p; (p = s.find(bracket, pos)) != std::string::npos;) {
        std::size_t const end = groupEnd(s, p);
        if (end != std::string::npos) {
            pos = end + 1;
        } else {
            s.replace(p, 1, code);
            pos = p + 4;
        }
    }
    return s;
}

std::string EscapeOpening(std::string s)
{
    return EscapeOutsideGroups(std::move(s), '<', "<3C>", [](std::string const& t, std::size_t p) {
        if (p + 1 >= t.size())
            return std::string::npos;
        char const* closing = t[p + 1] == '<' ? ">>" : ">";
        std::size_t const e = t.find(closing, p);
        if (e == std::string::npos)
            return std::string::npos;
        std::size_t const end = e + std::char_traits<char>::length(closing) - 1;
        return IsGroup(t.substr(p, end - p + 1)) ? end : std::string::npos;
    });
}

std::string EscapeClosing(std::string s)
{
    return EscapeOutsideGroups(std::move(s), '>', "<3E>", [](std::string const& t, std::size_t g) {
        if (g == 0)
            return std::string::npos;
        std::string const opening = t[g - 1] == '>' ? "<<" : "<";
        if (g < opening.size())
            return std::string::npos;
        std::size_t const start = t.rfind(opening, g - opening.size());
        return start != std::string::npos && IsGroup(t.substr(start, g - start + 1)) ? g : std::string::npos;
    });
}

}  // namespace

std::string EscapeAngleBrackets(std::string text)
{
    return EscapeClosing(EscapeOpening(std::move(text)));
}

std::string FoldQuotedValue(std::string const& value, std::size_t lineStart)
{
    std::vector<std::string> words(1);
    for (char c : value) {
        if (c == ' ' || c == '\t')
            words.emplace_back();
        else
            words.back() += c;
    }
    std::string result = words[0];
    std::size_t current = lineStart + words[0].size();
    for (std::size_t k = 1; k < words.size(); ++k) {
        std::size_t b = words[k].size();
        if (current + 1 + b < 255) {
            result += ' ';
            current += 1 + b;
        } else {
            result += '\n';
            current = b;
        }
        result += words[k];
    }
    return result;
}

std::size_t CharacterCount(std::string const& text)
{
    std::size_t count = 0;
    for (unsigned char c : text) {
        if ((c & 0xC0) != 0x80)
            ++count;
        if (c >= 0xF0)
            ++count;  // a surrogate pair
    }
    return count;
}

}  // namespace PPDGeneration
