#include <raster/ARasterPage.h>

#include "RasterHeaderCheck.h"
#include "RasterHeaderText.h"
#include "RasterStreamGuard.h"

#include <raster/ARasterFormatFactory.h>
#include <raster/ColorProfileTransform.h>
#include <raster/PixelRuns.h>
#include <raster/RowWorkers.h>
#include <raster/WhiteChannel.h>
#include <trvutils/AQVException.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <limits>
#include <sstream>
#include <string>

namespace {

// The room asked for in a pipe from the pre-filters: the rasterizer writes
// rows ahead while a band is rendered, instead of stopping at every 64 KiB
// the default pipe holds (each stop a hand-over between the processes).
constexpr int kPipeBytes = 1 << 20;

// A band that is worked on (its colours converted, its white rows marked)
// is read in pieces of about this many bytes, each handed to the row
// helpers while the next is read: the helpers work while the reading waits
// for the rasterizer. At least kMinPieceRows rows a piece; the helpers take
// a piece's rows kPostedRows at a time.
constexpr std::uint64_t kReadPieceBytes = 256 << 10;
constexpr std::uint64_t kMinPieceRows = 8;
constexpr std::uint64_t kPostedRows = 8;

std::int32_t ToPixels(double value)
{
    if (std::isnan(value))
        return 0;
    const double limit = std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int32_t>(std::clamp(value, -limit, limit));
}

// The pixel layout of a header; kDataFormatUnknown when none of ours fits.
std::uint32_t LayoutCode(const cups_page_header2_t& h)
{
    if (Raw(h.cupsColorOrder) != CUPS_ORDER_CHUNKED)
        return kDataFormatUnknown;
    const std::uint32_t bpc = h.cupsBitsPerColor;
    const std::uint32_t bpp = h.cupsBitsPerPixel;
    switch (Raw(h.cupsColorSpace)) {
    case CUPS_CSPACE_K:
        return kDataFormatGray8;
    case CUPS_CSPACE_RGB:
        if (bpc == 8 && bpp == 24)
            return kDataFormatRGB24;
        if (bpc == 16 && bpp == 48)
            return kDataFormatRGB48;
        return kDataFormatUnknown;
    case CUPS_CSPACE_RGBW:
        if (bpc == 8 && bpp == 32)
            return kDataFormatRGBW32;
        if (bpc == 16 && bpp == 64)
            return kDataFormatRGBW64;
        return kDataFormatUnknown;
    default:
        return kDataFormatUnknown;
    }
}

void Release(IRasterFormat*& format)
{
    if (format != nullptr)
        format->Release();
    format = nullptr;
}

}  // namespace

ARasterPage::ARasterPage() = default;

ARasterPage::~ARasterPage()
{
    CloseDump();
    CloseRaster();
    Release(pageFormat_);
    Release(deviceFormat_);
}

void ARasterPage::Init(const ARasterPageSetup& setup, int inputDescriptor)
{
    setup_ = setup;
    for (double& scale : setup_.rgbScale)
        scale = std::min(scale, 1.0);
    for (double& scale : setup_.kScale)
        scale = std::min(scale, 1.0);
    // A dump holds whole rows.
    if (setup_.openRawDump)
        setup_.clipColumnsOnly = false;
    CloseDump();
    CloseRaster();
    input_ = inputDescriptor;
    pageNumber_ = 0;
    remainingLines_ = 0;
    cut_ = false;
    Release(deviceFormat_);
    if (setup_.deviceFormat != nullptr) {
        deviceFormat_ = setup_.deviceFormat;
        deviceFormat_->Retain();
    } else {
        deviceFormat_ = ARasterFormatFactory::Instance().CreateRasterFormat(setup_.deviceFormatCode);
    }
    setup_.deviceFormat = nullptr;  // not kept: the page holds its own reference
    // The colour plane of RGB24_K1 is darkened by what its one-bit black
    // plane does not print, pixel for pixel: the black taken out of a
    // pixel's colours and the W channel made of it cancel, but for black
    // itself and for pixels the disc mask blends.
    defersWhite_ = setup_.whiteChannelHasBlack && deviceFormat_ != nullptr &&
        deviceFormat_->GetRasterDataFormat() == IRasterFormat::kRGB24_K1 && setup_.rgbScale == setup_.kScale;
    profile_.reset();
    convertsColors_ = false;
    if (!setup_.colorProfile.empty())
        profile_ = ColorProfileTransform::ForProfile(setup_.colorProfile);
    if (workers_ == nullptr || workers_->GetThreads() != RowWorkers::ThreadsFor(setup_.rowThreads))
        workers_ = std::make_unique<RowWorkers>(setup_.rowThreads);
}

