/*
 * Holds a view of pixel rows in storage handed in from outside and narrows that view in place,
 * from the top, left, bottom or right. Setup fixes the layout and drops the old storage, so
 * AttachStorage has to follow before rows can be reached or the view cut. The cuts change the
 * start pointer, a bit offset below 8 and the sizes; no pixels are moved. A count's sign says what
 * happens to the pixels given up: a negative one paints them with the fill value, a positive one
 * leaves them.
 */
#include "raster/ARasterBand.h"

#include <trvutils/AQVException.h>

#include <cstring>
#include <utility>

namespace {

std::uint64_t Magnitude(std::int64_t count, std::uint64_t limit)
{
    // Negating as unsigned keeps the lowest int64 value defined. The cap makes a request past the
    // band's size take all of it: -5 with a limit of 3 gives 3.
    const std::uint64_t n = count < 0 ? 0 - static_cast<std::uint64_t>(count) : static_cast<std::uint64_t>(count);
    return n < limit ? n : limit;
}

inline void PaintUnderMask(std::uint8_t& byte, std::uint8_t mask, std::uint8_t fill)
{
    // Bits outside the mask survive: 0xA5 under mask 0x0F with fill 0xFF becomes 0xAF.
    byte = static_cast<std::uint8_t>((byte & ~mask) | (fill & mask));
}

}  // namespace

void ARasterBand::Setup(std::uint64_t width, std::uint64_t height, std::uint64_t components,
                        std::uint64_t bitsPerComponent, std::uint64_t rowBytes)
{
    std::uint64_t bitsPerPixel = 0;
    std::uint64_t rowBits = 0;
    // The spare 7 keeps the rounding up to whole bytes below from wrapping.
    if (__builtin_mul_overflow(components, bitsPerComponent, &bitsPerPixel) ||
        __builtin_mul_overflow(width, bitsPerPixel, &rowBits) || rowBits > UINT64_MAX - 7)
        throw trvutils::AQVBadParameterException("Row bytes does not correspond to other band characteristics");
    // Zero asks for tightly packed rows: 10 pixels of 3 bits are 30 bits, so 4 bytes.
    if (rowBytes == 0)
        rowBytes = (rowBits + 7) / 8;
    // The first test keeps the product in the second from wrapping.
    if (rowBytes > UINT64_MAX / 8 || rowBytes * 8 < rowBits)
        throw trvutils::AQVBadParameterException("Row bytes does not correspond to other band characteristics");
    data_ = nullptr;
    whiteInfo_ = nullptr;
    width_ = width;
    height_ = height;
    components_ = components;
    bitsPerPixel_ = bitsPerPixel;
    rowBytes_ = rowBytes;
    bitOffset_ = 0;
    position_ = kOnlyBand;
    progress_ = 0;
    whiteDeferred_ = false;
    pendingWhite_ = nullptr;
}

void ARasterBand::AttachStorage(std::uint8_t* storage, std::uint8_t fill)
{
    data_ = storage;
    // The padding behind the last pixel of each row gets the fill value, so it does not keep what
    // the storage held before.
    const std::uint64_t end = bitOffset_ + width_ * bitsPerPixel_;
    if (data_ != nullptr && end < rowBytes_ * 8)
        Paint(data_, height_, end, rowBytes_ * 8 - end, fill);
}

void ARasterBand::RequireStorage() const
{
    if (data_ == nullptr)
        throw trvutils::AQVNotReadyException("Storage is not set");
}

std::uint8_t* ARasterBand::GetRow(std::uint64_t row)
{
    return const_cast<std::uint8_t*>(std::as_const(*this).GetRow(row));
}

const std::uint8_t* ARasterBand::GetRow(std::uint64_t row) const
{
    RequireStorage();
    if (row >= height_)
        throw trvutils::AQVBadParameterException("Exceeding available height");
    return data_ + row * rowBytes_;
}

std::uint8_t* ARasterBand::GetWhiteInfoRow(std::uint64_t row)
{
    return const_cast<std::uint8_t*>(std::as_const(*this).GetWhiteInfoRow(row));
}

const std::uint8_t* ARasterBand::GetWhiteInfoRow(std::uint64_t row) const
{
    if (whiteInfo_ == nullptr)
        throw trvutils::AQVNotReadyException("White Info Storage is not set");
    if (row >= height_)
        throw trvutils::AQVBadParameterException("Exceeding available height");
    return whiteInfo_ + row;
}

