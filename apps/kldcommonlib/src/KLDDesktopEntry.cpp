/*
 * Reads and writes the "[Desktop Entry]" group of a desktop entry file as an ordered list of keys
 * and values. Writing checks each key and escapes each value; reading trims blanks and undoes the
 * escapes, so a written value comes back unchanged. Reading skips lines it can't use, while
 * writing fails as a whole on one bad key or value.
 */
#include "KLDCommonLib/KLDDesktopEntry.h"

#include <LaunchEvent/LaunchEvent.h>

namespace kld {

namespace {

constexpr std::string_view kGroup = "[Desktop Entry]";

// Accepts letters, digits and '-', with an optional locale at the end: "Name" and "Name[de]" pass,
// "Name[]" and "[de]" do not. As '=' is refused as well, the first '=' of a line always ends the
// key.
bool IsKey(std::string_view key)
{
    const std::size_t bracket = key.find('[');
    const std::string_view name = key.substr(0, bracket);
    if (name.empty())
        return false;
    for (char c : name)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-'))
            return false;
    if (bracket == std::string_view::npos)
        return true;
    // A locale: "[" then no brackets, spaces or line ends, then "]" last.
    const std::string_view locale = key.substr(bracket + 1);
    if (locale.size() < 2 || locale.back() != ']')
        return false;
    for (char c : locale.substr(0, locale.size() - 1))
        if (c == '[' || c == ']' || c == ' ' || c == '=' || static_cast<unsigned char>(c) < 0x20)
            return false;
    return true;
}

std::string_view TrimBlanks(std::string_view s)
{
    const std::size_t first = s.find_first_not_of(" \t");
    if (first == std::string_view::npos)
        return {};
    return s.substr(first, s.find_last_not_of(" \t") - first + 1);
}

std::string UnescapeEntryValue(std::string_view value)
{
    std::string out;
    for (std::size_t i = 0; i < value.size(); ++i) {
        // A backslash at the very end has nothing to escape and is kept as it is.
        if (value[i] != '\\' || i + 1 == value.size()) {
            out += value[i];
            continue;
        }
        switch (value[++i]) {
        case 's':
            out += ' ';
            break;
        case 'n':
            out += '\n';
            break;
        case 't':
            out += '\t';
            break;
        case 'r':
            out += '\r';
            break;
        case '\\':
            out += '\\';
            break;
        default:
            // Unknown escapes keep their backslash, so "\;" stays "\;" for whoever splits the
            // value later.
            out += '\\';
            out += value[i];
        }
    }
    return out;
}

}  // namespace

std::optional<std::string> KLDDesktopEntry::value(std::string_view key) const
{
    // With duplicate keys the first one wins.
    for (const auto& [k, v] : values)
        if (k == key)
            return v;
    return std::nullopt;
}

std::string KLDDesktopEntryEscape(std::string_view value)
{
    const std::size_t first = value.find_first_not_of(' ');
    const std::size_t last = value.find_last_not_of(' ');
    std::string out;
    for (std::size_t i = 0; i < value.size(); ++i) {
        switch (const char c = value[i]) {
        case ' ':
            // Outer spaces become "\s" because the reader trims blanks around a value. In " a b "
            // first is 1 and last is 3, so the spaces at 0 and 4 are escaped and the one at 2
            // stays. A value of spaces alone is escaped throughout.
            out += first == std::string_view::npos || i < first || i > last ? "\\s" : " ";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\\':
            out += "\\\\";
            break;
        default:
            out += c;
        }
    }
    return out;
}

// Quotes one argument for an Exec value: a"b% becomes "a\"b%%", the percent sign doubled so that
// it doesn't start a field code. This is a separate layer from KLDDesktopEntryEscape, which
// doubles the backslashes again when the entry is written: $ becomes \$ here and \\$ in the file.
std::string KLDDesktopEntryExecArgument(std::string_view argument)
{
    std::string out = "\"";
    for (char c : argument) {
        if (c == '"' || c == '`' || c == '$' || c == '\\')
            out += '\\';
        if (c == '%')
            out += '%';
        out += c;
    }
    return out + "\"";
}

std::optional<std::string> KLDDesktopEntryText(const KLDDesktopEntry& entry)
{
    std::string text = std::string(kGroup) + "\n";
    for (const auto& [key, value] : entry.values) {
        // A key that fails IsKey would be skipped on reading, so it is refused here instead of
        // being lost.
        if (!IsKey(key) || !launchevent::IsUTF8(value) || value.find('\0') != std::string::npos)
            return std::nullopt;
        text += key + "=" + KLDDesktopEntryEscape(value) + "\n";
    }
    return text;
}

std::optional<KLDDesktopEntry> KLDDesktopEntryFromText(std::string_view text)
{
    if (text.size() > KLDDesktopEntry::kMaxBytes || !launchevent::IsUTF8(text))
        return std::nullopt;
    KLDDesktopEntry entry;
    bool inGroup = false, seen = false;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        // The last line may lack its line end; the rest is then empty and the loop stops after it.
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        const std::string_view trimmed = TrimBlanks(line);
        if (trimmed.empty() || trimmed.front() == '#')
            continue;
        if (trimmed.front() == '[') {
            // Only the first "[Desktop Entry]" group is read.
            if (inGroup)
                break;
            // Another group before the wanted one leaves both flags false. Once seen is true it
            // stays so, as the next header ends the loop.
            inGroup = seen = trimmed == kGroup;
            continue;
        }
        const std::size_t equals = line.find('=');
        if (!inGroup || equals == std::string_view::npos)
            continue;
        const std::string_view key = TrimBlanks(line.substr(0, equals));
        if (!IsKey(key))
            continue;
        // Blanks are trimmed before the escapes are undone, or a leading "\s" would be lost: "
        // \sA" becomes "\sA" and then " A".
        entry.values.emplace_back(std::string(key), UnescapeEntryValue(TrimBlanks(line.substr(equals + 1))));
    }
    if (!seen)
        return std::nullopt;
    return entry;
}

}  // namespace kld