bool ARasterPage::OpenRaster()
{
    if (guard_ == nullptr && input_ >= 0) {
        // Not a pipe, or more than the system allows: the stream is read as it is.
        ::fcntl(input_, F_SETPIPE_SZ, kPipeBytes);
        guard_ = std::make_unique<RasterStreamGuard>(input_);
        if (!guard_->Open())
            guard_.reset();
    }
    return guard_ != nullptr;
}

void ARasterPage::CloseRaster()
{
    // A band read ahead is dropped: its stream goes.
    try {
        reader_.Wait();
    } catch (...) {
    }
    aheadRows_ = 0;
    heldRows_ = 0;
    heldCut_ = false;
    guard_.reset();
}

RasterStreamGuard& ARasterPage::GetStream() const
{
    if (guard_ == nullptr)
        throw trvutils::AQVNotReadyException("'ARasterPage::GetStream() - 'no raster stream is open");
    return *guard_;
}

bool ARasterPage::ReadNextPage()
{
    DropReadAhead();
    // The next header follows the last row of the page.
    if (remainingLines_ != 0 && !cut_)
        Skip(remainingLines_);
    if (cut_) {
        cut_ = false;
        const std::string message = "raster page " + std::to_string(pageNumber_) + " ends after " +
            std::to_string(header_.cupsHeight - remainingLines_) + " of its " + std::to_string(header_.cupsHeight) +
            " rows (cupsHeight)";
        throw trvutils::AQVBadParameterException(message.c_str());
    }
    RasterStreamGuard& stream = GetStream();
    if (!stream.ReadHeader(header_)) {
        remainingLines_ = 0;
        if (!stream.GetFault().empty())
            throw trvutils::AQVBadParameterException(stream.GetFault().c_str());
        return false;
    }
    remainingLines_ = 0;
    CheckRasterHeader(header_, pageNumber_ + 1);
    ++pageNumber_;
    layoutCode_ = LayoutCode(header_);
    convertsColors_ = profile_ != nullptr && layoutCode_ == kDataFormatRGB24;
    paintedWhite_.reset();
    addsWhite_ = setup_.addsWhiteChannel && layoutCode_ == kDataFormatRGB24;
    if (addsWhite_)
        layoutCode_ = kDataFormatRGBW32;
    Release(pageFormat_);
    pageFormat_ = ARasterFormatFactory::Instance().CreateRasterFormat(layoutCode_);
    ComputeGeometry();
    if (guard_ != nullptr) {
        const std::array<std::uint64_t, 2> columns = GetUsedColumns();
        const std::uint64_t bits = header_.cupsBitsPerPixel;
        guard_->KeepBytes(columns[0] * bits / 8, (columns[1] * bits + 7) / 8);
    }
    ReportPage();
    OpenDump();
    remainingLines_ = header_.cupsHeight;
    // The rows follow the header once the page is rendered: the threads
    // that share them start meanwhile.
    workers_->Start();
    return true;
}

void ARasterPage::ReportPage() const
{
    if (!setup_.pageReport)
        return;
    const std::array<std::int32_t, 4> c = GetClipRect({1, 1});
    const std::array<std::int32_t, 4> p = GetPadding({1, 1});
    std::ostringstream report;
    report << "Page Number: " << pageNumber_ << '\n' << RasterHeaderText(header_);
    report << "Clipping Rect: top= " << c[0] << " left= " << c[1] << " bottom= " << c[2] << " right= " << c[3] << '\n';
    report << "Padding Sizes: top= " << p[0] << " left= " << p[1] << " bottom= " << p[2] << " right= " << p[3] << '\n';
    setup_.pageReport(report.str());
}

