#include <legacystatus/ARasterPageJobParameters.h>

#include <frontend/ACupsOptions.h>
#include <frontend/AJob.h>
#include <printerdb/IJobSettingsServer.h>
#include <printerinfo/IPrinterInformation.h>

#include <cmath>

namespace classic {

namespace {

struct OsselBand {
    std::int32_t fixed;
    float coefficient;
    std::int32_t addend;
};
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
                                                IPrinterInformation& info)
{
    auto const quality = static_cast<std::int32_t>(info.GetQualityMode(settings.GetPrintQuality()));
    PMResolution const converter = info.GetInputResolution(&settings);
    PMResolution const colour = info.GetInputRGBResolution(&settings);
    SetJobParameters(job.GetOptions(), job.GetJobId(), quality, {converter.hRes, converter.vRes},
                     {colour.hRes, colour.vRes});
}

std::int32_t ARasterPageJobParameters::GetOsselTolerance() const
{
    OsselBand const& band = kOsselBands[printQuality_ > 12 ? 2 : printQuality_ > 7 ? 1 : 0];
    if (osselFixed_)
        return band.fixed;
    double resolution = converterResolution_[0] * colorScale_[0];
    double tolerance = std::trunc(static_cast<double>(band.coefficient) * resolution + band.addend);
    return tolerance < 0 ? 0 : static_cast<std::int32_t>(tolerance);
}

}  // namespace classic
