/*
 * Fills printf-like templates with typed arguments at run time, where no compiler can check that
 * the two agree. FormatTemplate walks the UTF-8 text once, copies what is literal, and compares
 * each conversion with the kind of the next argument before anything is printed. Numbers go
 * through PrintNumber, which gives snprintf a format rebuilt from the parsed parts instead of the
 * template itself. FormatTemplateOrKeep wraps this for callers that would rather keep the raw
 * template than handle a failure.
 */
#include <ppdgen/PPDTemplate.h>

#include <cmath>
#include <cstdio>
#include <iostream>

namespace PPDGeneration {

namespace {

// Bounds both width and precision and also sizes the buffer in PrintNumber (255 * 2 + 32 = 542
// bytes), so a change here moves both together.
constexpr int kMaxWidth = 255;

// Unlike std::isdigit, this accepts negative char values, which the bytes of non-ASCII UTF-8 text
// can be, and does not depend on the locale.
bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Reads up to three digits as a number no larger than kMaxWidth.
bool ReadNumber(std::string const& text, std::size_t& at, int& number)
{
    // With no digit at the position the result is 0 and the call succeeds, so "%.f" gets precision
    // 0, as in printf.
    number = 0;
    std::size_t const start = at;
    while (at < text.size() && IsDigit(text[at])) {
        number = number * 10 + (text[at] - '0');
        ++at;
        // Checked after each digit, so number cannot grow far enough to overflow. "255" passes,
        // "256" fails on its value, and "0010" fails on its fourth digit although its value is
        // small.
        if (at - start > 3 || number > kMaxWidth) {
            return false;
        }
    }
    return true;
}

// One number written with the conversion's flags, width and precision; the
// decimal separator is a point whatever the locale.
template <class Number>
bool PrintNumber(std::string const& flags, int width, int precision, char const* conversion, Number value,
                 std::string& result)
{
    std::string printf = "%" + flags;
    // A negative width or precision means that the template gave none, while 0 is a real
    // precision. Flags "0", width 8, precision 2 and conversion "f" give "%08.2f".
    if (width >= 0) {
        printf += std::to_string(width);
    }
    if (precision >= 0) {
        printf += "." + std::to_string(precision);
    }
    printf += conversion;
    char buffer[kMaxWidth * 2 + 32];
    int const written = std::snprintf(buffer, sizeof buffer, printf.c_str(), value);
    // snprintf returns the length the whole text would have had, so a value not below the buffer
    // size means the output was cut. Nothing has been added to result by then.
    if (written < 0 || static_cast<std::size_t>(written) >= sizeof buffer) {
        return false;
    }
    // The grouping flag is not among the flags FormatTemplate accepts, so a comma in the output
    // can only be a locale's decimal separator.
    for (int i = 0; i < written; ++i) {
        result += buffer[i] == ',' ? '.' : buffer[i];
    }
    return true;
}

// Returns false in every case, so a caller can store the reason and fail in one return statement.
// A null why just drops the reason.
bool Refuse(std::string* why, std::string const& reason)
{
    if (why != nullptr) {
        *why = reason;
    }
    return false;
}

}  // namespace

// Arguments are used up in order, and ones left over are not an error. The template "%.2f by %d"
// with the real 1.5 and the integer 3 gives "1.50 by 3". out is assigned only after the whole
// template has been read, so a refusal leaves it as it was.
bool FormatTemplate(AQVString const& format, std::vector<TemplateArgument> const& arguments, AQVString& out,
                    std::string* why)
{
    std::string const text = format.GetUTF8String() != nullptr ? format.GetUTF8String() : "";
    std::string result;
    std::size_t next = 0;
    for (std::size_t at = 0; at < text.size();) {
        char const c = text[at];
        if (c != '%') {
            result += c;
            ++at;
            continue;
        }
        std::size_t const start = at++;
        // Only a percent sign directly after the first is a literal one. "%5%" goes on as a
        // conversion and is refused further down.
        if (at < text.size() && text[at] == '%') {
            result += '%';
            ++at;
            continue;
        }
        std::string flags;
        while (at < text.size() &&
               (text[at] == '-' || text[at] == '+' || text[at] == ' ' || text[at] == '#' || text[at] == '0')) {
            // Five leaves room for each accepted flag once; repeated flags count too.
            if (flags.size() >= 5) {
                return Refuse(why, "too many flags in a conversion");
            }
            flags += text[at++];
        }
        int width = -1;
        // A leading 0 was already taken as a flag, so a width starts with 1 to 9. A "*" is not
        // read as a width and ends up refused as an unknown conversion.
        if (at < text.size() && IsDigit(text[at])) {
            if (!ReadNumber(text, at, width)) {
                return Refuse(why, "a conversion's width is too large");
            }
        }
        int precision = -1;
        if (at < text.size() && text[at] == '.') {
            ++at;
            if (!ReadNumber(text, at, precision)) {
                return Refuse(why, "a conversion's precision is too large");
            }
        }
        int longs = 0;
        // The length is read but not passed on: "%d", "%ld" and "%lld" print alike, because
        // PrintNumber gets "lld" and a long long in each case. A third "l" is taken as the
        // conversion letter and refused.
        while (at < text.size() && text[at] == 'l' && longs < 2) {
            ++longs;
            ++at;
        }
        if (at >= text.size()) {
            return Refuse(why, "the template ends inside a conversion");
        }
        char const conversion = text[at++];
        std::string const spec = text.substr(start, at - start);
        // Tested before the conversion letter is looked at, so an unknown conversion with no
        // argument left is reported as lacking an argument.
        if (next >= arguments.size()) {
            return Refuse(why, "\"" + spec + "\" has no argument to take");
        }
        TemplateArgument const& argument = arguments[next++];
        if (conversion == 'd' || conversion == 'i') {
            if (argument.kind != TemplateArgument::Kind::kInteger) {
                return Refuse(why, "\"" + spec + "\" takes an integer but the argument is not one");
            }
            if (!PrintNumber(flags, width, precision, "lld", static_cast<long long>(argument.integer), result)) {
                return Refuse(why, "\"" + spec + "\" cannot be written");
            }
        } else if (conversion == 'f' && longs == 0) {
            if (argument.kind != TemplateArgument::Kind::kReal) {
                return Refuse(why, "\"" + spec + "\" takes a real number but the argument is not one");
            }
            // The limit keeps the integer part to 16 digits. With a sign, a point and 255 decimals
            // that is 273 characters, which fits the buffer. NaN and infinities are refused as
            // well.
            if (!std::isfinite(argument.real) || std::fabs(argument.real) > 1e15) {
                return Refuse(why, "\"" + spec + "\" is given a number out of range");
            }
            if (!PrintNumber(flags, width, precision, "f", argument.real, result)) {
                return Refuse(why, "\"" + spec + "\" cannot be written");
            }
        } else if (conversion == '@' && flags.empty() && width < 0 && precision < 0 && longs == 0) {
            // "%@" takes no flags, width, precision or length. The text is appended as it is and
            // not scanned again, so a percent sign inside an argument stays literal.
            if (argument.kind != TemplateArgument::Kind::kText) {
                return Refuse(why, "\"" + spec + "\" takes a text but the argument is not one");
            }
            char const* value = argument.text.GetUTF8String();
            result += value != nullptr ? value : "";
        } else {
            // Everything else lands here, including "%s", "%x" and "%lf", as a real number is
            // accepted without a length only.
            return Refuse(why, "\"" + spec + "\" is not a conversion this text can take");
        }
    }
    out = AQVString(result.c_str());
    return true;
}

// The caller cannot see a failure in the result: it gets the template back with its conversions
// still in it, and the reason goes to the standard error stream.
AQVString FormatTemplateOrKeep(AQVString const& format, std::vector<TemplateArgument> const& arguments,
                               char const* what)
{
    AQVString filled;
    std::string why;
    if (FormatTemplate(format, arguments, filled, &why)) {
        return filled;
    }
    char const* text = format.GetUTF8String();
    std::cerr << "The " << (what != nullptr ? what : "template") << " \"" << (text != nullptr ? text : "")
              << "\" is left unformatted: " << why << std::endl;
    return format;
}

}  // namespace PPDGeneration
