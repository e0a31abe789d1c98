#include "render/ARasterBandDiskClipper.h"

#include "render/DiscRing.h"

#include <dmf/ADMFAccessorBundle.h>
#include <frontend/ACUPSLogStream.h>
#include <frontend/ACupsOptions.h>
#include <raster/ARasterPage.h>
#include <printerinfo/IPrinterInformation.h>
#include <raster/ADiscMask.h>
#include <printerstatus/IPrinterStatus.h>

#include <trvutils/AQVException.h>
#include <trvutils/AQVString.h>

#include <CoreFoundation/CoreFoundation.h>
#include <discring/DiscRingOption.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

using trvutils::AQVString;

namespace {

// How much smaller than the page, in millimetres, its printed window must be
// to bound the ring: a page's window is the page's own size, less the
// fraction of a pixel the paper's size in points rounds to.
constexpr double kWindowTolerance = 0.5;

// Diameters come in tenths of a millimetre; radii are kept in millimetres.
float Radius(double diameter)
{
    return static_cast<float>(diameter * 0.5 / 10);
}

// A number the plug-in answered, released when done.
class CopiedNumber {
public:
    explicit CopiedNumber(CFNumberRef number) : number_(number) {}
    ~CopiedNumber()
    {
        if (number_ != nullptr)
            CFRelease(number_);
    }
    CopiedNumber(const CopiedNumber&) = delete;
    CopiedNumber& operator=(const CopiedNumber&) = delete;

    // Any number is read as a 32-bit integer, also when that loses a part.
    bool Read(std::int32_t& value) const
    {
        if (number_ == nullptr || CFGetTypeID(number_) != CFNumberGetTypeID())
            return false;
        CFNumberGetValue(number_, kCFNumberSInt32Type, &value);
        return true;
    }

private:
    CFNumberRef number_;
};

// One of the model's default diameters, none when its description lacks it.
template <class Get>
std::optional<double> ModelDiameter(IPrinterInformation* information, Get get)
{
    if (information == nullptr)
        return std::nullopt;
    try {
        return static_cast<double>((information->*get)());
    } catch (const trvutils::AQVException&) {
        return std::nullopt;
    }
}

void Say(int kind, const std::vector<std::string>& corrections)
{
    if (corrections.empty())
        return;
    ACUPSLogStream log(kind);
    for (const std::string& line : corrections)
        log << line << '\n';
    log.flush();
}

// The pixels sampled for ink: every kInkStep-th of every kInkStep-th row.
constexpr std::uint64_t kInkStep = 4;

// Inked pixels of an 8-bit RGB band among every fourth pixel of the used
// columns of every fourth row of the page (a component below 245: white
// comes a level or two short of 255 from the colour conversion); rows the
// band marks white hold none. 0 for other layouts.
std::uint64_t SampledInk(const ARasterBand& band, std::uint64_t firstRow, std::uint64_t first, std::uint64_t end)
{
    constexpr std::uint64_t kStep = kInkStep;
    if (band.GetComponents() != 3 || band.GetBitsPerPixel() != 24 || band.GetBitOffset() != 0)
        return 0;
    end = std::min<std::uint64_t>(end, band.GetWidth());
    const std::uint8_t* white = band.GetWhiteInfo();
    std::uint64_t inked = 0;
    for (std::uint64_t y = (kStep - firstRow % kStep) % kStep; y < band.GetHeight(); y += kStep) {
        if (white != nullptr && white[y] == 0xFF)
            continue;
        const std::uint8_t* row = band.GetRow(y);
        for (std::uint64_t x = first; x < end; x += kStep) {
            const std::uint8_t* pixel = row + x * 3;
            inked += (pixel[0] < 245 || pixel[1] < 245 || pixel[2] < 245) ? 1 : 0;
        }
    }
    return inked;
}

}  // namespace

ARasterBandDiskClipper::ARasterBandDiskClipper(ARasterPage& page, const ACupsOptions* options,
                                               IPrinterInformation* information, IPrinterStatus* status,
                                               const trvutils::ABundle& driverBundle)
    : page_(page)
{
    outerRadius_ = Radius(page.GetOuterDiameter());
    innerRadius_ = Radius(page.GetInnerDiameter());
    clipEnabled_ = information != nullptr && information->RequiresCDDiskClipping();

    const char* option = options != nullptr ? options->Get(discring::kOptionName) : nullptr;
    const bool custom =
        option != nullptr && AQVString(option).Compare("Custom", kCFCompareCaseInsensitive) == kCFCompareEqualTo;

    bool fromPlugIn = false;
    if (page.UsesDefaultDiameters() || custom)
        fromPlugIn = TakePlugInDiameters(status, driverBundle);
    // A queue whose PPD offers no diameters puts none into the page: the
    // printer's own ring is then no correction to tell of.
    const bool offered =
        page.GetOuterDiameter() != 0 || page.GetInnerDiameter() != 0 || page.GetHeader().cupsString[3][0] != '\0';
    if (!fromPlugIn && custom && information != nullptr) {
        outerRadius_ = Radius(static_cast<double>(information->GetDefaultOuterDiameter()));
        innerRadius_ = Radius(static_cast<double>(information->GetDefaultInnerDiameter()));
        source_ = DiameterSource::kModelDefaults;
    } else if (!fromPlugIn && !offered) {
        const std::optional<double> outer = ModelDiameter(information, &IPrinterInformation::GetDefaultOuterDiameter);
        const std::optional<double> inner = ModelDiameter(information, &IPrinterInformation::GetDefaultInnerDiameter);
        if (outer && inner) {
            outerRadius_ = Radius(*outer);
            innerRadius_ = Radius(*inner);
            source_ = DiameterSource::kModelDefaults;
        }
    }
    if (!clipEnabled_)
        return;
    const std::optional<double> defaultOuter =
        ModelDiameter(information, &IPrinterInformation::GetDefaultOuterDiameter);
    rim_ = RimOfModel(defaultOuter);
    // Missing, swapped or equal diameters are mended here; the page's own
    // disc bounds the ring for each page as it is masked.
    const DiscRing ring = SettleDiscRing(outerRadius_ * 20.0, innerRadius_ * 20.0, defaultOuter,
                                         ModelDiameter(information, &IPrinterInformation::GetDefaultInnerDiameter));
    Say(lkDebug, ring.assumed);
    Say(lkWarning, ring.corrections);
    outerRadius_ = Radius(ring.outer);
    innerRadius_ = Radius(ring.inner);
}