void ARasterPage::OpenDump()
{
    CloseDump();
    if (!setup_.openRawDump)
        return;
    char name[256];
    std::snprintf(name, sizeof name, "%ld(%d)-%ux%u.%u.raw", static_cast<long>(setup_.jobId), pageNumber_,
                  header_.cupsWidth, header_.cupsHeight, header_.cupsBitsPerPixel / header_.cupsBitsPerColor);
    dump_ = setup_.openRawDump(name);
}

void ARasterPage::CloseDump()
{
    if (dump_ < 0)
        return;
    ::close(dump_);
    dump_ = -1;
}

void ARasterPage::Dump(const std::uint8_t* data, std::uint64_t bytes)
{
    while (dump_ >= 0 && bytes > 0) {
        const ssize_t put = ::write(dump_, data, bytes);
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0) {
            CloseDump();  // a dump that cannot be written is given up, the page goes on
            return;
        }
        data += put;
        bytes -= static_cast<std::uint64_t>(put);
    }
}

std::array<std::uint64_t, 2> ARasterPage::GetUsedColumns() const
{
    const std::uint64_t width = header_.cupsWidth;
    if (!setup_.clipColumnsOnly)
        return {0, width};
    // As the page's window takes them: from the clip's left, at least 0,
    // to its right.
    const std::array<std::int32_t, 4> clip = GetClipRect({1, 1});
    const std::uint64_t first = std::min<std::uint64_t>(width, static_cast<std::uint64_t>(std::max(0, clip[1])));
    const std::uint64_t end = std::min<std::uint64_t>(width, static_cast<std::uint64_t>(std::max(0, clip[3])));
    return {first, std::max(first, end)};
}

void ARasterPage::ComputeGeometry()
{
    const double r1 = setup_.resolution[0];
    const double r2 = setup_.resolution[1];
    const ARasterRect& paper = setup_.paperRect;
    const ARasterRect& page = setup_.pageRect;
    const ARasterRect& limits = setup_.marginLimits;
    // The printable rectangle in points.
    ARasterRect p = paper;
    if (limits.top > 0)
        p.top += limits.top;
    if (limits.left > 0)
        p.left += limits.left;
    if (limits.bottom > 0)
        p.bottom -= limits.bottom;
    if (limits.right > 0)
        p.right -= limits.right;
    p.top = std::max(p.top, page.top);
    p.left = std::max(p.left, page.left);
    p.bottom = std::min(p.bottom, page.bottom);
    p.right = std::min(p.right, page.right);

    const double width = (p.right - p.left) * r1 / 72;
    const double height = (p.bottom - p.top) * r2 / 72;
    const double oversprayH = (setup_.overspray.right + setup_.overspray.left) * r1 / 2400;
    const double oversprayV = (setup_.overspray.bottom + setup_.overspray.top) * r2 / 2400;

    padding_ = ARasterRect{};
    padding_.left = setup_.margins[1] * r2 / 2400 + (p.left - page.left) * r1 / 72;
    padding_.top = setup_.margins[0] * r1 / 2400 + (p.top - page.top) * r2 / 72;

    const double w = header_.cupsWidth;
    const double h = header_.cupsHeight;
    clip_ = ARasterRect{};
    clip_.left = (w - (width + oversprayH)) * 0.5;
    clip_.top = (h - (height + oversprayV)) * 0.5;
    if (clip_.top < 0) {
        padding_.top += clip_.top;
        clip_.top = 0;
    }
    if (clip_.left < 0) {
        padding_.left += clip_.left;
        clip_.left = 0;
    }
    // The back side of a long-edge duplex sheet is printed upside down.
    if (pageNumber_ % 2 == 0 && Raw(header_.Duplex) == CUPS_TRUE && Raw(header_.Tumble) == CUPS_FALSE)
        padding_.top = std::max(0.0, ((paper.bottom - p.bottom) - (p.top - paper.top)) * r1 / 72 + padding_.top);

    clip_.right = width + clip_.left + oversprayH;
    clip_.bottom = height + clip_.top + oversprayV;
    if (clip_.bottom > h) {
        padding_.bottom = clip_.bottom - h;
        clip_.bottom = h;
    }
    if (clip_.right > w) {
        padding_.right = clip_.right - w;
        clip_.right = w;
    }
}

