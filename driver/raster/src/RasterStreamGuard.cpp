#include "RasterStreamGuard.h"

#include "RasterHeaderCheck.h"

#include <cups/raster.h>

#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <limits>

namespace {

// Bytes read ahead while a header is gathered, and at a time from a
// compressed page.
constexpr std::size_t kStageBytes = 64 * 1024;
// The other vendor layout libcups reads: its sync word's second half and a
// page count behind the sync word, then a short header a page.
constexpr std::size_t kAppleFileHeaderBytes = 8;
constexpr std::size_t kAppleHeaderBytes = 32;
constexpr std::size_t kVersion1HeaderBytes = sizeof(cups_page_header_t);
constexpr std::size_t kHeaderBytes = sizeof(cups_page_header2_t);
// The header's numbers: the words from the first one behind the four
// media names up to the first of the named strings.
constexpr std::size_t kFirstWord = offsetof(cups_page_header2_t, AdvanceDistance);
constexpr std::size_t kEndOfWords = offsetof(cups_page_header2_t, cupsString);
static_assert(kVersion1HeaderBytes == offsetof(cups_page_header2_t, cupsNumColors));

// The colours of a colour space as libcups's reader counts them for a
// header without cupsNumColors; 0 for a number that names none.
std::uint32_t ReaderColours(std::uint32_t space, std::uint32_t bitsPerPixel)
{
    // libcups's reader counts the six-colour space's colours only in pixels
    // of less than a byte (four otherwise), and three for the ICC-based
    // spaces (CIE Lab underneath).
    if (space == CUPS_CSPACE_KCMYcm && bitsPerPixel >= 8)
        return 4;
    if (space >= CUPS_CSPACE_ICC1 && space <= CUPS_CSPACE_ICCF)
        return 3;
    return RasterColourCount(space);
}

std::uint32_t ReadBigEndian(const std::uint8_t* p)
{
    return std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[2]} << 8 | p[3];
}

// The other vendor layout's page header, as libcups's reader makes a CUPS
// header of it: its colour space and the bits of a colour from the space,
// the page size from the pixels and the resolution (in 32-bit unsigned
// arithmetic, as there), the media type's name from its number.
void TakeAppleHeader(const std::uint8_t* bytes, cups_page_header2_t& h)
{
    static constexpr const char* kMediaTypes[] = {"auto",
                                                  "stationery",
                                                  "transparency",
                                                  "envelope",
                                                  "cardstock",
                                                  "labels",
                                                  "stationery-letterhead",
                                                  "disc",
                                                  "photographic-matte",
                                                  "photographic-satin",
                                                  "photographic-semi-gloss",
                                                  "photographic-glossy",
                                                  "photographic-high-gloss"};
    struct Space {
        cups_cspace_t space;
        std::uint32_t colours;
    };
    // Any other number is one device colour.
    static constexpr Space kSpaces[] = {{CUPS_CSPACE_SW, 1},       {CUPS_CSPACE_SRGB, 3}, {CUPS_CSPACE_CIELab, 3},
                                        {CUPS_CSPACE_ADOBERGB, 3}, {CUPS_CSPACE_W, 1},    {CUPS_CSPACE_RGB, 3},
                                        {CUPS_CSPACE_CMYK, 4}};
    std::snprintf(h.MediaClass, sizeof h.MediaClass, "%s", "PwgRaster");
    const std::size_t mediaType = std::min<std::size_t>(bytes[4], std::size(kMediaTypes));
    std::snprintf(h.MediaType, sizeof h.MediaType, "%s",
                  mediaType < std::size(kMediaTypes) ? kMediaTypes[mediaType] : "other");
    h.Duplex = bytes[2] >= 2 ? CUPS_TRUE : CUPS_FALSE;
    h.Tumble = bytes[2] == 2 ? CUPS_TRUE : CUPS_FALSE;
    h.MediaPosition = bytes[5];
    h.cupsInteger[7] = 0xFFFFFF;  // the alternate primary: white
    h.cupsInteger[8] = bytes[3];  // the print quality
    const std::uint32_t width = ReadBigEndian(bytes + 12);
    const std::uint32_t height = ReadBigEndian(bytes + 16);
    const std::uint32_t resolution = ReadBigEndian(bytes + 20);
    h.cupsWidth = width;
    h.cupsHeight = height;
    h.HWResolution[0] = h.HWResolution[1] = resolution;
    if (resolution != 0) {
        h.PageSize[0] = width * 72U / resolution;
        h.PageSize[1] = height * 72U / resolution;
        h.cupsPageSize[0] = static_cast<float>(72.0 * width / resolution);
        h.cupsPageSize[1] = static_cast<float>(72.0 * height / resolution);
    }
    h.cupsBitsPerPixel = bytes[0];
    h.cupsBytesPerLine = width * h.cupsBitsPerPixel / 8;  // a last partial byte is not counted
    h.cupsColorOrder = CUPS_ORDER_CHUNKED;
    const Space space = bytes[1] < std::size(kSpaces) ? kSpaces[bytes[1]] : Space{CUPS_CSPACE_DEVICE1, 1};
    h.cupsColorSpace = space.space;
    h.cupsNumColors = space.colours;
    h.cupsBitsPerColor = h.cupsBitsPerPixel / space.colours;
}

