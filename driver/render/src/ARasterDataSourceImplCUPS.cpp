/*
 * Turns page rows into printer planes, colour and black, and hands them out as runs of rows that
 * are either white or content. StartPage comes first: it reads the page's setup, works out each
 * plane's geometry and the row unit they share, reserves storage and points the provider at the
 * clip rectangle. Each GetBandRef call then fetches one band, lays out the planes around it and
 * cuts them into references. These refer to storage the next band reuses, so they must be used
 * before the next call. EndPage drains what is left.
 */
#include "render/ARasterDataSourceImplCUPS.h"

#include "PlaneRows.h"

#include <raster/AColorSmoothingFilter.h>
#include <raster/IRasterDataSourceSetup.h>
#include <raster/IRasterFormat.h>
#include <trvutils/AQVException.h>

#include <algorithm>
#include <cmath>
#include <string>

namespace {

// Page rows asked of the provider for every band after the first.
constexpr std::int64_t kBandRows = 128;
// Larger plane factors or alignments describe no printer.
constexpr double kMaxPlaneFactor = 64;

[[noreturn]] void RefuseSetup(const std::string& what)
{
    const std::string message = "raster data source: " + what;
    throw trvutils::AQVBadParameterException(message.c_str());
}

// A page that fits in one band is both first and last, so it gets the top padding and the bottom
// alignment alike.
bool IsFirst(const ARasterBand& band)
{
    return band.GetPosition() == ARasterBand::kFirstBand || band.GetPosition() == ARasterBand::kOnlyBand;
}

bool IsLast(const ARasterBand& band)
{
    return band.GetPosition() == ARasterBand::kLastBand || band.GetPosition() == ARasterBand::kOnlyBand;
}

std::uint64_t RoundUp(std::uint64_t value, std::uint64_t multiple)
{
    return (value + multiple - 1) / multiple * multiple;
}

// The bytes a plane keeps for a whole band: its rows and the one more the
// band's storage contract asks for.
std::uint64_t WholeBandBytes(const ARasterInfo& info)
{
    return (kBandRows / info.verticalFactor + 1) * std::uint64_t{info.rowBytes};
}

// Page rows per plane row, or page pixels per plane pixel, of a ratio of
// plane to page resolution.
std::uint32_t PlaneFactor(double ratio, const char* plane, const char* direction)
{
    const double factor = std::round(1 / ratio);
    // Written as a negated range so that a NaN, which fails these comparisons, is refused too, as
    // is the infinity that a zero ratio gives.
    if (!(factor >= 1 && factor <= kMaxPlaneFactor))
        RefuseSetup(std::string(plane) + " plane's " + direction + " resolution ratio " + std::to_string(ratio) +
                    " gives no plane factor from 1 to 64");
    return static_cast<std::uint32_t>(factor);
}

}  // namespace

ARasterDataSourceImplCUPS::ARasterDataSourceImplCUPS(IRasterBandProvider* source, unsigned threads)
    : bandProvider_(source), workers_(threads)
{
}

ARasterDataSourceImplCUPS::~ARasterDataSourceImplCUPS() = default;

bool ARasterDataSourceImplCUPS::IsLastBand() const
{
    return bandProvider_.IsDone();
}

