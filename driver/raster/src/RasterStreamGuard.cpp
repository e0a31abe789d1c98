#include "RasterStreamGuard.h"

#include "RasterHeaderCheck.h"

#include <cups/raster.h>

#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstddef>
#include <cstring>
#include <limits>

namespace {

// Bytes read ahead of libcups while a header is gathered.
constexpr std::size_t kStageBytes = 64 * 1024;
// The stream header of a raster in the other vendor layout that libcups
// reads: the sync word's second half and a page count.
constexpr std::size_t kAppleFileHeaderBytes = 8;
constexpr std::size_t kAppleHeaderBytes = 32;
constexpr std::size_t kVersion1HeaderBytes = sizeof(cups_page_header_t);
constexpr std::size_t kHeaderBytes = sizeof(cups_page_header2_t);

std::uint32_t Read32(const std::uint8_t* p, bool bigEndian)
{
    if (bigEndian)
        return std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[2]} << 8 | p[3];
    return std::uint32_t{p[3]} << 24 | std::uint32_t{p[2]} << 16 | std::uint32_t{p[1]} << 8 | p[0];
}

template <class Field>
void Take(Field& field, const std::uint8_t* header, std::size_t offset, bool bigEndian)
{
    static_assert(sizeof(Field) == sizeof(std::uint32_t));
    const std::uint32_t value = Read32(header + offset, bigEndian);
    std::memcpy(&field, &value, sizeof value);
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

ssize_t RasterStreamGuard::Read(void* context, unsigned char* buffer, std::size_t bytes)
{
    return static_cast<RasterStreamGuard*>(context)->Deliver(buffer, bytes);
}

ssize_t RasterStreamGuard::Deliver(unsigned char* buffer, std::size_t bytes)
{
    if (bytes == 0)
        return 0;
    bytes = std::min<std::size_t>(bytes, std::numeric_limits<ssize_t>::max());
    for (;;) {
        if (next_ < checked_) {
            const std::size_t n = std::min(bytes, checked_ - next_);
            std::memcpy(buffer, staged_.data() + next_, n);
            next_ += n;
            if (next_ == staged_.size()) {
                staged_.clear();
                next_ = checked_ = 0;
            }
            return static_cast<ssize_t>(n);
        }
        switch (state_) {
        case State::kFailed:
            return 0;
        case State::kSync:
            if (StageUnchecked(4))
                CheckSync();
            break;
        case State::kFileHeader:
            if (StageUnchecked(kAppleFileHeaderBytes)) {
                checked_ += kAppleFileHeaderBytes;
                state_ = State::kHeader;
            }
            break;
        case State::kHeader:
            if (StageUnchecked(headerBytes_)) {
                CheckHeader();
            } else if (staged_.size() > checked_) {
                // The stream ends inside a page header: a cut, not the end.
                fault_ = "raster stream ends inside the header of page " + std::to_string(page_ + 1);
                state_ = State::kFailed;
            }
            break;
        case State::kRows: {
            if (checked_ < staged_.size()) {
                checked_ += FollowRows(staged_.data() + checked_, staged_.size() - checked_);
                break;
            }
            // libcups asks a compressed stream for a code or a run at a
            // time: read ahead in large pieces instead of a call for each.
            if (compressed_ && bytes < kStageBytes / 4) {
                if (!Stage())
                    return 0;
                break;
            }
            // Nothing read ahead: the rows go straight into libcups's buffer.
            std::size_t wanted = bytes;
            if (!compressed_)
                wanted = static_cast<std::size_t>(std::min<std::uint64_t>(wanted, bytesLeft_));
            const ssize_t n = ReadSome(descriptor_, buffer, wanted);
            if (n <= 0)
                return n;
            const std::size_t count = static_cast<std::size_t>(n);
            const std::size_t rows = FollowRows(buffer, count);
            if (rows < count) {
                // The next page's header came with the rows: keep it back.
                staged_.assign(buffer + rows, buffer + count);
                next_ = checked_ = 0;
            }
            if (rows > 0)
                return static_cast<ssize_t>(rows);
            break;
        }
        case State::kPassThrough:
            if (checked_ < staged_.size()) {
                checked_ = staged_.size();
                break;
            }
            return ReadSome(descriptor_, buffer, bytes);
        }
    }
}

bool RasterStreamGuard::Stage()
{
    const std::size_t old = staged_.size();
    staged_.resize(old + kStageBytes);
    const ssize_t n = ReadSome(descriptor_, staged_.data() + old, kStageBytes);
    staged_.resize(old + static_cast<std::size_t>(std::max<ssize_t>(n, 0)));
    return n > 0;
}

bool RasterStreamGuard::StageUnchecked(std::size_t bytes)
{
    while (staged_.size() - checked_ < bytes) {
        if (!Stage()) {
            // A stream cut inside its framing: libcups finds the end itself.
            state_ = State::kPassThrough;
            return false;
        }
    }
    return true;
}

void RasterStreamGuard::CheckSync()
{
    const std::uint8_t* sync = staged_.data() + checked_;
    checked_ += 4;
    bigEndian_ = sync[0] == 'R';
    const std::uint8_t version = bigEndian_ ? sync[3] : sync[0];
    const bool cups = bigEndian_ ? std::memcmp(sync, "RaS", 3) == 0 : std::memcmp(sync + 1, "SaR", 3) == 0;
    if (cups && (version == 't' || version == '3')) {
        headerBytes_ = version == 't' ? kVersion1HeaderBytes : kHeaderBytes;
        state_ = State::kHeader;
    } else if (cups && version == '2') {
        compressed_ = true;
        headerBytes_ = kHeaderBytes;
        state_ = State::kHeader;
    } else if (std::memcmp(sync, "UNIR", 4) == 0 || std::memcmp(sync, "RINU", 4) == 0) {
        apple_ = true;
        compressed_ = true;
        bigEndian_ = true;
        headerBytes_ = kAppleHeaderBytes;
        state_ = State::kFileHeader;
    } else {
        // Not a raster libcups reads: it refuses the stream itself.
        state_ = State::kPassThrough;
    }
}

void RasterStreamGuard::CheckHeader()
{
    const std::uint8_t* bytes = staged_.data() + checked_;
    cups_page_header2_t header{};
    if (apple_) {
        const std::uint32_t bitsPerPixel = bytes[0];
        header.cupsBitsPerPixel = bitsPerPixel;
        header.cupsBitsPerColor = bitsPerPixel % 8 == 0 && bitsPerPixel <= 64 ? 8 : bitsPerPixel;
        header.cupsWidth = Read32(bytes + 12, true);
        header.cupsHeight = Read32(bytes + 16, true);
        const std::uint64_t rowBytes = (std::uint64_t{header.cupsWidth} * bitsPerPixel + 7) / 8;
        header.cupsBytesPerLine =
            static_cast<unsigned>(std::min<std::uint64_t>(rowBytes, std::numeric_limits<unsigned>::max()));
    } else {
        Take(header.cupsWidth, bytes, offsetof(cups_page_header2_t, cupsWidth), bigEndian_);
        Take(header.cupsHeight, bytes, offsetof(cups_page_header2_t, cupsHeight), bigEndian_);
        Take(header.cupsBitsPerColor, bytes, offsetof(cups_page_header2_t, cupsBitsPerColor), bigEndian_);
        Take(header.cupsBitsPerPixel, bytes, offsetof(cups_page_header2_t, cupsBitsPerPixel), bigEndian_);
        Take(header.cupsBytesPerLine, bytes, offsetof(cups_page_header2_t, cupsBytesPerLine), bigEndian_);
        Take(header.cupsColorOrder, bytes, offsetof(cups_page_header2_t, cupsColorOrder), bigEndian_);
    }
    ++page_;
    fault_ = RasterHeaderFault(header, page_);
    if (!fault_.empty()) {
        state_ = State::kFailed;
        return;
    }
    checked_ += headerBytes_;
    rowBytes_ = header.cupsBytesPerLine;
    const bool chunked = Raw(header.cupsColorOrder) == CUPS_ORDER_CHUNKED;
    pixelBytes_ = std::max<std::uint64_t>(1, ((chunked ? header.cupsBitsPerPixel : header.cupsBitsPerColor) + 7) / 8);
    rowsLeft_ = header.cupsHeight;
    bytesLeft_ = rowBytes_ * rowsLeft_;
    rowRepeat_ = rowBytesLeft_ = literalLeft_ = repeatLeft_ = 0;
    rowCopiesLeft_ = 0;
    keepFirst_ = 0;
    keepEnd_ = rowBytes_;
    if (compressed_)
        row_.assign(static_cast<std::size_t>(rowBytes_), 0);
    state_ = State::kRows;
}

// Follows the rows as libcups decodes them: per row a repeat byte (rows =
// byte + 1), then codes until the row's bytes are complete: 128 ends the
// row, a code above 128 is followed by 257 - code literal pixels, one below
// by one pixel repeated code + 1 times; counts are cut at the row's end.
std::size_t RasterStreamGuard::FollowRows(const std::uint8_t* bytes, std::size_t count)
{
    if (!compressed_) {
        const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(count, bytesLeft_));
        bytesLeft_ -= n;
        if (bytesLeft_ == 0)
            state_ = State::kHeader;
        return n;
    }
    std::size_t at = 0;
    while (at < count && state_ == State::kRows) {
        if (literalLeft_ != 0 || repeatLeft_ != 0) {
            std::uint64_t& left = literalLeft_ != 0 ? literalLeft_ : repeatLeft_;
            const std::uint64_t n = std::min<std::uint64_t>(left, count - at);
            left -= n;
            at += static_cast<std::size_t>(n);
            if (left == 0 && rowBytesLeft_ == 0)
                EndOfRow();
            continue;
        }
        const std::uint8_t code = bytes[at++];
        if (rowRepeat_ == 0) {
            rowRepeat_ = std::uint64_t{code} + 1;
            rowBytesLeft_ = rowBytes_;
        } else if (code == 128) {
            EndOfRow();
        } else if (code > 128) {
            literalLeft_ = std::min<std::uint64_t>((257 - std::uint64_t{code}) * pixelBytes_, rowBytesLeft_);
            rowBytesLeft_ -= literalLeft_;
        } else {
            const std::uint64_t n = std::min<std::uint64_t>((std::uint64_t{code} + 1) * pixelBytes_, rowBytesLeft_);
            if (n < pixelBytes_) {
                EndOfRow();
            } else {
                rowBytesLeft_ -= n;
                repeatLeft_ = pixelBytes_;
            }
        }
    }
    return at;
}

void RasterStreamGuard::EndOfRow()
{
    rowsLeft_ -= std::min(rowsLeft_, rowRepeat_);
    rowRepeat_ = rowBytesLeft_ = literalLeft_ = repeatLeft_ = 0;
    if (rowsLeft_ == 0)
        state_ = State::kHeader;
}

bool RasterStreamGuard::IsSwapped() const
{
    return bigEndian_ != (std::endian::native == std::endian::big);
}

bool RasterStreamGuard::NextByte()
{
    if (checked_ < staged_.size())
        return true;
    if (next_ == staged_.size()) {
        staged_.clear();
        next_ = checked_ = 0;
    }
    return Stage();
}

void RasterStreamGuard::Consume(std::size_t count)
{
    checked_ += count;
    next_ = checked_;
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
