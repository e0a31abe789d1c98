#include <rasterjob/ModelPageSetup.h>

#include <rasterjob/PreFilterOptions.h>

#include <printerdb/IJobSettingsServer.h>
#include <printerinfo/IPrinterInformation.h>
#include <printerinfo/StatusVocabulary.h>
#include <raster/IRasterFormat.h>

#include <trvutils/AQVException.h>

#include <algorithm>

namespace {

ARasterRect Rect(const PMRect& r)
{
    return {r.top, r.left, r.bottom, r.right};
}

// Plane resolution over page resolution, each at most 1.
std::array<double, 2> Scale(const PMResolution& plane, const PMResolution& page)
{
    return {page.hRes > 0 ? std::min(1.0, plane.hRes / page.hRes) : 1.0,
            page.vRes > 0 ? std::min(1.0, plane.vRes / page.vRes) : 1.0};
}

// Whether the job's cartridges leave out the black one (a known pen
// configuration without black ink, such as the tri-colour cartridge alone).
bool PensLackBlack(IJobSettingsServer& settings)
{
    const int groups = GetPenConfigurationInkGroups(settings.GetPenConfig());
    return groups != 0 && (groups & kInkGroupBlack) == 0;
}

}  // namespace

ARasterPageSetup ModelPageSetup(IPrinterInformation& info, IJobSettingsServer& settings,
                                ASharedObjectPtr<IRasterFormat>& deviceFormat)
{
    ARasterPageSetup s;
    const PMResolution resolution = info.GetInputResolution(&settings);
    s.resolution = {resolution.hRes, resolution.vRes};
    s.rgbScale = Scale(info.GetInputRGBResolution(&settings), resolution);
    s.kScale = Scale(info.GetInputKResolution(&settings), resolution);
    deviceFormat = ASharedObjectPtr<IRasterFormat>(info.GetJobRasterFormat(&settings), false);
    if (deviceFormat) {
        s.deviceFormatCode = deviceFormat->GetDataFormat();
        s.deviceFormat = deviceFormat.Get();
        s.addsWhiteChannel = RasterizerMakesRGB(deviceFormat->GetDataFormat());
        // Without the black cartridge black stays a mix of the colour inks.
        s.whiteChannelHasBlack = !PensLackBlack(settings);
        // The page's data source widens the rows a strip at a time.
        s.leavesWhitePending = true;
        // The next band is read while the last is worked where a band's work
        // is long (above 600 dpi); at 600 dpi the third band buffer it takes
        // (about 1 MiB) buys no time the job can show.
        s.readsAhead = resolution.hRes > 600 || resolution.vRes > 600;
    }
    s.canSkipWhiteSpace = info.CanSkipWhiteSpace();
    s.bandHeight = static_cast<std::int32_t>(info.GetBandHeight());
    s.bandHeightMultiple = static_cast<std::int32_t>(info.GetBandHeightMultiple());
    s.unpaddingMultiplier = static_cast<std::int32_t>(info.GetUnpaddingMultiplier());
    const trvutils::AQVString media = settings.GetMediaTypeCodeName();
    const trvutils::AQVString mode = info.GetJobPrintMode(&settings);
    s.slope = info.GetOsselSlope(media, mode);
    s.intercept = info.GetOsselIntercept(media, mode);
    const trvutils::AQVString size = settings.GetPhysicalMediaSizeCodeName();
    try {
        const PMRect skip = info.GetTopLeftExtraSkip(size);
        s.margins = {skip.top, skip.left, 0};
    } catch (const trvutils::AQVNotFoundException&) {
        // The paper has no extra skip.
    }
    s.pageRect = Rect(settings.GetPhysicalPageRect());
    s.paperRect = Rect(settings.GetPhysicalPaperRect());
    s.marginLimits = Rect(settings.GetMediaTypeMarginLimitation());
    s.overspray = Rect(info.GetOversprayMargins(size, settings.GetOversprayScale()));
    // The job's bands go through the window of the clip rectangle.
    s.clipColumnsOnly = true;
    return s;
}