// Works out one plane's row in its own pixels; clip and padding are indexed top, left, bottom,
// right. Padding and alignment go around the printable width, which keeps its size: 1000 pixels
// with 10 on each side and an alignment of 32 need 1020, round up to 1024, and the 4 extra make
// the right margin 14.
ARasterInfo ARasterDataSourceImplCUPS::ComputePlaneInfo(std::array<double, 2> ratio, std::int32_t bitsPerPixel,
                                                        const char* plane) const
{
    ARasterInfo info;
    info.verticalFactor = PlaneFactor(ratio[1], plane, "vertical");
    info.horizontalFactor = PlaneFactor(ratio[0], plane, "horizontal");
    if (bitsPerPixel <= 0 || bitsPerPixel > 64)
        RefuseSetup(std::string(plane) + " plane of " + std::to_string(bitsPerPixel) + " bits per pixel");
    const std::uint64_t b = static_cast<std::uint64_t>(bitsPerPixel);
    info.bitsPerPixel = static_cast<std::uint32_t>(b);

    const std::array<std::int32_t, 4> clip = setup_->GetClipRect(ratio);
    std::array<std::int32_t, 4> padding = setup_->GetPadding(ratio);
    // A page larger than the printable area has no padding, not a negative one.
    for (std::int32_t& side : padding)
        side = std::max(side, 0);
    const std::int32_t alignment = setup_->GetUnpaddingMultiplier();
    if (alignment <= 0)
        RefuseSetup("width alignment " + std::to_string(alignment) + " is not a positive pixel count");

    const std::int64_t printable = std::max<std::int64_t>(0, std::int64_t{clip[3]} - clip[1]);
    const std::uint64_t w = static_cast<std::uint64_t>(printable + padding[1] + padding[3]);
    std::uint64_t total = RoundUp(w, static_cast<std::uint64_t>(alignment));
    // Pixels that are not whole bytes must still fill the row's last byte: 1001 one-bit pixels
    // take 126 bytes, so the row widens to 1008 pixels.
    if (b % 8 != 0)
        total = (total * b + 7) / 8 * 8 / b;
    const std::uint64_t rowBytes = total * b / 8;
    // Bounded so that a band of 128 rows and the one spare row stays within kMaxPlaneBytes.
    if (rowBytes > kMaxPlaneBytes / (kBandRows + 1))
        RefuseSetup(std::string(plane) + " plane row of " + std::to_string(rowBytes) + " bytes is too wide");
    info.leftMargin = static_cast<std::uint32_t>(padding[1]);
    info.rightMargin = static_cast<std::uint32_t>(padding[3] + (total - w));
    info.printableWidth = static_cast<std::uint32_t>(total - info.leftMargin - info.rightMargin);
    info.totalWidth = static_cast<std::uint32_t>(total);
    info.rowBytes = static_cast<std::uint32_t>(rowBytes);
    return info;
}

// Prepares what GetBandRef relies on. A null setup keeps the one from the page before; false means
// that no page was read and nothing was prepared. ReadNextPage has to run before the setup's other
// questions, which concern the page just read.
bool ARasterDataSourceImplCUPS::StartPage(IRasterDataSourceSetup* setup)
{
    if (setup != nullptr)
        setup_ = setup;
    if (setup_ == nullptr)
        throw trvutils::AQVNotReadyException("raster data source: no page setup");
    if (!setup_->ReadNextPage())
        return false;

    IRasterFormat* output = setup_->GetDeviceRasterFormat();
    if (output == nullptr || !output->HasAnyPlane())
        RefuseSetup("the printer's raster format has no plane");
    smoothingFilter_.reset();
    keepWhiteInfo_ = setup_->CanSkipWhiteSpace();
    // The filter works on pixels of 8-bit components.
    smoothColor_ = setup_->UsesLinearCorrection() && output->HasColor() && output->GetBitsPerComponent() == 8;

    maxRunRows_ = static_cast<std::uint32_t>(std::max(0, setup_->GetBandHeight()));
    const std::int32_t alignment = setup_->GetBandHeightMultiple();
    if (alignment <= 0 || alignment > kMaxPlaneFactor)
        RefuseSetup("row alignment " + std::to_string(alignment) + " is not from 1 to 64 row units");
    rowAlignment_ = static_cast<std::uint32_t>(alignment);
    topPaddingRows_ = static_cast<std::uint32_t>(std::max(0, setup_->GetPadding({1, 1})[0]));
    // The row unit is a number of page rows that makes whole rows in both planes. Colour sets it,
    // so colour is worked out first: colour at 2 page rows per row and black at 1 give a unit of
    // 2, holding one colour row and two black rows.
    rowUnit_ = 1;

    planeInfos_ = {};
    if (output->HasColor()) {
        ARasterInfo& color = planeInfos_[kColorPlane];
        color = ComputePlaneInfo(setup_->GetRGBScale(), output->GetColorBitsPerPixel(), "colour");
        rowUnit_ = std::max(rowUnit_, color.verticalFactor);
        color.rowsPerUnit = rowUnit_ / color.verticalFactor;
    }
    if (output->HasBlack()) {
        ARasterInfo& black = planeInfos_[kBlackPlane];
        black = ComputePlaneInfo(setup_->GetKScale(), output->GetBlackBitsPerPixel(), "black");
        black.rowsPerUnit = rowUnit_ / black.verticalFactor;
        if (black.rowsPerUnit == 0 || rowUnit_ % black.verticalFactor != 0)
            RefuseSetup("black plane of " + std::to_string(black.verticalFactor) +
                        " page rows per row does not divide the row unit of " + std::to_string(rowUnit_) +
                        " page rows");
    }
    // Padding grows and the run limit shrinks to whole units: with a unit of 2, 15 padding rows
    // become 16 and a limit of 129 becomes 128.
    topPaddingRows_ = static_cast<std::uint32_t>(RoundUp(topPaddingRows_, rowUnit_));
    maxRunRows_ = maxRunRows_ / rowUnit_ * rowUnit_;

    // Before the page's rows come: at the job's first page they are
    // rendered meanwhile.
    ReservePlaneStorage(*output);
    workers_.Start();

    const ARasterInfo& color = planeInfos_[kColorPlane];
    if (smoothColor_ && color.printableWidth > 4)
        smoothingFilter_ = std::make_unique<AColorSmoothingFilter>(
            static_cast<std::int32_t>(color.printableWidth), output->HasFiller() ? 4 : 3,
            static_cast<std::uint32_t>(std::max(0, setup_->GetLinearCorrection())));

    // At ratio 1 the rectangle is in page pixels. Sizes are measured from the clamped corner, so a
    // top of -5 and a bottom of 100 give 100 rows, not 105.
    const std::array<std::int32_t, 4> clip = setup_->GetClipRect({1, 1});
    const std::int32_t top = std::max(0, clip[0]);
    const std::int32_t left = std::max(0, clip[1]);
    // An empty current band is how GetBandRef knows that the next one is the page's first and must
    // be cut to fit the alignment.
    currentBand_.Discard();
    currentBand_ = ARasterBand();
    bandProvider_.SetupBand(static_cast<std::uint32_t>(top), static_cast<std::uint32_t>(left),
                            static_cast<std::uint32_t>(std::max(0, clip[2] - top)),
                            static_cast<std::uint32_t>(std::max(0, clip[3] - left)), 1);
    lastProgress_ = 0;
    return true;
}

