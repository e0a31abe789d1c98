/*
 * Turns a media name into a width and a length in points. ReadMediaSize sends "Custom." values to
 * CustomSize, which reads free numbers and looks the unit up in a table, and other names to
 * SelfDescribingSize, which takes plain decimals in mm or in. NamesMediaSize says yes to any
 * "Custom." value, even one that ReadMediaSize cannot read, so its yes does not promise a size.
 */
#include <queueppd/MediaSizeName.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <strings.h>

namespace {

// Points of each unit a custom size may name.
struct Unit {
    char const* name;
    double points;
};
// The empty name matches a size without a unit, which makes points the default.
Unit const kUnits[] = {{"", 1.0},           {"pt", 1.0},          {"in", 72.0},     {"cm", 72.0 / 2.54},
                       {"mm", 72.0 / 25.4}, {"m", 72.0 / 0.0254}, {"ft", 12 * 72.0}};

// A positive finite number at `text`; `end` after it.
std::optional<double> Side(char const* text, char** end)
{
    double const side = std::strtod(text, end);
    // An unmoved `end` means no number was there; infinity, NaN, zero and negative sides are
    // refused as well.
    if (*end == text || !std::isfinite(side) || side <= 0)
        return std::nullopt;
    return side;
}

std::optional<MediaSizePoints> CustomSize(char const* text)
{
    char* end = nullptr;
    std::optional<double> const width = Side(text, &end);
    if (!width || *end != 'x')
        return std::nullopt;
    // The start is taken from the old `end` before strtod moves it past the length.
    std::optional<double> const length = Side(end + 1, &end);
    if (!length)
        return std::nullopt;
    for (Unit const& unit : kUnits) {
        // The whole rest must be a unit, in any case. "80x60mm" gives 80 * 72 / 25.4 = 226.77 by
        // 170.08 points.
        if (strcasecmp(end, unit.name) == 0)
            return MediaSizePoints{*width * unit.points, *length * unit.points};
    }
    return std::nullopt;
}

// A dimension of a self-describing name: digits, and a fraction after a
// point; at most nine digits on either side.
std::optional<double> Dimension(std::string_view text)
{
    std::size_t const point = text.find('.');
    std::string_view const whole = text.substr(0, point);
    std::string_view const fraction = point == std::string_view::npos ? std::string_view() : text.substr(point + 1);
    auto digits = [](std::string_view part) {
        if (part.empty() || part.size() > 9)
            return false;
        for (char const c : part) {
            if (c < '0' || c > '9')
                return false;
        }
        return true;
    };
    // With a point there must be digits on both sides, so "80." and ".5" are refused.
    if (!digits(whole) || (point != std::string_view::npos && !digits(fraction)))
        return std::nullopt;
    double value = 0;
    for (char const c : whole)
        value = value * 10 + (c - '0');
    double scale = 0.1;
    // Each digit weighs a tenth of the one before: "8.25" is 8 + 2 * 0.1 + 5 * 0.01.
    for (char const c : fraction) {
        value += (c - '0') * scale;
        scale /= 10;
    }
    if (!(value > 0))
        return std::nullopt;
    return value;
}

// "class_name_WxHmm" or "..._WxHin": the class and the name are not read,
// only that there are both.
std::optional<MediaSizePoints> SelfDescribingSize(std::string_view name)
{
    std::size_t const first = name.find('_');
    std::size_t const last = name.rfind('_');
    // In "custom_80x80mm_80x80mm" the underscores are at 6 and 14. One underscore alone, an empty
    // class, or two that are neighbours with nothing else between are refused.
    if (first == std::string_view::npos || first == 0 || last == first || last == first + 1)
        return std::nullopt;
    std::string_view size = name.substr(last + 1);
    double points = 0;
    if (size.size() > 2 && size.substr(size.size() - 2) == "mm")
        points = 72.0 / 25.4;
    else if (size.size() > 2 && size.substr(size.size() - 2) == "in")
        points = 72.0;
    else
        return std::nullopt;
    size.remove_suffix(2);
    // Splits at the first "x"; a second one lands in the length, where Dimension refuses it.
    std::size_t const x = size.find('x');
    if (x == std::string_view::npos)
        return std::nullopt;
    std::optional<double> const width = Dimension(size.substr(0, x));
    std::optional<double> const length = Dimension(size.substr(x + 1));
    if (!width || !length)
        return std::nullopt;
    return MediaSizePoints{*width * points, *length * points};
}

bool IsCustom(char const* value)
{
    return strncasecmp(value, "Custom.", 7) == 0;
}

}  // namespace

bool NamesMediaSize(char const* value)
{
    // Null is tested first because a string_view must not be made from a null pointer.
    return value != nullptr && (IsCustom(value) || SelfDescribingSize(value).has_value());
}

std::optional<MediaSizePoints> ReadMediaSize(char const* value)
{
    if (value == nullptr)
        return std::nullopt;
    if (IsCustom(value))
        return CustomSize(value + 7);
    return SelfDescribingSize(value);
}
