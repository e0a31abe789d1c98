#include <rasterjob/CustomInnerDiameter.h>

#include <cups/cups.h>
#include <cups/ppd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

char const kOption[] = "TRVClippingDiameters";
char const kInner[] = "inner";

// A whole decimal number, or nothing.
std::optional<long> Number(char const* text)
{
    if (text == nullptr || *text == '\0')
        return std::nullopt;
    char* end = nullptr;
    errno = 0;
    long const n = std::strtol(text, &end, 10);
    if (errno != 0 || *end != '\0')
        return std::nullopt;
    return n;
}

std::string Millimetres(long tenths)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.1f mm", static_cast<double>(tenths) / 10);
    return text;
}

struct FreeOptions {
    int count;
    void operator()(cups_option_t* options) const { cupsFreeOptions(count, options); }
};

}  // namespace

std::optional<InnerDiameterRaise> RaiseCustomInnerDiameter(ppd_file_t* ppd, char const* value)
{
    if (ppd == nullptr || value == nullptr)
        return std::nullopt;
    ppd_coption_t* const custom = ppdFindCustomOption(ppd, kOption);
    ppd_cparam_t* const inner = custom != nullptr ? ppdFindCustomParam(custom, kInner) : nullptr;
    if (inner == nullptr || inner->type != PPD_CUSTOM_INT)
        return std::nullopt;
    long const least = inner->minimum.custom_int;

    // The two forms the PPD marking takes: "Custom.N" sets the first
    // parameter, "{name=N ...}" each parameter by name.
    std::string const text(value);
    InnerDiameterRaise raise;
    std::optional<long> asked;
    if (text.compare(0, 7, "Custom.") == 0) {
        if (cupsArrayFirst(custom->params) != inner)
            return std::nullopt;
        asked = Number(value + 7);
        raise.value = "Custom." + std::to_string(least);
    } else if (text.size() > 1 && text.front() == '{' && text.back() == '}') {
        cups_option_t* parsed = nullptr;
        int const count = cupsParseOptions(value, 0, &parsed);
        std::unique_ptr<cups_option_t, FreeOptions> const hold(parsed, FreeOptions{count});
        asked = Number(cupsGetOption(kInner, count, parsed));
        raise.value = "{inner=" + std::to_string(least);
        // The other diameters as given, where they are the PPD's and numbers.
        for (int i = 0; i < count; ++i) {
            std::optional<long> const other = Number(parsed[i].value);
            if (std::strcmp(parsed[i].name, kInner) != 0 && other &&
                ppdFindCustomParam(custom, parsed[i].name) != nullptr)
                raise.value += std::string(" ") + parsed[i].name + "=" + std::to_string(*other);
        }
        raise.value += "}";
    }
    if (!asked || *asked <= 0 || *asked >= least)
        return std::nullopt;
    raise.message = "The inner diameter of the printable area (" + Millimetres(*asked) +
                    ") is below the least the printer offers (" + Millimetres(least) + "): " + Millimetres(least) +
                    " is used";
    return raise;
}