// Gives the next band's runs. The list is a member that the next call clears. It is empty, not
// null, when the provider has no more rows, since ARenderer treats null as an error.
const std::vector<ARasterBandRef>* ARasterDataSourceImplCUPS::GetBandRef()
{
    bandRefs_.clear();
    if (setup_ == nullptr)
        throw trvutils::AQVNotReadyException("raster data source: no page started");
    std::int64_t rows = kBandRows;
    if (currentBand_.IsEmpty()) {
        // The first band is cut so that it ends, with the top padding above
        // it, on a whole row unit of the alignment.
        const std::int64_t u = std::int64_t{rowAlignment_} * rowUnit_;
        // With an aligned unit of 8 and 20 padding rows, d is 128 - 20 = 108, so the band ends on
        // row 128. When the padding alone passes 128, d is negative and e reaches the next
        // multiple: 150 padding rows make e 152 - 150 = 2.
        const std::int64_t t = topPaddingRows_;
        const std::int64_t d = u * (kBandRows / u) - t;
        const std::int64_t e = u * (t / u + (u <= t ? 1 : 0)) - t;
        rows = std::max(d, e);
        if (rows <= 0)
            rows = kBandRows;
    }
    bandProvider_.FillBand(currentBand_, static_cast<std::uint64_t>(rows));
    if (currentBand_.IsEmpty())
        return &bandRefs_;

    // Both planes need their storage attached before MakePlanes runs, and BuildBandRefs reads the
    // white bytes of the finished planes, so this order is fixed.
    PreparePlane(kColorPlane);
    PreparePlane(kBlackPlane);
    MakePlanes();
    BuildBandRefs();
    return &bandRefs_;
}