// Swaps the bytes of each 16-bit sample of a row.
void SwapPairs(std::uint8_t* row, std::uint64_t bytes)
{
    for (; bytes > 1; row += 2, bytes -= 2)
        std::swap(row[0], row[1]);
}

ssize_t ReadSome(int descriptor, void* buffer, std::size_t bytes)
{
    for (;;) {
        const ssize_t n = read(descriptor, buffer, bytes);
        if (n >= 0 || errno != EINTR)
            return n;
    }
}

}  // namespace

bool RasterStreamGuard::Stage()
{
    // Bytes taken are dropped first.
    staged_.erase(staged_.begin(), staged_.begin() + static_cast<std::ptrdiff_t>(checked_));
    checked_ = 0;
    const std::size_t old = staged_.size();
    staged_.resize(old + kStageBytes);
    const ssize_t n = ReadSome(descriptor_, staged_.data() + old, kStageBytes);
    staged_.resize(old + static_cast<std::size_t>(std::max<ssize_t>(n, 0)));
    return n > 0;
}

bool RasterStreamGuard::StageUnread(std::size_t bytes)
{
    while (staged_.size() - checked_ < bytes) {
        if (!Stage())
            return false;
    }
    return true;
}

bool RasterStreamGuard::Open()
{
    if (state_ != State::kSync)
        return state_ != State::kFailed;
    state_ = State::kFailed;
    if (!StageUnread(4))
        return false;
    const std::uint8_t* sync = staged_.data() + checked_;
    if (std::memcmp(sync, "UNIR", 4) == 0 || std::memcmp(sync, "RINU", 4) == 0) {
        if (!StageUnread(4 + kAppleFileHeaderBytes))
            return false;
        apple_ = true;
        compressed_ = true;
        bigEndian_ = true;
        headerBytes_ = kAppleHeaderBytes;
        Consume(4 + kAppleFileHeaderBytes);
        state_ = State::kHeader;
        return true;
    }
    bigEndian_ = sync[0] == 'R';
    const std::uint8_t version = bigEndian_ ? sync[3] : sync[0];
    if (!(bigEndian_ ? std::memcmp(sync, "RaS", 3) == 0 : std::memcmp(sync + 1, "SaR", 3) == 0))
        return false;
    if (version == 't')
        headerBytes_ = kVersion1HeaderBytes;
    else if (version == '2' || version == '3')
        headerBytes_ = kHeaderBytes;
    else
        return false;
    compressed_ = version == '2';
    Consume(4);
    state_ = State::kHeader;
    return true;
}

bool RasterStreamGuard::ReadHeader(cups_page_header2_t& header)
{
    if (state_ != State::kHeader)
        return false;
    if (!StageUnread(headerBytes_)) {
        if (staged_.size() > checked_) {
            // The stream ends inside a page header: a cut, not the end.
            fault_ = "raster stream ends inside the header of page " + std::to_string(page_ + 1);
        }
        state_ = State::kFailed;
        return false;
    }
    if (!TakeHeader(header)) {
        state_ = State::kFailed;
        return false;
    }
    Consume(headerBytes_);
    rowBytes_ = header.cupsBytesPerLine;
    const bool chunked = Raw(header.cupsColorOrder) == CUPS_ORDER_CHUNKED;
    pixelBytes_ = std::max<std::uint64_t>(1, ((chunked ? header.cupsBitsPerPixel : header.cupsBitsPerColor) + 7) / 8);
    rowsLeft_ = header.cupsHeight;
    bytesLeft_ = rowBytes_ * rowsLeft_;
    rowCopiesLeft_ = 0;
    keepFirst_ = 0;
    keepEnd_ = rowBytes_;
    if (compressed_)
        row_.assign(static_cast<std::size_t>(rowBytes_), 0);
    state_ = State::kRows;
    return true;
}