std::int32_t ARasterPage::GetLinearCorrection() const
{
    const double v = (static_cast<double>(setup_.slope) * setup_.resolution[0] * setup_.rgbScale[0] +
                      static_cast<double>(setup_.intercept)) /
        100000;
    const std::int32_t correction = ToPixels(std::trunc(v));
    return correction < 5 ? 0 : correction;
}

std::array<double, 2> ARasterPage::ScaleByResolution(std::array<double, 2> scale) const
{
    return {setup_.resolution[0] * scale[0], setup_.resolution[1] * scale[1]};
}

std::array<std::int32_t, 4> ARasterPage::GetClipRect(std::array<double, 2> scale) const
{
    return {ToPixels(std::ceil(scale[1] * clip_.top)), ToPixels(std::ceil(scale[0] * clip_.left)),
            ToPixels(std::floor(scale[1] * clip_.bottom)), ToPixels(std::floor(scale[0] * clip_.right))};
}

std::array<std::int32_t, 4> ARasterPage::GetPadding(std::array<double, 2> scale) const
{
    return {ToPixels(std::floor(scale[1] * padding_.top)), ToPixels(std::floor(scale[0] * padding_.left)),
            ToPixels(std::ceil(scale[1] * padding_.bottom)), ToPixels(std::ceil(scale[0] * padding_.right))};
}

bool ARasterPage::UsesDefaultDiameters() const
{
    return std::strncmp(header_.cupsString[3], "defaultDiameters", sizeof header_.cupsString[3]) == 0;
}

std::uint64_t ARasterPage::ReadRows(std::uint8_t* out, std::uint64_t rows, std::uint64_t stride, std::uint64_t* decoded)
{
    GetStream();
    const std::uint64_t rowBytes = header_.cupsBytesPerLine;
    if (rows == 0)
        return 0;
    // A repeated row is decoded once, and rows that are skipped are never
    // expanded. A band cut short hands out none of its rows, as libcups's
    // reads do.
    const std::uint64_t got = guard_->DecodeRows(out, rows, ClearByte(), SwapsSamples(), stride);
    // The buffer is not cleared when it grows: the columns that are not
    // decoded are, so that a row holds the same bytes whatever the buffer
    // held before.
    guard_->ClearUnkeptBytes(out, got, stride);
    if (decoded != nullptr)
        *decoded = got;
    return got == rows ? got * rowBytes : 0;
}

std::uint64_t ARasterPage::BandRowBytes() const
{
    return addsWhite_ ? std::uint64_t{header_.cupsWidth} * 4 : header_.cupsBytesPerLine;
}

std::uint8_t ARasterPage::ClearByte() const
{
    switch (Raw(header_.cupsColorSpace)) {
    case CUPS_CSPACE_W:
    case CUPS_CSPACE_RGB:
    case CUPS_CSPACE_SW:
    case CUPS_CSPACE_SRGB:
    case CUPS_CSPACE_RGBW:
    case CUPS_CSPACE_ADOBERGB:
        return 0xFF;
    default:
        return 0;
    }
}

bool ARasterPage::SwapsSamples() const
{
    const bool wide =
        header_.cupsBitsPerColor == 16 || header_.cupsBitsPerPixel == 12 || header_.cupsBitsPerPixel == 16;
    return wide && guard_ != nullptr && guard_->IsSwapped();
}

std::uint64_t ARasterPage::SkipBands(std::uint64_t rows, std::uint64_t maxRows)
{
    const std::uint64_t rowBytes = header_.cupsBytesPerLine;
    if (remainingLines_ == 0 || rowBytes == 0 || cut_)
        return 0;
    const std::uint64_t band = std::max<std::uint64_t>(1, std::min(maxRows, kMaxBandBytes / BandRowBytes()));
    const std::uint64_t before = remainingLines_;
    std::uint64_t skipped = rows >= remainingLines_ ? remainingLines_ : rows / band * band;
    // Rows read ahead are the first dropped.
    if (skipped != 0 && TakeReadAhead()) {
        const std::uint64_t held = std::min(skipped, heldRows_);
        heldFirst_ += held;
        heldRows_ -= held;
        remainingLines_ -= held;
        skipped -= held;
        if (heldRows_ == 0 && heldCut_ && skipped != 0) {
            heldCut_ = false;
            cut_ = true;
            return before - remainingLines_;
        }
    }
    Skip(skipped);
    return before - remainingLines_;
}