// Lays out one plane for the current band in two views: planeBands_ with padding, margins and
// alignment rows, and planeWindows_ with the page's own pixels alone. An absent plane is left
// empty, which BuildBandRefs reads as no plane.
void ARasterDataSourceImplCUPS::PreparePlane(std::int32_t plane)
{
    IRasterFormat* output = setup_->GetDeviceRasterFormat();
    ARasterBand& band = planeBands_[plane];
    ARasterBand& window = planeWindows_[plane];
    const bool color = plane == kColorPlane;
    if (!(color ? output->HasColor() : output->HasBlack())) {
        band = ARasterBand();
        window = ARasterBand();
        return;
    }
    const ARasterInfo& info = planeInfos_[plane];
    const std::uint8_t blank = color ? output->GetColorBlankValue() : output->GetBlackBlankValue();
    const std::uint64_t components = color ? (output->HasFiller() ? 4 : 3) : 1;

    // The division is exact, because the padding was rounded to the row unit, which each plane's
    // factor divides: 20 page rows at factor 2 are 10 plane rows.
    const std::uint64_t extra = IsFirst(currentBand_) ? topPaddingRows_ / info.verticalFactor : 0;
    const std::uint64_t pageRows = currentBand_.GetHeight() / info.verticalFactor;
    std::uint64_t rows = pageRows + extra;
    if (IsLast(currentBand_))
        rows = RoundUp(rows, rowAlignment_);
    if ((rows + 1) * std::uint64_t{info.rowBytes} > kMaxPlaneBytes)
        RefuseSetup(std::string(color ? "colour" : "black") + " plane band of " + std::to_string(rows) + " rows of " +
                    std::to_string(info.rowBytes) + " bytes is too large");

    band.Setup(info.totalWidth, rows, components, info.bitsPerPixel / components, info.rowBytes);
    band.SetPosition(currentBand_.GetPosition());
    band.SetProgress(currentBand_.GetProgress());
    auto& storage = planeStorage_[plane];
    // Room for a whole band at once: grown from the page's first band (cut
    // short) to the next, the plane was held twice while it was copied.
    if (storage.size() < band.GetStorageSize())
        storage.resize(std::max<std::uint64_t>(band.GetStorageSize(), WholeBandBytes(info)));
    // Attached only after the resize above, which may move the bytes.
    band.AttachStorage(storage.data(), blank);
    if (keepWhiteInfo_) {
        std::vector<std::uint8_t>& white = whiteInfoBuffers_[plane];
        if (white.size() < rows)
            white.resize(rows);
        // The alignment rows below the page's last band are painted blank
        // and nothing else writes their white bytes.
        std::fill(white.begin() + static_cast<std::ptrdiff_t>(extra + pageRows),
                  white.begin() + static_cast<std::ptrdiff_t>(rows), std::uint8_t{0xFF});
        band.SetWhiteInfoStorage(white.data());
    }

    window = band;
    window.SkipRows(-static_cast<std::int64_t>(extra), blank);
    window.SetRowCount(-static_cast<std::int64_t>(pageRows), blank);
    window.SkipColumns(-static_cast<std::int64_t>(info.leftMargin), blank);
    window.SetColumnCount(-static_cast<std::int64_t>(info.printableWidth), blank);
}

void ARasterDataSourceImplCUPS::ReservePlaneStorage(IRasterFormat& output)
{
    for (std::int32_t plane : {kBlackPlane, kColorPlane}) {
        if (!(plane == kColorPlane ? output.HasColor() : output.HasBlack()))
            continue;
        auto& storage = planeStorage_[plane];
        const std::uint64_t wholeBand = WholeBandBytes(planeInfos_[plane]);
        if (storage.size() < wholeBand)
            storage.resize(wholeBand);
    }
}