bool RasterStreamGuard::TakeHeader(cups_page_header2_t& header)
{
    const std::uint8_t* bytes = staged_.data() + checked_;
    header = cups_page_header2_t{};
    ++page_;
    if (apple_) {
        TakeAppleHeader(bytes, header);
        // Checked as its sizes read: the bits of a colour a whole byte's
        // when the pixel is whole bytes.
        cups_page_header2_t sizes{};
        sizes.cupsWidth = header.cupsWidth;
        sizes.cupsHeight = header.cupsHeight;
        sizes.cupsBitsPerPixel = header.cupsBitsPerPixel;
        sizes.cupsBitsPerColor =
            header.cupsBitsPerPixel % 8 == 0 && header.cupsBitsPerPixel <= 64 ? 8 : header.cupsBitsPerPixel;
        const std::uint64_t rowBytes = (std::uint64_t{header.cupsWidth} * header.cupsBitsPerPixel + 7) / 8;
        sizes.cupsBytesPerLine =
            static_cast<unsigned>(std::min<std::uint64_t>(rowBytes, std::numeric_limits<unsigned>::max()));
        fault_ = RasterHeaderFault(sizes, page_);
    } else {
        std::memcpy(&header, bytes, headerBytes_);
        if (IsSwapped()) {
            auto* words = reinterpret_cast<std::uint8_t*>(&header);
            for (std::size_t at = kFirstWord; at + 4 <= std::min(headerBytes_, kEndOfWords); at += 4) {
                std::swap(words[at], words[at + 3]);
                std::swap(words[at + 1], words[at + 2]);
            }
        }
        fault_ = RasterHeaderFault(header, page_);
        if (header.cupsNumColors == 0)
            header.cupsNumColors = ReaderColours(Raw(header.cupsColorSpace), header.cupsBitsPerPixel);
    }
    if (!fault_.empty())
        return false;
    // What libcups's reader refuses of a header that passed.
    const bool chunked = Raw(header.cupsColorOrder) == CUPS_ORDER_CHUNKED;
    const std::uint32_t pixelBytes = ((chunked ? header.cupsBitsPerPixel : header.cupsBitsPerColor) + 7) / 8;
    return header.cupsNumColors != 0 && header.cupsHeight != 0 && header.cupsBitsPerColor != 0 &&
        header.cupsBitsPerColor <= 16 && header.cupsBitsPerPixel != 0 && header.cupsBitsPerPixel <= 240 &&
        header.cupsBytesPerLine != 0 && header.cupsBytesPerLine <= 0x7FFFFFFF &&
        header.cupsBytesPerLine % pixelBytes == 0;
}

bool RasterStreamGuard::IsSwapped() const
{
    return bigEndian_ != (std::endian::native == std::endian::big);
}

bool RasterStreamGuard::NextByte()
{
    if (checked_ < staged_.size())
        return true;
    staged_.clear();
    checked_ = 0;
    return Stage();
}

void RasterStreamGuard::Consume(std::size_t count)
{
    checked_ += count;
}

void RasterStreamGuard::KeepBytes(std::uint64_t first, std::uint64_t end)
{
    // Whole 16-bit samples, so that a swap pairs the same bytes.
    keepEnd_ = std::min(rowBytes_, end + (end & 1));
    keepFirst_ = std::min(first & ~std::uint64_t{1}, keepEnd_);
}

void RasterStreamGuard::ClearUnkeptBytes(std::uint8_t* out, std::uint64_t rows, std::uint64_t stride) const
{
    if (!compressed_ || (keepFirst_ == 0 && keepEnd_ == rowBytes_))
        return;
    if (stride == 0)
        stride = rowBytes_;
    for (std::uint64_t r = 0; r < rows; ++r, out += stride) {
        std::memset(out, 0, static_cast<std::size_t>(keepFirst_));
        std::memset(out + keepEnd_, 0, static_cast<std::size_t>(rowBytes_ - keepEnd_));
    }
}

