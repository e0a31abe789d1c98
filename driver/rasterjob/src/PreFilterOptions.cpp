#include <rasterjob/PreFilterOptions.h>

#include <frontend/ACupsOptions.h>
#include <printerdb/IJobSettingsServer.h>
#include <printerinfo/IPrinterInformation.h>
#include <raster/IRasterFormat.h>

#include <jobsettings/SettingCodeNames.h>

#include <trvutils/AQVException.h>
#include <trvutils/AQVString.h>
#include <trvutils/UTF8Text.h>
#include <trvutils/SystemVersion.h>

#include <cups/ppd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

using trvutils::AQVString;
using trvutils::UTF8Text;
namespace codenames = com_trv_cups_disc_printer_util_1_0_0::codenames;

namespace {

char const kPrivatePrefix[] = "com.qv.print.PrintSettingsST.";
char const* const kEnhancementNames[6] = {codenames::kQVDigitalFlash, codenames::kQVContrastEnhance,
                                          codenames::kQVSmoothing,    codenames::kQVSharpness,
                                          codenames::kQVPellucine,    codenames::kQVRedEye};
// The imager's own options (no job settings of the model).
char const kImagerClassOption[] = "QVImager";
char const kSmartBlackExtractionOption[] = "QVSmartBlackExtraction";
char const kBlackExtractionAccuracyOption[] = "QVBlackExtractionAccuracy";
char const kImageOverBlackFixOption[] = "QVFixImageOverBlackIssue";

void Put(ACupsOptions& options, char const* name, std::string const& value)
{
    options.Set(name, value.c_str());
}

// Colour group of a colour-options ID: 0 for the plain colour choices, 4 for
// the wide-gamut ones, -1 for anything else.
int ColorGroup(long id)
{
    if (id == 3 || id == 7)
        return 4;
    if (id >= 1 && id <= 8)
        return 0;
    return -1;
}

// The job's choice of a PPD option, or the PPD's default; empty when the
// option is not in the PPD, or the job names a choice the option lacks.
std::optional<std::string> ChosenChoice(ppd_file_t* ppd, ACupsOptions const& options, char const* keyword)
{
    ppd_option_t* const option = ppdFindOption(ppd, keyword);
    if (option == nullptr)
        return std::nullopt;
    char const* const asked = options.Get(keyword);
    if (asked == nullptr)
        return std::string(option->defchoice);
    ppd_choice_t* const choice = ppdFindChoice(option, asked);
    if (choice == nullptr)
        return std::nullopt;
    return std::string(choice->choice);
}

// The scaling factor a page size's code sets, when it sets one.
std::optional<double> BorderlessScaling(char const* code)
{
    static char const kKey[] = "/cupsBorderlessScalingFactor";
    char const* const at = code != nullptr ? std::strstr(code, kKey) : nullptr;
    double factor = 0;
    if (at == nullptr || std::sscanf(at + sizeof kKey - 1, "%lf", &factor) != 1)
        return std::nullopt;
    return factor;
}

}  // namespace