// Cuts the finished planes into references. Colour is primary when present, with black riding
// along as secondary; without colour, black is primary.
void ARasterDataSourceImplCUPS::BuildBandRefs()
{
    const bool hasColor = !planeBands_[kColorPlane].IsEmpty();
    const std::int32_t primary = hasColor ? kColorPlane : kBlackPlane;
    const ARasterBand& a = planeBands_[primary];
    if (a.IsEmpty())
        return;
    const bool hasSecondary = hasColor && !planeBands_[kBlackPlane].IsEmpty();
    const ARasterBand* b = hasSecondary ? &planeBands_[kBlackPlane] : nullptr;
    const ARasterInfo& ia = planeInfos_[primary];
    const ARasterInfo& ib = planeInfos_[kBlackPlane];

    std::uint64_t units = a.GetHeight() / ia.rowsPerUnit;
    // The shorter plane decides, so that no reference reaches past the rows of either. 64 colour
    // rows at one per unit and 128 black rows at two per unit are both 64 units.
    if (b != nullptr)
        units = std::min(units, b->GetHeight() / ib.rowsPerUnit);
    if (units == 0)
        return;

    // One white byte per unit: blank when every row of the unit is blank in
    // each plane; without white information every unit is content.
    combinedWhiteInfo_.assign(units, 0);
    if (a.GetWhiteInfo() != nullptr && (b == nullptr || b->GetWhiteInfo() != nullptr)) {
        for (std::uint64_t u = 0; u < units; ++u) {
            const bool blank = RowsBlank(a, u * ia.rowsPerUnit, ia.rowsPerUnit) &&
                (b == nullptr || RowsBlank(*b, u * ib.rowsPerUnit, ib.rowsPerUnit));
            combinedWhiteInfo_[u] = blank ? 0xFF : 0;
        }
    }

    const float bandProgress = (b != nullptr ? b : &a)->GetProgress();
    // Progress is shared out by units: a band going from 0.25 to 0.5 in 64 units moves on by
    // 0.0625 for a run of 16.
    const float progressPerUnit = (bandProgress - lastProgress_) / static_cast<float>(units);
    std::uint64_t emitted = 0;
    // Emits the next n units of both planes, starting after those already emitted. With 8 units
    // gone and two black rows per unit, the black bytes start at row 16, so both planes stay on
    // the same page rows.
    const auto emit = [&](std::uint64_t n, std::uint8_t white) {
        ARasterBandRef ref;
        ref.rows = n * ia.rowsPerUnit;
        ref.width = a.GetWidth();
        ref.rowBytes = a.GetRowBytes();
        ref.bitsPerPixel = a.GetBitsPerPixel();
        ref.bytes = APlaneBytes(a.GetData() + emitted * ia.rowsPerUnit * a.GetRowBytes(), ref.rows * ref.rowBytes);
        ref.leftMargin = ia.leftMargin;
        ref.rightMargin = ia.rightMargin;
        if (b != nullptr) {
            ref.secondaryRows = n * ib.rowsPerUnit;
            ref.secondaryWidth = b->GetWidth();
            ref.secondaryRowBytes = b->GetRowBytes();
            ref.secondaryBitsPerPixel = b->GetBitsPerPixel();
            ref.secondaryBytes = APlaneBytes(b->GetData() + emitted * ib.rowsPerUnit * b->GetRowBytes(),
                                             ref.secondaryRows * ref.secondaryRowBytes);
            ref.secondaryLeftMargin = ib.leftMargin;
            ref.secondaryRightMargin = ib.rightMargin;
        }
        ref.white = white;
        lastProgress_ += progressPerUnit * static_cast<float>(n);
        ref.progress = lastProgress_;
        bandRefs_.push_back(ref);
        emitted += n;
    };

    // Runs of units of one white byte, at most maxRunRows long; a run is
    // emitted in whole multiples of the alignment, and what is left over
    // starts the next run as content.
    const std::uint64_t limit = maxRunRows_ / rowUnit_;
    std::uint64_t run = 1;
    std::uint8_t white = combinedWhiteInfo_[0];
    for (std::uint64_t u = 1; u < units; ++u) {
        if (combinedWhiteInfo_[u] == white && run < limit) {
            ++run;
            continue;
        }
        const std::uint64_t whole = run / rowAlignment_ * rowAlignment_;
        if (whole != 0)
            emit(whole, white);
        run -= whole;
        // Left-over units count as content because white ones may join them. With an alignment of
        // 8, a limit of 128 and 10 content units before white ones, units 0 to 7 go out, units 8
        // to 15 follow as content, and white begins at unit 16.
        white = run == 0 ? combinedWhiteInfo_[u] : 0;
        ++run;
    }
    // The loop emits a run only when a later unit closes it, so the last one is emitted here.
    const std::uint64_t whole = run / rowAlignment_ * rowAlignment_;
    if (whole != 0)
        emit(whole, white);
}

// setup_ stays set afterwards, so the next StartPage may pass null; it is null here if no page was
// ever started.
void ARasterDataSourceImplCUPS::EndPage(bool cancelled)
{
    smoothingFilter_.reset();
    bandProvider_.DrainBands(cancelled);
    if (setup_ != nullptr)
        setup_->CloseDump();
}
