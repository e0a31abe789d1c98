/*
 * Turns job settings into the options of two pre-filters, the rasterizer and the imager. For each,
 * a Read function collects plain inputs from the settings and the printer information, and a Set
 * function writes options from those inputs alone. Optional details that cannot be read fall back
 * to a default, while a missing raster format ends the reading with an exception. SetImagerOptions
 * also tells whether the imager has any work.
 */
#include <rasterjob/PreFilterOptions.h>

#include <rasterjob/PPDRasterizerOptions.h>

#include <frontend/ACupsOptions.h>
#include <printerdb/IJobSettingsServer.h>
#include <printerinfo/IPrinterInformation.h>
#include <raster/IRasterFormat.h>

#include <jobsettings/SettingCodeNames.h>

#include <trvutils/AQVException.h>
#include <trvutils/AQVString.h>
#include <trvutils/UTF8Text.h>
#include <trvutils/SystemVersion.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

using trvutils::AQVString;
using trvutils::UTF8Text;
namespace codenames = com_trv_cups_disc_printer_util_1_0_0::codenames;

namespace {

// The order must be that of the enhancements in ReadImagerInputs, as name and value are paired by
// index.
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

}  // namespace

void SetRasterizerOptions(RasterizerInputs const& in, ACupsOptions& options)
{
    ppdrasterizer::SetRasterizerOptions(in, options);
}

// Returns false, with the options left cleared, when no enhancement, black extraction or image fix
// is asked for.
bool SetImagerOptions(ImagerInputs const& in, ACupsOptions& options)
{
    options.Clear();
    bool active = false;
    // Anything but "off" counts as active, even an empty string; ReadImagerInputs therefore turns
    // empty values into "off".
    for (std::string const& value : in.enhancements)
        active = active || value != "off";
    // One active enhancement is enough to write all six, the "off" ones included, along with the
    // quality and class they are used with.
    if (active) {
        Put(options, "OutputMode", in.printQuality);
        options.Set("MHCompression", in.compression ? "true" : "false");
        Put(options, kImagerClassOption, in.imagerClass);
        options.Set(codenames::kQVBrightwakeIsActive, in.brightwakeActive ? "true" : "false");
        for (int i = 0; i < 6; ++i)
            Put(options, kEnhancementNames[i], in.enhancements[i]);
    }
    // The two black fixes need no enhancement: either alone makes the result true, without the
    // options above.
    bool extra = false;
    if (in.blackExtraction) {
        options.Set(kSmartBlackExtractionOption, "true");
        // Written with two decimals, so 0.456 becomes "0.46"; with no accuracy known the option is
        // left out.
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
    // An id of 0 stands for no profile. The id alone does not call for the imager, so it is added
    // only after the return above.
    if (in.amcColorModeType != "genericRGB" && in.profileId != 0)
        options.SetFormat(AQVString(codenames::kQVICCProfileId), "%d", static_cast<int>(in.profileId));
    return true;
}

// For an RGBW device format the rasterizer is asked for plain RGB, and the page setup adds the
// white channel afterwards.
bool RasterizerMakesRGB(std::uint32_t deviceDataFormat)
{
    return deviceDataFormat == kDataFormatRGBW32;
}

// Throws AQVInternalException when the job has no raster format or the format lacks a name or
// colour space.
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
    // Released before the check below, so that its throw does not leak the format; name and colour
    // space are already copied.
    format->Release();
    if (in.rasterFormatName.empty() || in.colorModel.empty())
        throw trvutils::AQVInternalException("Unsupported input format");
    in.fullBleed = settings.GetPhysicalMediaSizeFullBleed();
    if (in.fullBleed) {
        try {
            PMRect const o =
                info.GetOversprayMargins(settings.GetPhysicalMediaSizeCodeName(), settings.GetOversprayScale());
            // Each direction takes both of its edges: 10 left and 10 right pass 0.6 as the
            // horizontal amount.
            in.borderlessScaling =
                settings.GetManualBorderlessResolutionAdjustment((o.left + o.right) * 0.03, (o.top + o.bottom) * 0.03);
        } catch (...) {
            // If the overspray or the adjustment cannot be had, the page keeps its size.
            in.borderlessScaling = 1.0;
        }
    }
    in.amcColorModeType = UTF8Text(settings.GetAMCColorModeType());
    try {
        in.profileQualifier = UTF8Text(settings.GetColorSyncProfileQualifier());
    } catch (trvutils::AQVException const&) {
    }
    // The three are read together: if any of them throws, the matching mode is replaced, even one
    // already read.
    try {
        in.colorMatching = UTF8Text(settings.GetAP_ColorMatchingMode());
        in.colorMode = UTF8Text(settings.GetColorMode());
        // Text that does not begin with a number gives 0.
        in.colorOptionsId = std::atol(UTF8Text(settings.GetColorOptions()).c_str());
    } catch (trvutils::AQVException const&) {
        in.colorMatching = "AP_ApplicationColorMatching";  // leaves colour matching alone
    }
    return in;
}

ImagerInputs ReadImagerInputs(IJobSettingsServer& settings, IPrinterInformation& info)
{
    ImagerInputs in;
    // Same order as kEnhancementNames.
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
    // Extraction stays on when its accuracy cannot be read; only the accuracy stays unset.
    if (in.blackExtraction) {
        try {
            in.blackExtractionAccuracy = info.GetBlackExtractionAccuracy(&settings);
        } catch (trvutils::AQVException const&) {
        }
    }
    // The format is fetched only for printers that need the fix, and without a format the fix
    // stays off.
    if (info.NeedsImageOverBlackFix()) {
        IRasterFormat* format = info.GetJobRasterFormat(&settings);
        in.imageOverBlackFix = format != nullptr && format->GetDataFormat() == 64;
        if (format != nullptr)
            format->Release();
    }
    in.amcColorModeType = UTF8Text(settings.GetAMCColorModeType());
    // A job without a readable profile id is no error; the field keeps its initial value.
    try {
        in.profileId = settings.GetColorSyncProfileID();
    } catch (trvutils::AQVException const&) {
    }
    return in;
}
