/*
 * Gathers the values a raster job needs from its settings, the printer information and the
 * renderer, and works out the ossel tolerance from them. The overload that takes an AJob reads
 * those sources, then passes options, job number, quality and resolutions to the shorter overload,
 * which stores them. GetOsselTolerance works from what the shorter overload stored, so one of the
 * two must run first.
 */
#include <legacystatus/ARasterPageJobParameters.h>

#include <frontend/ACupsOptions.h>
#include <frontend/AJob.h>
#include <printerdb/IJobSettingsServer.h>
#include <printerdb/AAttribute.h>
#include <printerinfo/IPrinterInformation.h>
#include <raster/IRasterFormat.h>
#include <render/IRenderer.h>
#include <trvutils/ASharedObject.h>

#include <cmath>

namespace classic {

namespace {

struct OsselBand {
    std::int32_t fixed;
    float coefficient;
    std::int32_t addend;
};
// Chosen by print quality: up to 7, 8 to 12, and above 12. The first number is the whole answer
// when the tolerance is fixed; the other two are the slope and offset of a line over the
// resolution.
constexpr OsselBand kOsselBands[] = {{10, 0.2133f, 0}, {18, 0.0876f, -2}, {18, 0.0343f, 2}};

}  // namespace

void ARasterPageJobParameters::SetJobParameters(ACupsOptions const& options, long jobID, std::int32_t printQuality,
                                                std::array<double, 2> converterResolution,
                                                std::array<double, 2> colorRendererResolution)
{
    osselFixed_ = false;
    pageNumber_ = 0;
    printQuality_ = printQuality;
    converterResolution_ = converterResolution;
    // A converter at 600 and colour at 300 give a scale of 0.5. The converter resolution must not
    // be zero, since it divides here.
    for (int axis = 0; axis < 2; ++axis)
        colorScale_[axis] = colorRendererResolution[axis] / converterResolution[axis];
    jobID_ = jobID;
    try {
        osselFixed_ = options.Get(trvutils::AQVString("TRVD_FixOssel")) == trvutils::AQVString("true");
    } catch (...) {
        // No option (or one that cannot be read): the tolerance is computed.
    }
}

void ARasterPageJobParameters::SetJobParameters(AJob const& job, IJobSettingsServer& settings,
                                                IPrinterInformation& info, IRenderer const& renderer)
{
    osselFixed_ = false;
    pageNumber_ = 0;
    wantsWhiteInfo_ = renderer.WantsWhiteInfo();
    widthGranularity_ = renderer.GetWidthGranularity();
    pageRect_ = settings.GetPhysicalPageRect();
    paperRect_ = settings.GetPhysicalPaperRect();
    ASharedObjectPtr<IRasterFormat> const format(info.GetJobRasterFormat(&settings), false);
    if (!format)
        throw trvutils::AQVNotReadyException("No raster format for the job's render mode");
    rasterDataFormat_ = static_cast<std::uint32_t>(format->GetRasterDataFormat());
    // A description without the switch compresses.
    osselApplies_ =
        !info.GetPrinterNode()->GetChildBooleanVal(AAttributePath("other-printer-settings skip-ossel"), false);
    auto const quality = static_cast<std::int32_t>(info.GetQualityMode(settings.GetPrintQuality()));
    PMResolution const converter = info.GetInputResolution(&settings);
    PMResolution const colour = info.GetInputRGBResolution(&settings);
    PMResolution const black = info.GetInputKResolution(&settings);
    blackScale_ = {black.hRes / converter.hRes, black.vRes / converter.vRes};
    bandHeight_ = static_cast<std::uint32_t>(info.GetBandHeight());
    bandHeightMultiple_ = static_cast<std::uint32_t>(info.GetBandHeightMultiple());
    trvutils::AQVString const size = settings.GetPhysicalMediaSizeCodeName();
    try {
        PMRect const skip = info.GetTopLeftExtraSkip(size);
        extraSkip_ = {skip.top, skip.left, 0, 0};
    } catch (trvutils::AQVNotFoundException const&) {
        extraSkip_ = {};  // the paper has no extra skip
    }
    overspray_ = info.GetOversprayMargins(size, settings.GetOversprayScale());
    SetJobParameters(job.GetOptions(), job.GetJobId(), quality, {converter.hRes, converter.vRes},
                     {colour.hRes, colour.vRes});
}

// Quality 10 at a colour resolution of 600 gives 0.0876 * 600 - 2 = 50.56, cut to 50. At a
// resolution of 10 the same line gives -1.124, which is cut to -1 and returned as 0. The result
// does not depend on osselApplies_.
std::int32_t ARasterPageJobParameters::GetOsselTolerance() const
{
    OsselBand const& band = kOsselBands[printQuality_ > 12 ? 2 : printQuality_ > 7 ? 1 : 0];
    if (osselFixed_)
        return band.fixed;
    // Multiplying undoes the division in SetJobParameters and gives back the horizontal colour
    // resolution.
    double resolution = converterResolution_[0] * colorScale_[0];
    double tolerance = std::trunc(static_cast<double>(band.coefficient) * resolution + band.addend);
    return tolerance < 0 ? 0 : static_cast<std::int32_t>(tolerance);
}

}  // namespace classic