bool RasterStreamGuard::DecodeRow(std::uint8_t* row, std::uint8_t clearByte)
{
    // Bytes [at, at + n) of the row that are kept.
    const auto kept = [this, row](std::uint64_t at, std::uint64_t n, std::uint64_t& first, std::uint64_t& end) {
        first = std::max(at, keepFirst_);
        end = std::min(at + n, keepEnd_);
        return row != nullptr && first < end;
    };
    std::uint64_t at = 0;  // bytes of the row decoded
    std::uint64_t first = 0, end = 0;
    while (at < rowBytes_) {
        if (!NextByte())
            return false;
        const std::uint8_t code = staged_[checked_];
        Consume(1);
        if (code == 128) {
            if (kept(at, rowBytes_ - at, first, end))
                std::memset(row + first, clearByte, static_cast<std::size_t>(end - first));
            return true;
        }
        if (code > 128) {
            std::uint64_t n = std::min<std::uint64_t>((257 - std::uint64_t{code}) * pixelBytes_, rowBytes_ - at);
            while (n != 0) {
                if (!NextByte())
                    return false;
                const std::size_t take =
                    static_cast<std::size_t>(std::min<std::uint64_t>(n, staged_.size() - checked_));
                if (kept(at, take, first, end))
                    std::memcpy(row + first, staged_.data() + checked_ + (first - at),
                                static_cast<std::size_t>(end - first));
                Consume(take);
                at += take;
                n -= take;
            }
            continue;
        }
        const std::uint64_t n = std::min<std::uint64_t>((std::uint64_t{code} + 1) * pixelBytes_, rowBytes_ - at);
        // Less than a pixel left: the row ends, its last bytes as they were.
        if (n < pixelBytes_)
            return true;
        std::uint8_t pixel[8];
        for (std::size_t k = 0; k < pixelBytes_;) {
            if (!NextByte())
                return false;
            const std::size_t take = std::min<std::size_t>(pixelBytes_ - k, staged_.size() - checked_);
            std::copy_n(staged_.data() + checked_, take, pixel + k);
            Consume(take);
            k += take;
        }
        if (kept(at, n, first, end)) {
            std::uint8_t* out = row + first;
            const std::size_t total = static_cast<std::size_t>(end - first);
            if (pixelBytes_ == 1) {
                std::memset(out, pixel[0], total);
            } else {
                // The first pixel's worth from the pixel's byte at this
                // place, then copies of what is written, doubling.
                const std::size_t phase = static_cast<std::size_t>((first - at) % pixelBytes_);
                std::size_t done = std::min(total, static_cast<std::size_t>(pixelBytes_));
                for (std::size_t k = 0; k < done; ++k)
                    out[k] = pixel[(phase + k) % pixelBytes_];
                while (done < total) {
                    const std::size_t copy = std::min(done, total - done);
                    std::memcpy(out + done, out, copy);
                    done += copy;
                }
            }
        }
        at += n;
    }
    return true;
}

