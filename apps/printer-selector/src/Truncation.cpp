/*
 * Shortens UTF-8 text to a given width by a binary search over how many leading characters fit in
 * front of an ellipsis, never cutting inside a character.
 */
#include "PrinterSelector/Truncation.h"

#include <cstddef>
#include <vector>

namespace selector {

namespace {

constexpr char kEllipsis[] = "\xE2\x80\xA6";

// Byte offsets at which each character of a UTF-8 text starts.
std::vector<std::size_t> CharacterStarts(const std::string& text)
{
    std::vector<std::size_t> starts;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80)
            starts.push_back(i);
    }
    return starts;
}

}  // namespace

std::string TruncateToWidth(const std::string& text, double width, const MeasureText& measure)
{
    if (measure(text) <= width)
        return text;
    const std::vector<std::size_t> starts = CharacterStarts(text);
    const auto withEllipsis = [&](std::size_t characters) {
        return text.substr(0, characters < starts.size() ? starts[characters] : text.size()) + kEllipsis;
    };
    // The longest start of at most count - 2 characters that fits.
    std::size_t low = 0, high = starts.size() >= 2 ? starts.size() - 2 : 0;
    // Texts of up to two characters that don't fit become the bare ellipsis, even if that is too
    // wide.
    if (high == 0)
        return kEllipsis;
    while (low < high) {
        // Rounds up so the search ends: with low 2 and high 3, rounding down would try 2 forever.
        const std::size_t middle = low + (high - low + 1) / 2;
        if (measure(withEllipsis(middle)) <= width)
            low = middle;
        else
            high = middle - 1;
    }
    return low == 0 ? std::string(kEllipsis) : withEllipsis(low);
}

}  // namespace selector
