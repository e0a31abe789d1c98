#include <rasterjob/JobPPD.h>

#include <array>
#include <cstdlib>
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

// Whether the choice `model` of the colour-model option `keyword` makes a
// three-component RGB raster (CUPS colour spaces RGB, sRGB, AdobeRGB). The
// rasterizer's conversion through a profile gives a raster of any other
// colour space (a four-component RGBW one among them) wrong colours, so only
// these are matched with a profile.
bool IsRGBModel(std::string const& ppd, std::string const& keyword, std::string const& model)
{
    std::string const prefix = "*" + keyword + " " + model;
    char const kSpace[] = "/cupsColorSpace ";
    std::istringstream lines(ppd);
    std::string line;
    while (std::getline(lines, line)) {
        if (!StartsWith(line, prefix) || line.size() == prefix.size() ||
            (line[prefix.size()] != '/' && line[prefix.size()] != ':'))
            continue;
        std::size_t const at = line.find(kSpace);
        if (at == std::string::npos)
            return false;
        char const* const digits = line.c_str() + at + sizeof kSpace - 1;
        char* end = nullptr;
        long const space = std::strtol(digits, &end, 10);
        return end != digits && (space == 1 || space == 19 || space == 20);
    }
    return false;
}

// The option keywords of the three profile qualifiers: the PPD's
// "cupsICCQualifierN" statements, else colour model, media type, resolution.
std::array<std::string, 3> QualifierKeywords(std::string const& ppd)
{
    std::array<std::string, 3> keywords{"ColorModel", "MediaType", "Resolution"};
    std::istringstream first(ppd);
    std::string line;
    while (std::getline(first, line)) {
        for (std::size_t i = 0; i < keywords.size(); ++i) {
            std::string value;
            if (StatementValue(line, "cupsICCQualifier" + std::to_string(i + 1), value) && IsKeyword(value))
                keywords[i] = value;
        }
    }
    return keywords;
}

}  // namespace

std::string JobPPDText(std::string const& ppd, std::function<std::string(std::string const&)> const& choice)
{
    std::array<std::string, 3> const keywords = QualifierKeywords(ppd);
    std::array<std::string, 3> values;
    std::string line;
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

    bool const qualify = !values[0].empty() && !values[1].empty() && IsRGBModel(ppd, keywords[0], values[0]);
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
        if (!replaced && qualify && StartsWith(line, kProfileStatement)) {
            out += "*cupsICCProfile " + values[0] + "." + values[1] + "." + line.substr(sizeof kProfileStatement - 1);
            out += "\n";
            replaced = true;
        }
        if (!replaced)
            out += line + "\n";
    }
    return out;
}

std::string JobProfilePath(std::string const& ppd)
{
    std::array<std::string, 3> const keywords = QualifierKeywords(ppd);
    std::array<std::string, 3> values;
    std::istringstream defaults(ppd);
    std::string line;
    while (std::getline(defaults, line)) {
        for (std::size_t i = 0; i < keywords.size(); ++i) {
            std::string value;
            if (values[i].empty() && StatementValue(line, "Default" + keywords[i], value))
                values[i] = value;
        }
    }
    std::string const prefix = "*cupsICCProfile " + values[0] + "." + values[1] + "." + values[2];
    std::istringstream profiles(ppd);
    while (std::getline(profiles, line)) {
        if (!StartsWith(line, prefix) || line.size() == prefix.size() ||
            (line[prefix.size()] != '/' && line[prefix.size()] != ':'))
            continue;
        // *cupsICCProfile Q1.Q2.Q3/Text: "path"
        std::size_t const colon = line.find(':', prefix.size());
        std::string const value = colon == std::string::npos ? "" : Trimmed(line.substr(colon + 1));
        if (value.size() < 3 || value.front() != '"' || value.back() != '"')
            return {};
        return value.substr(1, value.size() - 2);
    }
    return {};
}
