/*
 * Reads option text into a map ordered by name without regard to case, and writes the map out as
 * text again. Parse cuts the text into names and values and hands each pair to Set, so a later
 * value replaces an earlier one of the same name. Set and Remove mark the vector behind GetOptions
 * as stale, and the next GetOptions fills it anew. CompareNames, the order of the map, also serves
 * the PPD reader's searches.
 */
#include <queueppd/JobOptionList.h>
#include <queueppd/PPDView.h>

#include <cstring>
#include <string_view>

namespace {

bool IsSpace(char c)
{
    return c == ' ' || c == '\f' || c == '\n' || c == '\r' || c == '\t' || c == '\v';
}

// Takes a signed char so that bytes from 0x80 up are negative and sort before all ASCII, whatever
// the platform's plain char is.
int Lower(signed char c)
{
    return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c;
}

bool StartsWithNo(char const* name)
{
    return Lower(static_cast<signed char>(name[0])) == 'n' && Lower(static_cast<signed char>(name[1])) == 'o';
}

}  // namespace

int CompareNames(char const* a, char const* b)
{
    for (; *a != '\0' && *b != '\0'; ++a, ++b) {
        int const x = Lower(static_cast<signed char>(*a));
        int const y = Lower(static_cast<signed char>(*b));
        if (x != y)
            return x < y ? -1 : 1;
    }
    if (*a == '\0' && *b == '\0')
        return 0;
    // A name that is the beginning of the other comes first: "media" before "MediaType".
    return *a != '\0' ? 1 : -1;
}

bool JobOptionList::NameOrder::operator()(std::string const& a, std::string const& b) const
{
    return CompareNames(a.c_str(), b.c_str()) < 0;
}

std::vector<JobOption> const& JobOptionList::GetOptions() const
{
    // Refilling happens in place, so references to elements of the list do not outlast a change
    // followed by another call.
    if (!listed_) {
        list_.clear();
        for (auto const& [name, value] : options_)
            list_.push_back({name, value});
        listed_ = true;
    }
    return list_;
}

char const* JobOptionList::Get(char const* name) const
{
    if (name == nullptr)
        return nullptr;
    auto const found = options_.find(name);
    // The pointer leads into the map's own string: it holds until that option is set again or
    // removed.
    return found != options_.end() ? found->second.c_str() : nullptr;
}

void JobOptionList::Set(char const* name, char const* value)
{
    if (name == nullptr || *name == '\0' || value == nullptr)
        return;
    // The two names of the print quality exclude each other.
    if (CompareNames(name, "cupsPrintQuality") == 0)
        options_.erase("print-quality");
    else if (CompareNames(name, "print-quality") == 0)
        options_.erase("cupsPrintQuality");
    // The name keeps the case it was first given in.
    options_[name] = value;
    listed_ = false;
}

bool JobOptionList::Remove(char const* name)
{
    if (name == nullptr)
        return false;
    auto const found = options_.find(name);
    if (found == options_.end())
        return false;
    // Only the name byte for byte, as the driver's list removes it.
    if (found->first == name) {
        options_.erase(found);
        listed_ = false;
    }
    // Also true when the name is there in another case and was therefore left in place.
    return true;
}

void JobOptionList::Parse(char const* text)
{
    if (text == nullptr)
        return;
    // One pass over the text: each backslash, quote and blank libcups takes
    // out is skipped rather than moved over.
    std::string_view s = text;
    // "{name=value ...}" is read as its members.
    if (s.size() > 1 && s.front() == '{' && s.back() == '}')
        s = s.substr(1, s.size() - 2);
    std::size_t const n = s.size();
    std::size_t r = 0;
    while (r < n && IsSpace(s[r]))
        ++r;
    while (r < n) {
        std::size_t const nameStart = r;
        while (r < n && std::strchr("\f\n\r\t\v =", s[r]) == nullptr)
            ++r;
        // An "=" where a name should begin ends the reading; the options found before it stay.
        if (r == nameStart)
            break;
        std::string const name(s.substr(nameStart, r - nameStart));
        while (r < n && IsSpace(s[r]))
            ++r;
        // A word without "=" is a switch: "collate" gives collate=true, "nocollate" gives
        // collate=false. A bare "no" leaves an empty name, which Set ignores.
        if (r >= n || s[r] != '=') {
            if (StartsWithNo(name.c_str()))
                Set(name.c_str() + 2, "false");
            else
                Set(name.c_str(), "true");
            continue;
        }
        ++r;
        std::string value;
        // A value is made of pieces up to a blank. Quotes and braces count only where a piece
        // begins: "a b",'c d' becomes a b,c d. With "a= b" the value of a is empty and b is read
        // as a switch.
        while (r < n && !IsSpace(s[r])) {
            char const c = s[r];
            if (c == ',') {
                value += c;
                ++r;
            } else if (c == '\'' || c == '"') {
                ++r;
                // Blanks are kept inside quotes, and a backslash gives way to the character after
                // it. A quote that is not closed runs to the end of the text.
                while (r < n && s[r] != c) {
                    if (s[r] == '\\' && r + 1 < n)
                        ++r;
                    value += s[r++];
                }
                if (r < n)
                    ++r;
            } else if (c == '{') {
                // Counts nested braces, so "{a={b=1}}" ends at the second "}". An escaped brace is
                // copied without its backslash and not counted.
                int depth = 0;
                while (r < n) {
                    char const d = s[r];
                    if (d == '\\' && r + 1 < n) {
                        value += s[r + 1];
                        r += 2;
                        continue;
                    }
                    value += d;
                    ++r;
                    if (d == '{') {
                        ++depth;
                    } else if (d == '}' && --depth == 0) {
                        break;
                    }
                }
            } else {
                while (r < n && !IsSpace(s[r])) {
                    if (s[r] == '\\' && r + 1 < n)
                        ++r;
                    value += s[r++];
                }
            }
        }
        if (r < n)
            ++r;
        while (r < n && IsSpace(s[r]))
            ++r;
        Set(name.c_str(), value.c_str());
    }
}

std::string JobOptionList::Representation() const
{
    std::string text;
    for (auto const& [name, value] : options_) {
        text += name;
        text += "=\"";
        // The escapes are those Parse takes out between quotes: a"b is written as "a\"b" and read
        // back as a"b.
        for (char const c : value) {
            if (c == '\\' || c == '"' || c == '\'')
                text += '\\';
            text += c;
        }
        text += "\" ";
    }
    return text;
}