// Splits each row's bits into a head byte, whole bytes and a tail byte, the leftmost pixel in the
// high bits. Offset 4 with 16 bits gives s = 4, n = 2, e = 4: the low half of byte 0, all of byte
// 1 and the high half of byte 2.
void ARasterBand::Paint(std::uint8_t* first, std::uint64_t rows, std::uint64_t bitOffset, std::uint64_t bits,
                        std::uint8_t fill) const
{
    if (bits == 0 || rows == 0)
        return;
    first += bitOffset / 8;
    const unsigned s = static_cast<unsigned>(bitOffset % 8);
    const std::uint64_t n = (s + bits) / 8;
    const unsigned e = static_cast<unsigned>((s + bits) % 8);
    const auto headMask = static_cast<std::uint8_t>(0xFF >> s);
    const auto tailMask = static_cast<std::uint8_t>(0xFF << (8 - e));
    for (std::uint64_t r = 0; r < rows; ++r, first += rowBytes_) {
        // The range starts and ends inside one byte, so both masks apply: offset 2 with 3 bits
        // gives 0x3F & 0xF8 = 0x38.
        if (n == 0) {
            PaintUnderMask(first[0], static_cast<std::uint8_t>(headMask & tailMask), fill);
            continue;
        }
        PaintUnderMask(first[0], headMask, fill);
        if (n > 1)
            std::memset(first + 1, fill, n - 1);
        // With e at 0 the range ends on a byte boundary, and first[n] is no longer part of it.
        if (e > 0)
            PaintUnderMask(first[n], tailMask, fill);
    }
}

std::uint64_t ARasterBand::SkipRows(std::int64_t count, std::uint8_t fill)
{
    RequireStorage();
    const std::uint64_t n = Magnitude(count, height_);
    if (n > 0 && count < 0)
        Paint(data_, n, bitOffset_, width_ * bitsPerPixel_, fill);
    data_ += n * rowBytes_;
    height_ -= n;
    // The white information has one byte per row and must advance with the rows, or later lookups
    // would be off by n.
    if (whiteInfo_ != nullptr) {
        std::memset(whiteInfo_, 0xFF, n);
        whiteInfo_ += n;
    }
    return n;
}

std::uint64_t ARasterBand::SkipColumns(std::int64_t count, std::uint8_t fill)
{
    RequireStorage();
    const std::uint64_t n = Magnitude(count, width_);
    if (n > 0) {
        // Whole bytes go into the pointer and the rest into the offset: 10 one-bit columns from
        // offset 0 move it one byte and leave offset 2.
        const std::uint64_t b = bitOffset_ + n * bitsPerPixel_;
        if (count < 0)
            Paint(data_, height_, bitOffset_, n * bitsPerPixel_, fill);
        width_ -= n;
        data_ += b / 8;
        bitOffset_ = b % 8;
    }
    return n;
}

std::uint64_t ARasterBand::SetRowCount(std::int64_t count, std::uint8_t fill)
{
    RequireStorage();
    const std::uint64_t n = Magnitude(count, height_);
    if (count < 0 && n < height_)
        Paint(data_ + n * rowBytes_, height_ - n, bitOffset_, width_ * bitsPerPixel_, fill);
    height_ = n;
    return n;
}

std::uint64_t ARasterBand::SetColumnCount(std::int64_t count, std::uint8_t fill)
{
    RequireStorage();
    const std::uint64_t n = Magnitude(count, width_);
    // Zero leaves the width as it was, unlike SetRowCount, where zero empties the band.
    if (n == 0)
        return 0;
    const std::uint64_t w = width_;
    width_ = n;
    if (count < 0 && n < w)
        Paint(data_, height_, bitOffset_ + n * bitsPerPixel_, (w - n) * bitsPerPixel_, fill);
    return n;
}

void ARasterBand::Discard() noexcept
{
    // The test for storage keeps SkipRows from throwing out of a noexcept method. The count is
    // positive, so the pixels stay unpainted.
    if (data_ != nullptr && height_ != 0 && width_ != 0)
        SkipRows(static_cast<std::int64_t>(height_), 0xFF);
}

void ARasterBand::MarkAsFirstBand()
{
    if (position_ == kFirstBand || position_ == kMiddleBand)
        position_ = kFirstBand;
    else if (position_ == kLastBand || position_ == kOnlyBand)
        position_ = kOnlyBand;
}

void ARasterBand::Swap(ARasterBand& other) noexcept
{
    std::swap(*this, other);
}

std::uint64_t ARasterBand::GetColorChannelBits() const
{
    // Answers 0 unless the pixels start on a byte boundary and have 3 or 4 components of 8 or 16
    // bits.
    if (IsEmpty() || (components_ != 3 && components_ != 4) || bitOffset_ != 0 || bitsPerPixel_ % components_ != 0)
        return 0;
    const std::uint64_t bits = bitsPerPixel_ / components_;
    return bits == 8 || bits == 16 ? bits : 0;
}
