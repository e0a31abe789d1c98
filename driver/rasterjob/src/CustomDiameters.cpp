#include <rasterjob/CustomDiameters.h>

#include <queueppd/JobOptionList.h>
#include <queueppd/PPDView.h>

#include <discring/DiscRingOption.h>

#include <cctype>
#include <climits>
#include <cstring>

namespace {

using discring::kInnerName;
using discring::kOptionName;
using discring::kOuterName;

// A diameter as the user gave it: whole tenths of a millimetre, saturated
// where the text holds more than a number does; the text kept for messages.
struct Given {
    long long tenths = 0;
    std::string text;
};

std::optional<Given> Number(char const* text)
{
    if (text == nullptr)
        return std::nullopt;
    std::size_t at = 0;
    bool const negative = text[0] == '-';
    if (text[0] == '-' || text[0] == '+')
        at = 1;
    if (text[at] == '\0')
        return std::nullopt;
    Given given;
    for (char const* c = text + at; *c != '\0'; ++c) {
        if (!std::isdigit(static_cast<unsigned char>(*c)))
            return std::nullopt;
        int const digit = *c - '0';
        if (given.tenths > (LLONG_MAX - digit) / 10)
            given.tenths = LLONG_MAX;
        else
            given.tenths = given.tenths * 10 + digit;
    }
    if (negative)
        given.tenths = -given.tenths;
    given.text = text;
    return given;
}

// Tenths of a millimetre as millimetres, from the digits themselves, so
// that no value is shown other than the one given.
std::string Millimetres(std::string const& tenths)
{
    std::string sign;
    std::string digits = tenths;
    if (!digits.empty() && (digits[0] == '-' || digits[0] == '+')) {
        if (digits[0] == '-')
            sign = "-";
        digits.erase(0, 1);
    }
    std::size_t const first = digits.find_first_not_of('0');
    digits = first == std::string::npos ? "0" : digits.substr(first);
    if (digits.size() < 2)
        digits.insert(0, "0");
    digits.insert(digits.size() - 1, ".");
    return sign + digits + " mm";
}

std::string Millimetres(long long tenths)
{
    return Millimetres(std::to_string(tenths));
}

// A parameter's range, or nothing when it is no integer parameter.
struct Range {
    std::size_t index = 0;  // among the custom option's parameters
    long long least = 0;
    long long most = 0;
};

std::optional<Range> RangeOf(std::vector<PPDCustomParameter> const& params, char const* name)
{
    for (std::size_t i = 0; i < params.size(); ++i) {
        if (CompareNames(params[i].name.c_str(), name) != 0)
            continue;
        if (!params[i].integer)
            return std::nullopt;
        return Range{i, params[i].least, params[i].most};
    }
    return std::nullopt;
}

// Holds one given diameter to its range; says what it did. `ceiling`, when
// given, is what a diameter above the range is lowered to in place of the
// range's most.
long long Hold(Given const& given, Range const& range, char const* which, std::vector<std::string>& messages,
               std::optional<long long> ceiling = std::nullopt)
{
    std::string const what =
        std::string("The ") + which + " diameter of the printable area (" + Millimetres(given.text) + ") is ";
    if (given.tenths < range.least) {
        messages.push_back(what + "below the least the printer offers (" + Millimetres(range.least) +
                           "): " + Millimetres(range.least) + " is used");
        return range.least;
    }
    if (given.tenths > range.most) {
        long long const used = ceiling ? *ceiling : range.most;
        messages.push_back(what + "above the most the printer offers (" + Millimetres(range.most) +
                           "): " + (ceiling ? "the printer's own " : "") + Millimetres(used) + " is used");
        return used;
    }
    return given.tenths;
}

// The printer's own outer diameter (the PPD's TRVDefaultOuterDiameter) when
// it lies within the outer range: a ring asked past the range keeps the rim
// the printer's own ring keeps, as a ring held within a smaller disc does.
std::optional<long long> PrintersOuter(PPDView const& ppd, Range const& outer)
{
    std::optional<Given> const printers = Number(ppd.AttributeValue("TRVDefaultOuterDiameter", nullptr));
    if (!printers || printers->tenths < outer.least || printers->tenths > outer.most)
        return std::nullopt;
    return printers->tenths;
}

}  // namespace

std::optional<DiametersHeld> HoldCustomDiameters(PPDView const& ppd, char const* value)
{
    if (value == nullptr)
        return std::nullopt;
    std::optional<std::vector<PPDCustomParameter>> const params = ppd.CustomParameters(kOptionName);
    if (!params)
        return std::nullopt;
    std::optional<Range> const inner = RangeOf(*params, kInnerName);
    std::optional<Range> const outer = RangeOf(*params, kOuterName);
    DiametersHeld held;

    // The two forms the PPD marking takes: "Custom.N" sets the first
    // parameter, "{name=N ...}" each parameter by name.
    std::string const text(value);
    if (text.compare(0, 7, "Custom.") == 0) {
        if (!inner || inner->index != 0)
            return std::nullopt;
        std::optional<Given> const given = Number(value + 7);
        if (!given || given->tenths == 0)
            return std::nullopt;
        held.value = "Custom." + std::to_string(Hold(*given, *inner, kInnerName, held.messages));
        if (held.messages.empty())
            return std::nullopt;
        return held;
    }
    if (text.size() < 2 || text.front() != '{' || text.back() != '}')
        return std::nullopt;
    JobOptionList const parsed(value);
    std::optional<Given> innerGiven = inner ? Number(parsed.Get(kInnerName)) : std::nullopt;
    std::optional<Given> outerGiven = outer ? Number(parsed.Get(kOuterName)) : std::nullopt;
    // Zero stands for a diameter not given.
    if (innerGiven && innerGiven->tenths == 0)
        innerGiven.reset();
    if (outerGiven && outerGiven->tenths == 0)
        outerGiven.reset();
    if (innerGiven && outerGiven && innerGiven->tenths > outerGiven->tenths && outerGiven->tenths > 0) {
        held.messages.push_back("The inner diameter of the printable area (" + Millimetres(innerGiven->text) +
                                ") is larger than the outer one (" + Millimetres(outerGiven->text) +
                                "): the two are swapped");
        std::swap(innerGiven, outerGiven);
    }
    // The PPD's diameters only, as numbers.
    std::string members;
    if (innerGiven)
        members = std::string(kInnerName) + "=" + std::to_string(Hold(*innerGiven, *inner, kInnerName, held.messages));
    if (outerGiven)
        members += std::string(members.empty() ? "" : " ") + kOuterName + "=" +
            std::to_string(Hold(*outerGiven, *outer, kOuterName, held.messages, PrintersOuter(ppd, *outer)));
    if (held.messages.empty())
        return std::nullopt;
    held.value = "{" + members + "}";
    return held;
}
