// The queries of a job on its page and media: the page in pixels alone and
// grown by the overspray or the extra skip, its height, the borderless
// scale, and the PCL codes of its paper.
#include <printerinfo/APrinterInformation.h>

#include "NodeHelpers.h"

#include <printerdb/IJobSettingsServer.h>

#include <cmath>
#include <limits>

using trvutils::AQVString;

namespace {

// Toward zero; a negative or undefined length is no length, and one beyond
// the range is the largest.
std::uint64_t ToUnsigned(double value)
{
    if (!(value > 0))
        return 0;
    if (value >= 18446744073709551616.0)
        return std::numeric_limits<std::uint64_t>::max();
    return static_cast<std::uint64_t>(value);
}

// One overspray length of the description (1/2400 inch) in points.
constexpr double kPointsPerUnit = 0.03;

}  // namespace

PMRect APrinterInformation::GetPagePixelRect(IJobSettingsServer* jobSettings, PMResolution const& resolution)
{
    PMRect const page = JobOf(jobSettings).GetPhysicalPageRect();
    return {0, 0, (page.bottom - page.top) / 72.0 * resolution.vRes, (page.right - page.left) / 72.0 * resolution.hRes};
}

PMRect APrinterInformation::GetOversprayPixelRect(IJobSettingsServer* jobSettings, PMResolution const& resolution)
{
    PMRect const r = GetPagePixelRect(jobSettings, resolution);
    IJobSettingsServer& job = JobOf(jobSettings);
    PMRect const o = GetOversprayMargins(job.GetPhysicalMediaSizeCodeName(), job.GetOversprayScale());
    return {0, 0, (r.bottom - r.top) + (o.top + o.bottom) * resolution.vRes / 2400.0,
            (r.right - r.left) + (o.left + o.right) * resolution.hRes / 2400.0};
}

PMRect APrinterInformation::GetExtraSkipPixelRect(IJobSettingsServer* jobSettings, PMResolution const& resolution)
{
    PMRect r = GetPagePixelRect(jobSettings, resolution);
    PMRect const x = GetTopLeftExtraSkip(JobOf(jobSettings).GetPhysicalMediaSizeCodeName());
    r.bottom += x.top * resolution.vRes / 2400.0;
    r.right += x.left * resolution.hRes / 2400.0;
    return r;
}

PMRect APrinterInformation::GetJobPixelRect(IJobSettingsServer* jobSettings, PMResolution const& resolution,
                                            bool fullBleed)
{
    return fullBleed ? GetOversprayPixelRect(jobSettings, resolution) : GetExtraSkipPixelRect(jobSettings, resolution);
}

std::uint64_t APrinterInformation::GetJobPixelHeight(IJobSettingsServer* jobSettings, PMResolution const& resolution)
{
    PMRect const r = GetJobPixelRect(jobSettings, resolution, JobOf(jobSettings).GetPhysicalMediaSizeFullBleed());
    return ToUnsigned(r.bottom - r.top);
}

std::uint64_t APrinterInformation::GetJobInputRGBResolution(IJobSettingsServer* jobSettings)
{
    return ToUnsigned(GetInputRGBResolution(jobSettings).vRes);
}

double APrinterInformation::GetBorderlessScale(IJobSettingsServer* jobSettings)
{
    IJobSettingsServer& job = JobOf(jobSettings);
    PMRect const r = GetPagePixelRect(jobSettings, {2400, 2400});
    PMRect const m = GetOversprayMargins(job.GetPhysicalMediaSizeCodeName(), job.GetOversprayScale());
    double const extraWidth = m.left + m.right;
    double const extraHeight = m.top + m.bottom;
    // The manual-borderless adjustment takes the extra width, then the extra
    // height, in points.
    if (job.GetManualBorderless())
        return job.GetManualBorderlessResolutionAdjustment(kPointsPerUnit * extraWidth, kPointsPerUnit * extraHeight);
    // A side of no extent has nothing to cover; a page of none is not scaled.
    double const width = r.right - r.left;
    double const height = r.bottom - r.top;
    if (!(width > 0) && !(height > 0))
        return 1.0;
    double const horizontal = width > 0 ? (width + extraWidth) / width : 0.0;
    double const vertical = height > 0 ? (height + extraHeight) / height : 0.0;
    return std::fmax(horizontal, vertical);
}

int APrinterInformation::GetJobPCLMediaType(IJobSettingsServer* jobSettings)
{
    return static_cast<int>(GetPCLMediaType(JobOf(jobSettings).GetMediaTypeCodeName()));
}

AQVString APrinterInformation::GetJobPaperTypeCodeName(IJobSettingsServer* jobSettings)
{
    return JobOf(jobSettings).GetMediaTypeDeviceID();
}

int APrinterInformation::GetJobPaperSizePCLCode(IJobSettingsServer* jobSettings)
{
    IJobSettingsServer& job = JobOf(jobSettings);
    if (job.GetPhysicalMediaSizeIsCustom())
        return 101;
    return static_cast<int>(GetPaperSizePCLCode(job.GetPhysicalMediaSizeCodeName()));
}