void SetRasterizerOptions(RasterizerInputs const& in, ACupsOptions& options)
{
    std::unique_ptr<ACupsOptions> privateOptions(options.MakeSubset(AQVString(kPrivatePrefix)));
    if (privateOptions)
        options.Subtract(*privateOptions);

    options.SetFormat(AQVString("Resolution"), "%dx%ddpi", static_cast<int>(in.horizontalDpi),
                      static_cast<int>(in.verticalDpi));
    if (in.customPaper)
        options.SetFormat(AQVString("media"), "Custom.%.2fx%.2f", in.paperRect[3] - in.paperRect[1],
                          in.paperRect[2] - in.paperRect[0]);
    else
        Put(options, "media", in.paperPPDName);
    if (in.systemVersion <= 0x105F) {
        char const* duplex = "Off";
        char const* sides = "one-sided";
        if (in.tumbleMode == 2) {
            duplex = codenames::kQVDuplexOnSide;
            sides = "two-sided-short-edge";
        } else if (in.tumbleMode == 3) {
            duplex = codenames::kQVDuplexOnTop;
            sides = "two-sided-long-edge";
        }
        options.Set(codenames::kQVDuplex, duplex);
        options.Set("sides", sides);
    }
    Put(options, "ColorModel", in.colorModel);
    if (in.fullBleed)
        options.SetFormat(AQVString("cupsBorderlessScalingFactor"), "%.4f",
                          static_cast<double>(static_cast<float>(in.borderlessScaling)));
    if (in.amcColorModeType != "genericRGB")
        Put(options, "TRVICCProfileId2", in.profileQualifier);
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

bool SetImagerOptions(ImagerInputs const& in, ACupsOptions& options)
{
    options.Clear();
    bool active = false;
    for (std::string const& value : in.enhancements)
        active = active || value != "off";
    if (active) {
        Put(options, "OutputMode", in.printQuality);
        options.Set("MHCompression", in.compression ? "true" : "false");
        Put(options, kImagerClassOption, in.imagerClass);
        options.Set(codenames::kQVBrightwakeIsActive, in.brightwakeActive ? "true" : "false");
        for (int i = 0; i < 6; ++i)
            Put(options, kEnhancementNames[i], in.enhancements[i]);
    }
    bool extra = false;
    if (in.blackExtraction) {
        options.Set(kSmartBlackExtractionOption, "true");
        if (in.blackExtractionAccuracy)
            options.SetFormat(AQVString(kBlackExtractionAccuracyOption), "%.2f", *in.blackExtractionAccuracy);
        extra = true;
    }
    if (in.imageOverBlackFix) {
        options.Set(kImageOverBlackFixOption, "true");
        extra = true;
    }
    if (!extra && !active)
        return false;
    if (in.amcColorModeType != "genericRGB" && in.profileId != 0)
        options.SetFormat(AQVString(codenames::kQVICCProfileId), "%d", static_cast<int>(in.profileId));
    return true;
}

bool RasterizerMakesRGB(std::uint32_t deviceDataFormat)
{
    return deviceDataFormat == kDataFormatRGBW32;
}

RasterizerInputs ReadRasterizerInputs(IJobSettingsServer& settings, IPrinterInformation& info)
{
    RasterizerInputs in;
    PMResolution const resolution = info.GetInputResolution(&settings);
    in.horizontalDpi = resolution.hRes;
    in.verticalDpi = resolution.vRes;
    in.customPaper = settings.GetLogicalMediaSizeIsCustom();
    PMRect const paper = settings.GetLogicalPaperRect();
    in.paperRect = {paper.top, paper.left, paper.bottom, paper.right};
    in.paperPPDName = UTF8Text(settings.GetLogicalMediaSizePPDName());
    in.systemVersion = trvutils::GetSystemVersion();
    in.tumbleMode = settings.GetTumbleMode();
    IRasterFormat* format = info.GetJobRasterFormat(&settings);
    if (format == nullptr)
        throw trvutils::AQVInternalException("Unsupported input format");
    in.rasterFormatName = UTF8Text(format->GetName());
    AQVString space;
    format->GetColorSpace(space);
    in.colorModel = RasterizerMakesRGB(format->GetDataFormat()) ? "RGB" : UTF8Text(space);
    format->Release();
    if (in.rasterFormatName.empty() || in.colorModel.empty())
        throw trvutils::AQVInternalException("Unsupported input format");
    in.fullBleed = settings.GetPhysicalMediaSizeFullBleed();
    if (in.fullBleed) {
        try {
            PMRect const o =
                info.GetOversprayMargins(settings.GetPhysicalMediaSizeCodeName(), settings.GetOversprayScale());
            in.borderlessScaling =
                settings.GetManualBorderlessResolutionAdjustment((o.left + o.right) * 0.03, (o.top + o.bottom) * 0.03);
        } catch (...) {
            in.borderlessScaling = 1.0;
        }
    }
    in.amcColorModeType = UTF8Text(settings.GetAMCColorModeType());
    try {
        in.profileQualifier = UTF8Text(settings.GetColorSyncProfileQualifier());
    } catch (trvutils::AQVException const&) {
    }
    try {
        in.colorMatching = UTF8Text(settings.GetAP_ColorMatchingMode());
        in.colorMode = UTF8Text(settings.GetColorMode());
        in.colorOptionsId = std::atol(UTF8Text(settings.GetColorOptions()).c_str());
    } catch (trvutils::AQVException const&) {
        in.colorMatching = "AP_ApplicationColorMatching";  // leaves colour matching alone
    }
    return in;
}

ImagerInputs ReadImagerInputs(IJobSettingsServer& settings, IPrinterInformation& info)
{
    ImagerInputs in;
    in.enhancements = {UTF8Text(settings.GetDigitalFlashSetting()), UTF8Text(settings.GetContrastEnhanceSetting()),
                       UTF8Text(settings.GetSmoothingSetting()),    UTF8Text(settings.GetSharpnessSetting()),
                       UTF8Text(settings.GetPellucineSetting()),    UTF8Text(settings.GetRedEyeSetting())};
    for (std::string& value : in.enhancements)
        if (value.empty())
            value = "off";
    in.printQuality = UTF8Text(settings.GetPrintQuality());
    in.compression = info.IsQLMPrinter();
    in.imagerClass = UTF8Text(info.GetClassName(AQVString("AImager")));
    in.brightwakeActive = settings.GetBrightwakeIsActive();
    in.blackExtraction = info.IsBlackExtractionEnabled(&settings);
    if (in.blackExtraction) {
        try {
            in.blackExtractionAccuracy = info.GetBlackExtractionAccuracy(&settings);
        } catch (trvutils::AQVException const&) {
        }
    }
    if (info.NeedsImageOverBlackFix()) {
        IRasterFormat* format = info.GetJobRasterFormat(&settings);
        in.imageOverBlackFix = format != nullptr && format->GetDataFormat() == 64;
        if (format != nullptr)
            format->Release();
    }
    in.amcColorModeType = UTF8Text(settings.GetAMCColorModeType());
    try {
        in.profileId = settings.GetColorSyncProfileID();
    } catch (trvutils::AQVException const&) {
    }
    return in;
}

std::optional<RasterizerInputs> ReadPPDRasterizerInputs(ppd_file_t* ppd, ACupsOptions const& options)
{
    if (ppd == nullptr)
        return std::nullopt;
    // The page size by either name; both must agree.
    std::optional<std::string> pageSize = ChosenChoice(ppd, options, "PageSize");
    if (char const* const media = options.Get("media")) {
        ACupsOptions bySize;
        bySize.Set("PageSize", media);
        std::optional<std::string> const named = ChosenChoice(ppd, bySize, "PageSize");
        if (!named || (options.Get("PageSize") != nullptr && named != pageSize))
            return std::nullopt;
        pageSize = named;
    }
    std::optional<std::string> const media = ChosenChoice(ppd, options, "MediaType");
    std::optional<std::string> const quality = ChosenChoice(ppd, options, "OutputMode");
    std::optional<std::string> const colorModel = ChosenChoice(ppd, options, "ColorModel");
    std::optional<std::string> const colorMode = ChosenChoice(ppd, options, "TRVColorMode");
    if (!pageSize || !media || !quality || !colorModel || !colorMode)
        return std::nullopt;
    std::string const spec = *media + "." + *quality;
    ppd_attr_t* const line = ppdFindAttr(ppd, "TRVRasterizerOptions", spec.c_str());
    if (line == nullptr || line->value == nullptr)
        return std::nullopt;
    ACupsOptions const given{AQVString(line->value)};
    char const* const resolution = given.Get("Resolution");
    int horizontal = 0;
    int vertical = 0;
    char tail[5] = {0};
    if (resolution == nullptr || std::sscanf(resolution, "%dx%d%4s", &horizontal, &vertical, tail) != 3 ||
        std::strcmp(tail, "dpi") != 0 || horizontal <= 0 || vertical <= 0)
        return std::nullopt;

    RasterizerInputs in;
    in.systemVersion = trvutils::GetSystemVersion();
    // Duplexing is the model's to say on such a system.
    if (in.systemVersion <= 0x105F)
        return std::nullopt;
    in.horizontalDpi = horizontal;
    in.verticalDpi = vertical;
    in.paperPPDName = *pageSize;
    ppd_option_t* const sizes = ppdFindOption(ppd, "PageSize");
    ppd_choice_t* const size = sizes != nullptr ? ppdFindChoice(sizes, pageSize->c_str()) : nullptr;
    if (std::optional<double> const factor = BorderlessScaling(size != nullptr ? size->code : nullptr)) {
        in.fullBleed = true;
        in.borderlessScaling = *factor;
    }
    in.colorModel = *colorModel;
    char const* const profile = given.Get("TRVICCProfileId2");
    if (profile != nullptr)
        in.profileQualifier = profile;
    else
        in.amcColorModeType = "genericRGB";
    char const* const matching = options.Get("AP_ColorMatchingMode");
    in.colorMatching = matching != nullptr ? matching : "";
    in.colorMode = *colorMode;
    char const* const colorOptions = options.Get("TRVColorOptions");
    in.colorOptionsId = colorOptions != nullptr ? std::atol(colorOptions) : 0;
    return in;
}

void NameResolutionAsQueue(ppd_file_t* ppd, ACupsOptions& options)
{
    char const* const asked = options.Get("Resolution");
    ppd_option_t* const option = ppd != nullptr && asked != nullptr ? ppdFindOption(ppd, "Resolution") : nullptr;
    if (option == nullptr || ppdFindChoice(option, asked) != nullptr)
        return;
    int horizontal = 0;
    int vertical = 0;
    char tail[5] = {0};
    if (std::sscanf(asked, "%dx%d%4s", &horizontal, &vertical, tail) != 3 || horizontal != vertical ||
        std::strcmp(tail, "dpi") != 0)
        return;
    std::string const square = std::to_string(horizontal) + "dpi";
    if (ppdFindChoice(option, square.c_str()) != nullptr)
        options.Set("Resolution", square.c_str());
}
