#include <rasterjob/CustomDiscSize.h>

#include <cups/ppd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

namespace {

// Points of each unit a custom size may name.
struct Unit {
    char const* name;
    double points;
};
Unit const kUnits[] = {{"", 1.0},           {"pt", 1.0},          {"in", 72.0},     {"cm", 72.0 / 2.54},
                       {"mm", 72.0 / 25.4}, {"m", 72.0 / 0.0254}, {"ft", 12 * 72.0}};

double const kPointsPerMm = 72.0 / 25.4;
double const kTolerance = 0.5 * kPointsPerMm;

// A positive finite number at `text`; `end` after it.
std::optional<double> Side(char const* text, char** end)
{
    double const side = std::strtod(text, end);
    if (*end == text || !std::isfinite(side) || side <= 0)
        return std::nullopt;
    return side;
}

std::string Size(double width, double length)
{
    char text[96];
    std::snprintf(text, sizeof text, "%.1f x %.1f mm", width / kPointsPerMm, length / kPointsPerMm);
    return text;
}

}  // namespace

std::optional<CustomDiscSize> FindCustomDiscSize(ppd_file_t* ppd, char const* value)
{
    if (!NamesCustomSize(value))
        return std::nullopt;
    CustomDiscSize found;
    std::string const asked = value;
    char* end = nullptr;
    std::optional<double> width = Side(value + 7, &end);
    std::optional<double> length;
    if (width && *end == 'x') {
        char const* const second = end + 1;
        length = Side(second, &end);
    }
    Unit const* unit = nullptr;
    if (width && length) {
        for (Unit const& u : kUnits) {
            if (strcasecmp(end, u.name) == 0)
                unit = &u;
        }
    }
    if (unit == nullptr) {
        found.message = "The page size \"" + asked + "\" is no size: a custom size reads Custom.WIDTHxLENGTHmm";
        return found;
    }
    double const w = *width * unit->points;
    double const l = *length * unit->points;
    std::string discs;
    for (int i = 0; ppd != nullptr && i < ppd->num_sizes; ++i) {
        ppd_size_t const& size = ppd->sizes[i];
        if (std::strcmp(size.name, "Custom") == 0)
            continue;
        if (std::fabs(size.width - w) <= kTolerance && std::fabs(size.length - l) <= kTolerance) {
            found.pageSize = size.name;
            found.message = "The page size \"" + asked + "\" is the disc " + size.name + ": printed as " + size.name;
            return found;
        }
        discs += std::string(discs.empty() ? "" : ", ") + size.name + " (" + Size(size.width, size.length) + ")";
    }
    found.message = "The page size \"" + asked + "\" (" + Size(w, l) +
        ") is no disc this printer prints: " + (discs.empty() ? std::string("it offers none") : "it prints " + discs);
    return found;
}