void ARasterPage::Skip(std::uint64_t rows)
{
    GetStream();
    // A band's worth of rows at a time between looks at a stop; the guard
    // looks itself within a long run of rows.
    const std::uint64_t step =
        std::max<std::uint64_t>(1, kMaxBandBytes / std::max<std::uint64_t>(1, header_.cupsBytesPerLine));
    while (rows != 0) {
        if (setup_.stopRequested && setup_.stopRequested())
            throw trvutils::AQVInternalException("raster page reading stopped");
        std::uint64_t wanted = std::min(rows, step);
        std::uint64_t skipped = 0;
        if (dump_ >= 0) {
            // Rows that are dumped are decoded, a band's worth at a time.
            wanted = std::min<std::uint64_t>(wanted, std::max<std::uint64_t>(1, (1U << 20) / header_.cupsBytesPerLine));
            if (buffer_.size() < (wanted + 1) * header_.cupsBytesPerLine)
                buffer_.resize((wanted + 1) * header_.cupsBytesPerLine);
            skipped = guard_->DecodeRows(buffer_.data(), wanted, ClearByte(), SwapsSamples());
            Dump(buffer_.data(), skipped * header_.cupsBytesPerLine);
        } else {
            skipped = guard_->SkipRows(wanted, ClearByte(), SwapsSamples(), setup_.stopRequested);
        }
        remainingLines_ -= skipped;
        rows -= skipped;
        if (skipped < wanted) {
            if (setup_.stopRequested && setup_.stopRequested())
                throw trvutils::AQVInternalException("raster page reading stopped");
            cut_ = true;
            return;
        }
    }
}

