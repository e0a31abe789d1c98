/*
 * Turns the text of a custom paper size into points and detects a job that asks for custom paper
 * without saying how large. ParseCustomSize consumes its text from the front: prefix, width,
 * separator, height, and then a unit that must match all that is left. NamesCustomSizeWithoutSize
 * finds the paper name in the print settings, lowers its case, as the parser needs, and uses the
 * parser's answer.
 */
#include "CustomSizeText.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <string>

namespace classic {

namespace {

// One number of a custom size, to the end of the number; no sign, no blank.
bool ParseDimension(std::string_view& text, double& number)
{
    // std::from_chars would also accept a minus sign, "inf" or "nan"; asking for a digit or a dot
    // first rules them out.
    if (text.empty() || !(text.front() == '.' || (text.front() >= '0' && text.front() <= '9')))
        return false;
    auto const [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    if (error != std::errc())
        return false;
    text.remove_prefix(static_cast<std::size_t>(end - text.data()));
    return true;
}

}  // namespace

// For "custom.8.5x11in" the numbers 8.5 and 11 are multiplied by 72 and give 612 by 792. The
// outputs may have been written even when the result is false, so use them only after true.
bool ParseCustomSize(std::string_view text, double& width, double& height)
{
    constexpr std::string_view kPrefix = "custom.";
    if (text.substr(0, kPrefix.size()) != kPrefix)
        return false;
    text.remove_prefix(kPrefix.size());
    if (!ParseDimension(text, width) || text.empty() || text.front() != 'x')
        return false;
    text.remove_prefix(1);
    if (!ParseDimension(text, height))
        return false;
    struct Unit {
        std::string_view name;
        double points;
    } static constexpr kUnits[] = {
        {"", 1.0},           {"pt", 1.0},   {"in", 72.0},         {"cm", 72.0 / 2.54},
        {"mm", 72.0 / 25.4}, {"ft", 864.0}, {"m", 72.0 / 0.0254},
    };
    for (Unit const& unit : kUnits) {
        if (text == unit.name) {
            width *= unit.points;
            height *= unit.points;
            // Checked after the scaling, because a finite number can still overflow when
            // multiplied by its unit. A zero dimension is refused too.
            return std::isfinite(width) && std::isfinite(height) && width > 0 && height > 0;
        }
    }
    return false;
}

bool NamesCustomSizeWithoutSize(ATamselTicketUnique const& jobTicket)
{
    ATamselTicketUnique printSettings;
    try {
        printSettings = jobTicket.GetPrintSettingsTicket();
    } catch (...) {
        return false;  // no print settings, no paper named
    }
    // The first key present decides alone; a later key is not consulted even if the first one
    // cannot be read as text.
    for (char const* key : {"media", "PageSize", "PageRegion"}) {
        AQVString const name(key);
        AQVString text;
        if (!printSettings.IsPresent(name))
            continue;
        if (!printSettings.Get(name, &text))
            return false;
        char const* const bytes = text.GetUTF8String();
        std::string lowered = bytes != nullptr ? bytes : "";
        std::transform(lowered.begin(), lowered.end(), lowered.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        // The paper lists read any name that begins so as their custom size;
        // the borderless one is a paper of its own.
        std::string_view const code = std::string_view(lowered).substr(0, lowered.find(','));
        if (code.substr(0, 6) != "custom" || code.substr(0, 17) == "custom-borderless")
            return false;
        double width = 0;
        double height = 0;
        // "Custom" alone gives true here, "Custom.612x792" gives false.
        return !ParseCustomSize(lowered, width, height);
    }
    return false;
}

}  // namespace classic