std::uint64_t RasterStreamGuard::DecodeRows(std::uint8_t* out, std::uint64_t rows, std::uint8_t clearByte, bool swap,
                                            std::uint64_t stride)
{
    if (stride == 0)
        stride = rowBytes_;
    if (!compressed_ && stride != rowBytes_) {
        // Row by row, each to its place.
        std::uint64_t done = 0;
        while (done < rows && DecodeRows(out + done * stride, 1, clearByte, swap) == 1)
            ++done;
        return done;
    }
    if (!compressed_) {
        // The rows as they are: what was read ahead first, then straight
        // from the stream into `out`.
        const std::uint64_t wanted = state_ == State::kRows ? std::min(rows, bytesLeft_ / rowBytes_) * rowBytes_ : 0;
        std::uint64_t got = 0;
        if (wanted != 0 && checked_ < staged_.size()) {
            const std::size_t take =
                static_cast<std::size_t>(std::min<std::uint64_t>(wanted, staged_.size() - checked_));
            std::memcpy(out, staged_.data() + checked_, take);
            Consume(take);
            got = take;
        }
        while (got < wanted) {
            const ssize_t n = ReadSome(descriptor_, out + got, static_cast<std::size_t>(wanted - got));
            if (n <= 0)
                break;
            got += static_cast<std::uint64_t>(n);
        }
        bytesLeft_ -= got;
        if (bytesLeft_ == 0)
            state_ = State::kHeader;
        const std::uint64_t whole = got / rowBytes_;
        if (swap)
            SwapPairs(out, whole * rowBytes_);
        return whole;
    }
    // Only the kept bytes of each row are written.
    const std::size_t keepBytes = static_cast<std::size_t>(keepEnd_ - keepFirst_);
    std::uint64_t done = 0;
    while (done < rows) {
        std::uint8_t* at = out + done * stride;
        if (rowCopiesLeft_ == 0) {
            if (state_ != State::kRows || rowsLeft_ == 0 || !NextByte())
                break;
            const std::uint64_t copies = std::min<std::uint64_t>(std::uint64_t{staged_[checked_]} + 1, rowsLeft_);
            Consume(1);
            // The row is decoded where it is handed out, and kept for its
            // repeats when they go on past this request.
            if (!DecodeRow(at, clearByte))
                break;
            if (swap)
                SwapPairs(at + keepFirst_, keepBytes);
            rowsLeft_ -= copies;
            if (rowsLeft_ == 0)
                state_ = State::kHeader;
            rowCopiesLeft_ = copies - 1;
            ++done;
            if (rowCopiesLeft_ > rows - done)
                std::memcpy(row_.data() + keepFirst_, at + keepFirst_, keepBytes);
            const std::uint64_t n = std::min(rowCopiesLeft_, rows - done);
            for (std::uint64_t k = 0; k < n; ++k)
                std::memcpy(at + (k + 1) * stride + keepFirst_, at + keepFirst_, keepBytes);
            rowCopiesLeft_ -= n;
            done += n;
            continue;
        }
        const std::uint64_t n = std::min(rowCopiesLeft_, rows - done);
        for (std::uint64_t k = 0; k < n; ++k)
            std::memcpy(at + k * stride + keepFirst_, row_.data() + keepFirst_, keepBytes);
        rowCopiesLeft_ -= n;
        done += n;
    }
    return done;
}

std::uint64_t RasterStreamGuard::SkipRows(std::uint64_t rows, std::uint8_t clearByte, bool swap,
                                          const std::function<bool()>& stop)
{
    if (rowBytes_ == 0)
        return 0;
    if (!compressed_) {
        std::uint64_t bytes = std::min(rows, bytesLeft_ / rowBytes_) * rowBytes_;
        std::uint64_t dropped = 0;
        while (bytes != 0 && state_ == State::kRows && NextByte()) {
            const std::size_t take =
                static_cast<std::size_t>(std::min<std::uint64_t>(bytes, staged_.size() - checked_));
            Consume(take);
            dropped += take;
            bytes -= take;
            bytesLeft_ -= take;
            if (bytesLeft_ == 0)
                state_ = State::kHeader;
            if (stop && stop())
                break;
        }
        return dropped / rowBytes_;
    }
    std::uint64_t done = 0;
    std::uint64_t groups = 0;
    while (done < rows) {
        if (rowCopiesLeft_ != 0) {
            const std::uint64_t n = std::min(rowCopiesLeft_, rows - done);
            rowCopiesLeft_ -= n;
            done += n;
            continue;
        }
        // A few rows at a time when each row is short, a row at a time when
        // it is long: a stop is seen within a few MB of codes.
        if (++groups % 64 == 0 && stop && stop())
            break;
        if (state_ != State::kRows || rowsLeft_ == 0 || !NextByte())
            break;
        const std::uint64_t copies = std::min<std::uint64_t>(std::uint64_t{staged_[checked_]} + 1, rowsLeft_);
        Consume(1);
        // Only a row whose repeats go on past the skipped rows is decoded.
        const bool keep = copies > rows - done;
        if (!DecodeRow(keep ? row_.data() : nullptr, clearByte))
            break;
        if (keep && swap)
            SwapPairs(row_.data() + keepFirst_, keepEnd_ - keepFirst_);
        rowsLeft_ -= copies;
        if (rowsLeft_ == 0)
            state_ = State::kHeader;
        rowCopiesLeft_ = copies;
    }
    return done;
}
