/*
 * Matches a custom page size request against the paper sizes of the PPD. A value that names no
 * custom size gives nothing back; a match gives that size's name and a message, and an unreadable
 * or unmatched size gives a message alone.
 */
#include <rasterjob/CustomDiscSize.h>

#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

double const kPointsPerMm = 72.0 / 25.4;
// Half a millimetre, about 1.42 points, allowed on each side separately: 120 mm is 340.16 points
// and so matches a size of 340.
double const kTolerance = 0.5 * kPointsPerMm;

std::string Size(double width, double length)
{
    char text[96];
    std::snprintf(text, sizeof text, "%.1f x %.1f mm", width / kPointsPerMm, length / kPointsPerMm);
    return text;
}

}  // namespace

std::optional<CustomDiscSize> FindCustomDiscSize(PPDView const* ppd, char const* value)
{
    if (!NamesCustomSize(value))
        return std::nullopt;
    CustomDiscSize found;
    std::string const asked = value;
    std::optional<MediaSizePoints> const points = ReadMediaSize(value);
    if (!points) {
        found.message = "The page size \"" + asked + "\" is no size: a custom size reads Custom.WIDTHxLENGTHmm";
        return found;
    }
    double const w = points->width;
    double const l = points->length;
    std::string discs;
    for (PPDPaperSize const& size : ppd != nullptr ? ppd->PaperSizes() : std::vector<PPDPaperSize>()) {
        // The "Custom" entry must be neither matched nor listed as a disc.
        if (size.name == "Custom")
            continue;
        // Width and length are not swapped, and the first match wins.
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
