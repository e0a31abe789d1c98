#include "PPDStatementText.h"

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

std::string EscapeOpening(std::string s)
{
    std::size_t pos = 0;
    for (std::size_t p; (p = s.find('<', pos)) != std::string::npos;) {
        bool group = false;
        std::size_t end = 0;
        if (p + 1 < s.size()) {
            char const* closing = s[p + 1] == '<' ? ">>" : ">";
            std::size_t e = s.find(closing, p);
            if (e != std::string::npos) {
                end = e + std::char_traits<char>::length(closing) - 1;
                group = IsGroup(s.substr(p, end - p + 1));
            }
        }
        if (group) {
            pos = end + 1;
        } else {
            s.replace(p, 1, "<3C>");
            pos = p + 4;
        }
    }
    return s;
}

std::string EscapeClosing(std::string s)
{
    std::size_t pos = 0;
    for (std::size_t g; (g = s.find('>', pos)) != std::string::npos;) {
        bool group = false;
        if (g > 0) {
            std::string opening = s[g - 1] == '>' ? "<<" : "<";
            if (g >= opening.size()) {
                std::size_t start = s.rfind(opening, g - opening.size());
                if (start != std::string::npos)
                    group = IsGroup(s.substr(start, g - start + 1));
            }
        }
        if (group) {
            pos = g + 1;
        } else {
            s.replace(g, 1, "<3E>");
            pos = g + 4;
        }
    }
    return s;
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
