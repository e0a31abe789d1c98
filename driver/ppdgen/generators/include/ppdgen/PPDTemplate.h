// Texts of the printer description that are filled with numbers or names
// (choice codes, clipping-diameter codes) before they reach the PPD. A
// template is filled only when every conversion it holds is one the fixed
// argument list supplies, in order and of the argument's type: "%d" or "%i"
// (flags, width and precision allowed, "l" and "ll" too) for an integer, "%f"
// (flags, width and precision allowed) for a real number, "%@" for a text; "%%" is a literal percent sign. Fewer
// conversions than arguments are fine. Any other template is refused whole.
#ifndef PPDGEN_PPDTEMPLATE_H
#define PPDGEN_PPDTEMPLATE_H

#include <trvutils/AQVString.h>

#include <cstdint>
#include <string>
#include <vector>

namespace PPDGeneration {

using trvutils::AQVString;

struct TemplateArgument {
    enum class Kind { kInteger, kText, kReal };

    static TemplateArgument Integer(std::int64_t value) { return TemplateArgument{Kind::kInteger, value, {}, 0}; }
    static TemplateArgument Text(AQVString const& text) { return TemplateArgument{Kind::kText, 0, text, 0}; }
    static TemplateArgument Real(double value) { return TemplateArgument{Kind::kReal, 0, {}, value}; }

    Kind kind;
    std::int64_t integer;
    AQVString text;
    double real;
};

// The filled text in `out`, or false with `out` untouched and the reason in
// `why` (when given).
bool FormatTemplate(AQVString const& format, std::vector<TemplateArgument> const& arguments, AQVString& out,
                    std::string* why = nullptr);

// The filled text, or the template itself when it is refused; a refusal is
// written to standard error as one line naming the template and `what`.
AQVString FormatTemplateOrKeep(AQVString const& format, std::vector<TemplateArgument> const& arguments,
                               char const* what);

}  // namespace PPDGeneration

#endif
