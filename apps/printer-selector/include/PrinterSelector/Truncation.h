// Shortening a text to a width with a trailing "…".
#ifndef PRINTERSELECTOR_TRUNCATION_H
#define PRINTERSELECTOR_TRUNCATION_H

#include <functional>
#include <string>

namespace selector {

// The width of a text (UTF-8) in the font it is shown in.
using MeasureText = std::function<double(const std::string&)>;

// The text when it fits; else its longest start (whole characters, at least
// the last two dropped) followed by "…" that fits, or "…" alone. The widths
// of starts grow with their length, so the start is found by halving:
// about log2 of the length in measurements.
std::string TruncateToWidth(const std::string& text, double width, const MeasureText& measure);

}  // namespace selector

#endif
