// The rasterizer's options from the queue's PPD and the job's options alone:
// the part of the pre-filter options that needs no model. Written once for
// any option set with Get, Set, Remove, GetOptions and GetCount (ACupsOptions
// in the driver, JobOptionList in the start program) and any PPD view
// (libcups's records in the driver, the queue PPD reader in the start
// program), so that the two give the rasterizer the same options.
// PreFilterOptions.h holds the contracts.
#ifndef RASTERJOB_PPDRASTERIZEROPTIONS_H
#define RASTERJOB_PPDRASTERIZEROPTIONS_H

#include <queueppd/JobOptionList.h>
#include <queueppd/PPDView.h>
#include <rasterjob/PreFilterOptions.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <strings.h>
#include <vector>

namespace ppdrasterizer {

inline constexpr char kPrivatePrefix[] = "com.qv.print.PrintSettingsST.";
inline constexpr char kProfileOption[] = "TRVICCProfileId2";
inline constexpr char kDuplex[] = "QVDuplex";
inline constexpr char kDuplexOnSide[] = "QVDuplexOnSide";
inline constexpr char kDuplexOnTop[] = "QVDuplexOnTop";

// The value formatted as printf does (of any length).
template <typename... Values>
std::string Format(char const* format, Values... values)
{
    std::string text(64, '\0');
    for (;;) {
        int const size = std::snprintf(text.data(), text.size(), format, values...);
        if (size < 0)
            return {};
        if (static_cast<std::size_t>(size) < text.size()) {
            text.resize(static_cast<std::size_t>(size));
            return text;
        }
        text.assign(static_cast<std::size_t>(size) + 1, '\0');
    }
}

// Colour group of a colour-options ID: 0 for the plain colour choices, 4 for
// the wide-gamut ones, -1 for anything else.
inline int ColorGroup(long id)
{
    if (id == 3 || id == 7)
        return 4;
    if (id >= 1 && id <= 8)
        return 0;
    return -1;
}

// The choice `asked` of a PPD option, or the PPD's default when null; none
// when the option is not in the PPD, or it lacks the choice asked.
inline std::optional<std::string> ChosenChoice(PPDView const& ppd, char const* asked, char const* keyword)
{
    char const* const defaultChoice = ppd.DefaultChoice(keyword);
    if (defaultChoice == nullptr)
        return std::nullopt;
    if (asked == nullptr)
        return std::string(defaultChoice);
    std::optional<PPDChoiceView> const choice = ppd.FindChoice(keyword, asked);
    if (!choice)
        return std::nullopt;
    return std::string(choice->name);
}

// The scaling factor a page size's code sets, when it sets one.
inline std::optional<double> BorderlessScaling(char const* code)
{
    static char const kKey[] = "/cupsBorderlessScalingFactor";
    char const* const at = code != nullptr ? std::strstr(code, kKey) : nullptr;
    double factor = 0;
    if (at == nullptr || std::sscanf(at + sizeof kKey - 1, "%lf", &factor) != 1)
        return std::nullopt;
    return factor;
}

// The job's choice of the profile option when the PPD offers it and it
// names a profile (not "None"); empty otherwise.
inline std::string ChosenProfile(PPDView const& ppd, char const* value)
{
    if (value == nullptr || strcasecmp(value, "None") == 0)
        return {};
    std::optional<PPDChoiceView> const choice = ppd.FindChoice(kProfileOption, value);
    return choice ? choice->name : "";
}

template <typename Options>
void SetRasterizerOptions(RasterizerInputs const& in, Options& options)
{
    std::vector<std::string> privateNames;
    for (int i = 0; i < options.GetCount(); ++i) {
        std::string_view const name = options.GetOptions()[i].name;
        if (name.compare(0, sizeof kPrivatePrefix - 1, kPrivatePrefix) == 0)
            privateNames.emplace_back(name);
    }
    for (std::string const& name : privateNames)
        options.Remove(name.c_str());

    options.Set("Resolution",
                Format("%dx%ddpi", static_cast<int>(in.horizontalDpi), static_cast<int>(in.verticalDpi)).c_str());
    if (in.customPaper)
        options.Set(
            "media",
            Format("Custom.%.2fx%.2f", in.paperRect[3] - in.paperRect[1], in.paperRect[2] - in.paperRect[0]).c_str());
    else
        options.Set("media", in.paperPPDName.c_str());
    if (in.systemVersion <= 0x105F) {
        char const* duplex = "Off";
        char const* sides = "one-sided";
        if (in.tumbleMode == 2) {
            duplex = kDuplexOnSide;
            sides = "two-sided-short-edge";
        } else if (in.tumbleMode == 3) {
            duplex = kDuplexOnTop;
            sides = "two-sided-long-edge";
        }
        options.Set(kDuplex, duplex);
        options.Set("sides", sides);
    }
    options.Set("ColorModel", in.colorModel.c_str());
    if (in.fullBleed)
        options.Set("cupsBorderlessScalingFactor",
                    Format("%.4f", static_cast<double>(static_cast<float>(in.borderlessScaling))).c_str());
    if (in.amcColorModeType != "genericRGB")
        options.Set(kProfileOption, in.profileQualifier.c_str());
    if (in.systemVersion > 0x104F && in.colorMatching != "AP_ApplicationColorMatching") {
        std::string mode = in.colorMode;
        if (mode == "grayscale") {
            int const group = ColorGroup(in.colorOptionsId);
            if (group == 0)
                mode = "tintevar";
            else if (group == 4)
                mode = "AdobeRGB";
        }
        if (mode == "application-managed") {
            if (in.amcColorModeType == "genericRGB") {
                options.Remove("APCustomColorMatchingProfile");
                options.Set("AP_ColorMatchingMode", "AP_VendorColorMatching");
            }
        } else if (mode == "tintevar") {
            options.Set("AP_ColorMatchingMode", "AP_VendorColorMatching");
            options.Set("APCustomColorMatchingProfile", "sRGB");
        } else if (mode == "AdobeRGB") {
            options.Set("AP_ColorMatchingMode", "AP_VendorColorMatching");
            options.Set("APCustomColorMatchingProfile", "AdobeRGB");
        } else if (mode == "colorsync" && in.colorMatching == "AP_VendorColorMatching") {
            options.Remove("AP_ColorMatchingMode");
        }
    }
}

template <typename Options>
std::optional<RasterizerInputs> ReadPPDRasterizerInputs(PPDView const& ppd, Options const& options,
                                                        unsigned systemVersion)
{
    // The page size by either name; both must agree.
    std::optional<std::string> pageSize = ChosenChoice(ppd, options.Get("PageSize"), "PageSize");
    if (char const* const media = options.Get("media")) {
        std::optional<std::string> const named = ChosenChoice(ppd, media, "PageSize");
        if (!named || (options.Get("PageSize") != nullptr && named != pageSize))
            return std::nullopt;
        pageSize = named;
    }
    std::optional<std::string> const media = ChosenChoice(ppd, options.Get("MediaType"), "MediaType");
    std::optional<std::string> const quality = ChosenChoice(ppd, options.Get("OutputMode"), "OutputMode");
    std::optional<std::string> const colorModel = ChosenChoice(ppd, options.Get("ColorModel"), "ColorModel");
    std::optional<std::string> const colorMode = ChosenChoice(ppd, options.Get("TRVColorMode"), "TRVColorMode");
    if (!pageSize || !media || !quality || !colorModel || !colorMode)
        return std::nullopt;
    std::string const spec = *media + "." + *quality;
    char const* const line = ppd.AttributeValue("TRVRasterizerOptions", spec.c_str());
    if (line == nullptr)
        return std::nullopt;
    JobOptionList const given(line);
    std::optional<std::string> const resolution = [&]() -> std::optional<std::string> {
        char const* const value = given.Get("Resolution");
        return value != nullptr ? std::optional<std::string>(value) : std::nullopt;
    }();
    std::optional<std::string> const profile = [&]() -> std::optional<std::string> {
        char const* const value = given.Get(kProfileOption);
        return value != nullptr ? std::optional<std::string>(value) : std::nullopt;
    }();
    int horizontal = 0;
    int vertical = 0;
    char tail[5] = {0};
    if (!resolution || std::sscanf(resolution->c_str(), "%dx%d%4s", &horizontal, &vertical, tail) != 3 ||
        std::strcmp(tail, "dpi") != 0 || horizontal <= 0 || vertical <= 0)
        return std::nullopt;

    RasterizerInputs in;
    in.systemVersion = systemVersion;
    // Duplexing is the model's to say on such a system.
    if (in.systemVersion <= 0x105F)
        return std::nullopt;
    in.horizontalDpi = horizontal;
    in.verticalDpi = vertical;
    in.paperPPDName = *pageSize;
    std::optional<PPDChoiceView> const size = ppd.FindChoice("PageSize", pageSize->c_str());
    if (std::optional<double> const factor = BorderlessScaling(size ? size->code : nullptr)) {
        in.fullBleed = true;
        in.borderlessScaling = *factor;
    }
    in.colorModel = *colorModel;
    if (profile)
        in.profileQualifier = *profile;
    else
        in.amcColorModeType = "genericRGB";
    char const* const matching = options.Get("AP_ColorMatchingMode");
    in.colorMatching = matching != nullptr ? matching : "";
    in.colorMode = *colorMode;
    char const* const colorOptions = options.Get("TRVColorOptions");
    in.colorOptionsId = colorOptions != nullptr ? std::atol(colorOptions) : 0;
    return in;
}

template <typename Options>
void NameResolutionAsQueue(PPDView const& ppd, Options& options)
{
    char const* const asked = options.Get("Resolution");
    if (asked == nullptr || ppd.DefaultChoice("Resolution") == nullptr || ppd.FindChoice("Resolution", asked))
        return;
    int horizontal = 0;
    int vertical = 0;
    char tail[5] = {0};
    if (std::sscanf(asked, "%dx%d%4s", &horizontal, &vertical, tail) != 3 || horizontal != vertical ||
        std::strcmp(tail, "dpi") != 0)
        return;
    std::string const square = std::to_string(horizontal) + "dpi";
    if (ppd.FindChoice("Resolution", square.c_str()))
        options.Set("Resolution", square.c_str());
}

}  // namespace ppdrasterizer

#endif