void ARasterPage::GetBand(ARasterBand& band, std::uint64_t maxRows)
{
    const std::uint64_t rowBytes = header_.cupsBytesPerLine;
    if (remainingLines_ == 0 || rowBytes == 0) {
        band = ARasterBand();
        return;
    }
    const std::uint64_t fitting = std::max<std::uint64_t>(1, kMaxBandBytes / BandRowBytes());
    const std::uint64_t asked = std::min({remainingLines_, maxRows, fitting});
    const std::uint64_t before = remainingLines_;
    const std::uint64_t width = header_.cupsWidth;
    // Rows whose W channel is left pending stay as read. Other rows that get
    // a W channel are read into the end of their RGBW row (the RGB row is
    // three quarters of it) and widened there, front to back: each pixel's
    // four bytes end no later than the next pixel's three begin. Rows that
    // are dumped are kept as read.
    const bool pending = addsWhite_ && setup_.leavesWhitePending;
    const bool widens = addsWhite_ && !pending;
    const bool widensInPlace = widens && dump_ < 0 && rowBytes == width * 3;
    const std::uint64_t stride = widensInPlace ? width * 4 : rowBytes;
    // The rows of an 8-bit RGB page whose used columns are white, once their
    // colours are final: the band carries them as its white information, so
    // that no later step looks at those rows again.
    const bool marksWhite = layoutCode_ == kDataFormatRGB24 || addsWhite_;
    std::uint64_t rows = asked;
    std::uint64_t got = 0;
    // The band's first row in the buffer (past rows read ahead and handed
    // out before).
    std::uint64_t first = 0;
    if (TakeReadAhead()) {
        if (heldRows_ >= rows) {
            // Rows read ahead, as many as asked.
            first = heldFirst_;
            heldFirst_ += rows;
            heldRows_ -= rows;
            got = rows * rowBytes;
        } else if (!heldCut_) {
            // Fewer read ahead than asked: the rest read after them, at the
            // buffer's start.
            std::memmove(buffer_.data(), buffer_.data() + heldFirst_ * rowBytes, heldRows_ * rowBytes);
            if (marksWhite)
                std::memmove(whiteRows_.data(), whiteRows_.data() + heldFirst_, heldRows_);
            if (buffer_.size() < (rows + 1) * rowBytes)
                buffer_.resize((rows + 1) * rowBytes);
            if (marksWhite && whiteRows_.size() < rows + 1)
                whiteRows_.resize(rows + 1);
            const std::uint64_t rest = rows - heldRows_;
            if (ReadBand(buffer_.data() + heldRows_ * rowBytes, whiteRows_.data() + heldRows_, rest, rowBytes,
                         marksWhite, header_.cupsHeight - remainingLines_ + heldRows_,
                         paintedWhite_) == rest * rowBytes)
                got = rows * rowBytes;
            heldRows_ = 0;
        }
        // Else the stream ended within the rows asked: a band cut short
        // hands out none of its rows.
    } else {
        // One row more than the band uses: the band's storage contract.
        std::uint8_t* read = nullptr;
        if (widensInPlace) {
            if (whiteBuffer_.size() < (rows + 1) * stride)
                whiteBuffer_.resize((rows + 1) * stride);
            read = whiteBuffer_.data() + stride - rowBytes;
        } else {
            if (buffer_.size() < (rows + 1) * rowBytes)
                buffer_.resize((rows + 1) * rowBytes);
            if (widens && whiteBuffer_.size() < (rows + 1) * width * 4)
                whiteBuffer_.resize((rows + 1) * width * 4);
            read = buffer_.data();
        }
        if (marksWhite && whiteRows_.size() < rows + 1)
            whiteRows_.resize(rows + 1);
        got = ReadBand(read, whiteRows_.data(), rows, stride, marksWhite, header_.cupsHeight - remainingLines_,
                       paintedWhite_);
    }
    const std::uint64_t rowsRead = got / rowBytes;
    remainingLines_ -= rowsRead;
    const std::uint32_t bpc = header_.cupsBitsPerColor;
    const std::array<std::uint64_t, 2> columns = GetUsedColumns();
    if (widens) {
        band.Setup(header_.cupsWidth, rowsRead, 4, bpc, width * 4);
        band.AttachStorage(whiteBuffer_.data(), 0xFF);
        band.SetWhiteChannelDeferred(defersWhite_);
    } else if (pending) {
        band.Setup(header_.cupsWidth, rowsRead, 3, bpc, rowBytes);
        band.AttachStorage(buffer_.data() + first * rowBytes, 0xFF);
        const PendingWhiteChannel::Kind kind = defersWhite_ ? PendingWhiteChannel::kDeferred
            : setup_.whiteChannelHasBlack                   ? PendingWhiteChannel::kWithBlack
                                                            : PendingWhiteChannel::kWithoutBlack;
        pendingWhite_.Reset(kind, buffer_.data() + first * rowBytes, rowBytes, columns[0], columns[1]);
        band.SetPendingWhite(&pendingWhite_);
    } else {
        band.Setup(header_.cupsWidth, rowsRead, header_.cupsBitsPerPixel / bpc, bpc, rowBytes);
        band.AttachStorage(buffer_.data() + first * rowBytes, 0xFF);
    }
    if (marksWhite)
        band.SetWhiteInfoStorage(whiteRows_.data() + first);
    const bool more = got != 0 && remainingLines_ != 0 && rowsRead == rows;
    if (rows != 0 && rowsRead < rows)
        cut_ = true;
    // The next band is read while this one is worked: into the other
    // buffer, rows left as read.
    const std::uint64_t next = std::min({remainingLines_, maxRows, fitting});
    if (setup_.readsAhead && more && !widens && dump_ < 0 && heldRows_ == 0 &&
        (next + 1) * rowBytes <= kMaxReadAheadBytes) {
        if (aheadBuffer_.size() < (next + 1) * rowBytes)
            aheadBuffer_.resize((next + 1) * rowBytes);
        if (marksWhite && aheadWhiteRows_.size() < next + 1)
            aheadWhiteRows_.resize(next + 1);
        aheadRows_ = next;
        aheadBytes_ = 0;
        aheadDecoded_ = 0;
        reader_.Post([this, next, rowBytes, marksWhite, pageRow = header_.cupsHeight - remainingLines_,
                      painted = paintedWhite_] {
            aheadBytes_ = ReadBand(aheadBuffer_.data(), aheadWhiteRows_.data(), next, rowBytes, marksWhite, pageRow,
                                   painted, &aheadDecoded_);
        });
    }
    if (before == header_.cupsHeight)
        band.SetPosition(more ? ARasterBand::kFirstBand : ARasterBand::kOnlyBand);
    else
        band.SetPosition(more ? ARasterBand::kMiddleBand : ARasterBand::kLastBand);
    band.SetProgress(
        static_cast<float>(static_cast<double>(header_.cupsHeight - remainingLines_) / header_.cupsHeight * 100));
}

