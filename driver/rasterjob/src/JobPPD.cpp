#include <rasterjob/JobPPD.h>

#include <array>
#include <sstream>

namespace {

char const kProfileStatement[] = "*cupsICCProfile ..";

// A choice keyword as a PPD main keyword allows it: printable, no space,
// slash or colon.
bool IsKeyword(std::string const& text)
{
    if (text.empty() || text.size() > 40)
        return false;
    for (char const c : text) {
        auto const u = static_cast<unsigned char>(c);
        if (u < 33 || u > 126 || c == '/' || c == ':')
            return false;
    }
    return true;
}

bool StartsWith(std::string const& line, std::string const& prefix)
{
    return line.compare(0, prefix.size(), prefix) == 0;
}

std::string Trimmed(std::string text)
{
    while (!text.empty() && (text.back() == '\r' || text.back() == ' ' || text.back() == '\t'))
        text.pop_back();
    std::size_t start = 0;
    while (start < text.size() && (text[start] == ' ' || text[start] == '\t'))
        ++start;
    return text.substr(start);
}

// The value of a "*Name: value" statement of `line`, or nothing.
bool StatementValue(std::string const& line, std::string const& name, std::string& value)
{
    std::string const prefix = "*" + name + ":";
    if (!StartsWith(line, prefix))
        return false;
    value = Trimmed(line.substr(prefix.size()));
    return true;
}

}  // namespace

std::string JobPPDText(std::string const& ppd, std::function<std::string(std::string const&)> const& choice)
{
    std::array<std::string, 3> keywords {"ColorModel", "MediaType", "Resolution"};
    std::array<std::string, 3> values;
    std::istringstream first(ppd);
    std::string line;
    while (std::getline(first, line)) {
        for (std::size_t i = 0; i < keywords.size(); ++i) {
            std::string value;
            if (StatementValue(line, "cupsICCQualifier" + std::to_string(i + 1), value) && IsKeyword(value))
                keywords[i] = value;
        }
    }
    for (std::size_t i = 0; i < keywords.size(); ++i) {
        std::string const asked = choice(keywords[i]);
        if (IsKeyword(asked))
            values[i] = asked;
    }
    // The PPD's own default where the job asks for nothing.
    std::istringstream second(ppd);
    while (std::getline(second, line)) {
        for (std::size_t i = 0; i < keywords.size(); ++i) {
            std::string value;
            if (values[i].empty() && StatementValue(line, "Default" + keywords[i], value))
                values[i] = value;
        }
    }

    std::string out;
    out.reserve(ppd.size() + 256);
    std::istringstream third(ppd);
    while (std::getline(third, line)) {
        bool replaced = false;
        for (std::size_t i = 0; i < keywords.size() && !replaced; ++i) {
            std::string value;
            if (StatementValue(line, "Default" + keywords[i], value) && !values[i].empty()) {
                out += "*Default" + keywords[i] + ": " + values[i] + "\n";
                replaced = true;
            }
        }
        if (!replaced && StartsWith(line, kProfileStatement) && !values[0].empty() && !values[1].empty()) {
            out += "*cupsICCProfile " + values[0] + "." + values[1] + "." + line.substr(sizeof kProfileStatement - 1);
            out += "\n";
            replaced = true;
        }
        if (!replaced)
            out += line + "\n";
    }
    return out;
}