bool ARasterBandDiskClipper::TakePlugInDiameters(IPrinterStatus* status, const trvutils::ABundle& driverBundle)
{
    if (status == nullptr)
        return false;
    const ADMFAccessorBundle plugIn(driverBundle);
    if (!plugIn.IsLoaded())
        return false;
    const AQVString uri = status->GetDeviceURI();
    // The accessor hands the plug-in the URI lower-cased with "/" made ".".
    DMObjectRef model = plugIn.DMCreateModelInfo(uri.GetCFString());
    if (model == nullptr)
        return false;
    std::int32_t inner = 0, outer = 0;
    bool answered = false;
    {
        const CopiedNumber innerNumber(plugIn.DMModelInfoCopyInnerDiameter(model));
        const CopiedNumber outerNumber(plugIn.DMModelInfoCopyOuterDiameter(model));
        answered = innerNumber.Read(inner) && outerNumber.Read(outer);
    }
    plugIn.DMEngineRelease(model);
    if (!answered)
        return false;
    outerRadius_ = Radius(outer);
    innerRadius_ = Radius(inner);
    source_ = DiameterSource::kPlugIn;
    return true;
}

std::uint64_t ARasterBandDiskClipper::SkipRows(std::uint64_t rows)
{
    return page_.SkipBands(rows, kBandRows);
}

ADiscMask ARasterBandDiskClipper::PageMask()
{
    const std::uint64_t height = page_.GetHeight();
    // Pixels per millimetre across and down: with unequal resolutions the
    // ring is an ellipse in pixels.
    const std::array<double, 2> dpi = page_.ScaleByResolution({1.0, 1.0});
    const double xPerMm = dpi[0] / 25.4;
    const double yPerMm = dpi[1] / 25.4;
    // The ring never reaches past the disc of the page: the circle the
    // page's shorter side holds, or the printed page's, where the page
    // prints through a smaller window of itself (a raster larger than the
    // disc the job prints, centred on it).
    DiscRing ring;
    ring.outer = outerRadius_ * 20.0;
    ring.inner = innerRadius_ * 20.0;
    double disc = std::min(static_cast<double>(page_.GetWidth()) / xPerMm, static_cast<double>(height) / yPerMm);
    const ARasterRect& window = page_.GetClip();
    const double printed = std::min((window.right - window.left) / xPerMm, (window.bottom - window.top) / yPerMm);
    if (std::isfinite(printed) && printed > 0 && printed < disc - kWindowTolerance)
        disc = printed;
    if (std::isfinite(disc))
        ring = WithinDisc(ring, disc * 10, rim_);
    if (height == page_.GetRemainingLines() && !ring.corrections.empty() && !toldDisc_) {
        Say(lkInfo, ring.corrections);
        toldDisc_ = true;
    }
    const double outer = ring.outer / 20, inner = ring.inner / 20;
    return ADiscMask(page_.GetWidth(), static_cast<double>(height), outer * xPerMm, outer * yPerMm, inner * xPerMm,
                     inner * yPerMm);
}

void ARasterBandDiskClipper::FillBand(ARasterBand& band, std::uint64_t /*maxRows*/)
{
    if (!clipEnabled_ || page_.GetRemainingLines() == 0) {
        page_.GetBand(band, kBandRows);
        return;
    }
    const std::uint64_t height = page_.GetHeight();
    // What the mask paints white needs no colours matched, but for the
    // pixels sampled for ink before it paints.
    const ADiscMask mask = PageMask();
    page_.SetPaintedWhite(&mask, kInkStep);
    page_.GetBand(band, kBandRows);
    if (band.IsEmpty())
        return;
    const std::uint64_t after = page_.GetRemainingLines();
    const std::uint64_t firstRow = height - after - band.GetHeight();
    // Only the columns the page's window uses.
    const std::array<std::uint64_t, 2> columns = page_.GetUsedColumns();
    ink_.beforeMask += SampledInk(band, firstRow, columns[0], columns[1]);
    mask.Paint(band, firstRow, columns[0], columns[1]);
    ink_.onRing += SampledInk(band, firstRow, columns[0], columns[1]);
}

ARasterBandDiskClipper::Ink ARasterBandDiskClipper::TakeInk()
{
    const Ink ink = ink_;
    ink_ = Ink();
    return ink;
}
