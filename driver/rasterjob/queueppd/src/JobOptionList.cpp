#include <queueppd/JobOptionList.h>
#include <queueppd/PPDView.h>

#include <cstring>
#include <string_view>

namespace {

bool IsSpace(char c)
{
    return c == ' ' || c == '\f' || c == '\n' || c == '\r' || c == '\t' || c == '\v';
}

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
    return *a != '\0' ? 1 : -1;
}

std::size_t JobOptionList::Find(char const* name, bool& same) const
{
    std::size_t low = 0;
    std::size_t high = options_.size();
    while (low < high) {
        std::size_t const middle = low + (high - low) / 2;
        if (CompareNames(options_[middle].name.c_str(), name) < 0)
            low = middle + 1;
        else
            high = middle;
    }
    same = low < options_.size() && CompareNames(options_[low].name.c_str(), name) == 0;
    return low;
}

char const* JobOptionList::Get(char const* name) const
{
    if (name == nullptr)
        return nullptr;
    bool same = false;
    std::size_t const at = Find(name, same);
    return same ? options_[at].value.c_str() : nullptr;
}

void JobOptionList::Set(char const* name, char const* value)
{
    if (name == nullptr || *name == '\0' || value == nullptr)
        return;
    // The two names of the print quality exclude each other.
    char const* other = nullptr;
    if (CompareNames(name, "cupsPrintQuality") == 0)
        other = "print-quality";
    else if (CompareNames(name, "print-quality") == 0)
        other = "cupsPrintQuality";
    if (other != nullptr) {
        for (auto it = options_.begin(); it != options_.end(); ++it) {
            if (CompareNames(other, it->name.c_str()) == 0) {
                options_.erase(it);
                break;
            }
        }
    }
    std::string kept = value;
    bool same = false;
    std::size_t const at = Find(name, same);
    if (same)
        options_[at].value = std::move(kept);
    else
        options_.insert(options_.begin() + static_cast<std::ptrdiff_t>(at), JobOption{name, std::move(kept)});
}

bool JobOptionList::Remove(char const* name)
{
    if (name == nullptr || Get(name) == nullptr)
        return false;
    // Built again option by option, as the driver's list is.
    std::vector<JobOption> old;
    old.swap(options_);
    for (JobOption const& option : old) {
        if (option.name != name)
            Set(option.name.c_str(), option.value.c_str());
    }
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
        if (r == nameStart)
            break;
        std::string const name(s.substr(nameStart, r - nameStart));
        while (r < n && IsSpace(s[r]))
            ++r;
        if (r >= n || s[r] != '=') {
            if (StartsWithNo(name.c_str()))
                Set(name.c_str() + 2, "false");
            else
                Set(name.c_str(), "true");
            continue;
        }
        ++r;
        std::string value;
        while (r < n && !IsSpace(s[r])) {
            char const c = s[r];
            if (c == ',') {
                value += c;
                ++r;
            } else if (c == '\'' || c == '"') {
                ++r;
                while (r < n && s[r] != c) {
                    if (s[r] == '\\' && r + 1 < n)
                        ++r;
                    value += s[r++];
                }
                if (r < n)
                    ++r;
            } else if (c == '{') {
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
    for (JobOption const& option : options_) {
        text += option.name;
        text += "=\"";
        for (char const c : option.value) {
            if (c == '\\' || c == '"' || c == '\'')
                text += '\\';
            text += c;
        }
        text += "\" ";
    }
    return text;
}