std::uint64_t ARasterPage::ReadBand(std::uint8_t* read, std::uint8_t* whiteRows, std::uint64_t rows,
                                    std::uint64_t stride, bool marksWhite, std::uint64_t pageRow,
                                    const std::optional<PaintedWhite>& painted, std::uint64_t* decoded)
{
    const std::uint64_t rowBytes = header_.cupsBytesPerLine;
    const std::uint64_t width = header_.cupsWidth;
    const bool widens = addsWhite_ && !setup_.leavesWhitePending;
    const bool widensInPlace = widens && stride != rowBytes;
    const bool dumps = dump_ >= 0 && !widensInPlace;
    const bool works = convertsColors_ || marksWhite;
    // Only the used columns were decoded; the rest stays unwritten.
    const std::array<std::uint64_t, 2> columns = GetUsedColumns();
    const std::uint64_t used = columns[1] - columns[0];
    auto const add = defersWhite_     ? AddDeferredWhiteChannel
        : setup_.whiteChannelHasBlack ? AddWhiteChannel
                                      : AddWhiteChannelWithoutBlack;
    // Each row is converted, looked at and given its W channel on its own:
    // the rows are shared among the workers. The rows of a band cut short
    // too: read ahead, they are handed out to a reader that asks fewer.
    auto const work = [&](std::uint64_t first, std::uint64_t end) {
        std::uint8_t* const rgb = read + first * stride;
        // The runs of each row left unconverted, from the used columns.
        std::vector<ColorProfileTransform::Spans> left;
        if (convertsColors_ && painted) {
            left.resize(end - first);
            for (std::uint64_t row = first; row < end; ++row) {
                ColorProfileTransform::Spans& spans = left[row - first];
                painted->mask.PaintedSpans(pageRow + row, width, columns[0], columns[1], spans);
                for (std::array<std::uint64_t, 2>& span : spans)
                    span = {span[0] - columns[0], span[1] - columns[0]};
            }
            profile_->Apply(rgb + columns[0] * 3, used, end - first, stride,
                            [&left](std::uint64_t row) -> ColorProfileTransform::Spans const& { return left[row]; });
        } else if (convertsColors_) {
            profile_->Apply(rgb + columns[0] * 3, used, end - first, stride);
        }
        std::vector<std::uint8_t> samples;
        for (std::uint64_t row = first; row < end && !left.empty(); ++row) {
            ColorProfileTransform::Spans const& spans = left[row - first];
            std::uint8_t* const pixels = read + row * stride + columns[0] * 3;
            if (spans.empty())
                continue;
            // A row white but for its spans is white when they are, once
            // converted: they are converted to tell.
            bool keptWhite = marksWhite;
            std::uint64_t at = 0;
            for (std::uint64_t s = 0; s <= spans.size() && keptWhite; ++s) {
                const std::uint64_t to = s < spans.size() ? spans[s][0] : used;
                keptWhite = !find_if_not_uint8(pixels + at * 3, 0xFF, (to - at) * 3);
                at = s < spans.size() ? spans[s][1] : used;
            }
            if (keptWhite) {
                for (const std::array<std::uint64_t, 2>& span : spans)
                    profile_->Apply(pixels + span[0] * 3, span[1] - span[0], 1, stride);
                continue;
            }
            const std::uint64_t step = painted->sampleStep;
            if (step == 0 || (pageRow + row) % step != 0)
                continue;
            // The sampled pixels, converted together.
            samples.resize((used / step + 1) * 3);
            std::uint8_t* sample = samples.data();
            for (const std::array<std::uint64_t, 2>& span : spans)
                for (std::uint64_t x = (span[0] + step - 1) / step * step; x < span[1]; x += step, sample += 3)
                    std::memcpy(sample, pixels + x * 3, 3);
            const std::uint64_t count = static_cast<std::uint64_t>(sample - samples.data()) / 3;
            if (count == 0)
                continue;
            profile_->Apply(samples.data(), count, 1, count * 3);
            sample = samples.data();
            for (const std::array<std::uint64_t, 2>& span : spans)
                for (std::uint64_t x = (span[0] + step - 1) / step * step; x < span[1]; x += step, sample += 3)
                    std::memcpy(pixels + x * 3, sample, 3);
        }
        if (!marksWhite)
            return;
        for (std::uint64_t row = first; row < end; ++row) {
            std::uint8_t const* const pixels = read + row * stride + columns[0] * 3;
            const bool white = !find_if_not_uint8(pixels, 0xFF, used * 3);
            whiteRows[row] = white ? 0xFF : 0;
            if (!widens)
                continue;
            std::uint8_t* rgbw = whiteBuffer_.data() + row * width * 4;
            if (white)
                std::memset(rgbw + columns[0] * 4, 0xFF, used * 4);
            else
                add(pixels, rgbw + columns[0] * 4, used);
            // Columns that are not used hold 0, as in the page's own rows.
            std::memset(rgbw, 0, columns[0] * 4);
            std::memset(rgbw + columns[1] * 4, 0, (width - columns[1]) * 4);
        }
    };
    if (!works || dumps || workers_->GetThreads() < 2) {
        std::uint64_t rowsRead = 0;
        const std::uint64_t got = ReadRows(read, rows, stride, &rowsRead);
        if (decoded != nullptr)
            *decoded = rowsRead;
        if (dumps)
            Dump(read, got);
        if (works)
            workers_->Run(rowsRead, work);
        return got;
    }
    // Read in pieces: while a piece is read, the helpers work on the one
    // before. A piece the stream cuts short ends the band; its rows are
    // worked on all the same (see above).
    const std::uint64_t pieceRows = std::max(kMinPieceRows, kReadPieceBytes / std::max<std::uint64_t>(1, rowBytes));
    // The rows posted are waited for however this call ends: `work` refers
    // to this frame.
    struct Posted {
        RowWorkers& workers;
        bool pending = false;
        ~Posted()
        {
            if (!pending)
                return;
            try {
                workers.Wait();
            } catch (...) {
                // Raised only where the read failed first: that error stands.
            }
        }
    } posted{*workers_};
    std::uint64_t done = 0;
    while (done < rows) {
        const std::uint64_t asked = std::min(pieceRows, rows - done);
        std::uint64_t got = 0;
        ReadRows(read + done * stride, asked, stride, &got);
        if (posted.pending) {
            posted.pending = false;
            workers_->Wait();
        }
        const std::uint64_t base = done;
        done += got;
        auto const piece = [&work, base](std::uint64_t first, std::uint64_t end) { work(base + first, base + end); };
        if (got < asked || done == rows) {
            workers_->Run(got, piece);
            break;
        }
        workers_->Post(got, piece, kPostedRows);
        posted.pending = true;
    }
    if (decoded != nullptr)
        *decoded = done;
    return done == rows ? rows * rowBytes : 0;
}

void ARasterPage::SetPaintedWhite(const ADiscMask* mask, std::uint64_t sampleStep)
{
    if (mask == nullptr)
        paintedWhite_.reset();
    else
        paintedWhite_ = PaintedWhite{*mask, sampleStep};
}

bool ARasterPage::TakeReadAhead()
{
    if (heldRows_ == 0 && !heldCut_ && reader_.Posted()) {
        const std::uint64_t asked = aheadRows_;
        aheadRows_ = 0;
        reader_.Wait();
        buffer_.swap(aheadBuffer_);
        whiteRows_.swap(aheadWhiteRows_);
        heldFirst_ = 0;
        heldRows_ = aheadDecoded_;
        heldCut_ = aheadDecoded_ < asked;
    }
    return heldRows_ != 0 || heldCut_;
}

void ARasterPage::DropReadAhead()
{
    if (!TakeReadAhead())
        return;
    // Unless the page was found cut, as a skip would count them.
    if (!cut_) {
        remainingLines_ -= heldRows_;
        cut_ = heldCut_;
    }
    heldRows_ = 0;
    heldCut_ = false;
}
