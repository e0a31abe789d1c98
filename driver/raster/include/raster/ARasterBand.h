// A strip of pixel rows: a cursor over storage that belongs to whoever
// filled it. Narrowing a band moves pointers and counters; what is cut away
// can be painted with a fill byte.
#ifndef RASTER_ARASTERBAND_H
#define RASTER_ARASTERBAND_H

#include <cstdint>

class PendingWhiteChannel;

class ARasterBand {
public:
    enum Position : std::int32_t {
        kFirstBand = 0,
        kMiddleBand = 1,
        kLastBand = 2,
        kOnlyBand = 3,
    };

    ARasterBand() = default;

    // Sets the geometry; rowBytes 0 means width x bitsPerPixel / 8 rounded
    // up. Storage pointers become null. Raises AQVBadParameterException when
    // rowBytes cannot hold a row.
    void Setup(std::uint64_t width, std::uint64_t height, std::uint64_t components, std::uint64_t bitsPerComponent,
               std::uint64_t rowBytes);
    // Attaches storage; the bits of every row behind its last pixel are
    // painted with fill.
    void AttachStorage(std::uint8_t* storage, std::uint8_t fill);
    void SetWhiteInfoStorage(std::uint8_t* whiteInfo) { whiteInfo_ = whiteInfo; }

    // Bytes a caller provides for the band's storage: one row more than the
    // band uses.
    std::uint64_t GetStorageSize() const { return (height_ + 1) * rowBytes_; }

    std::uint8_t* GetRow(std::uint64_t row);
    const std::uint8_t* GetRow(std::uint64_t row) const;
    std::uint8_t* GetWhiteInfoRow(std::uint64_t row);
    const std::uint8_t* GetWhiteInfoRow(std::uint64_t row) const;

    // Narrowing. A negative count paints what it cuts away with fill; the
    // results are the rows or pixels removed or kept.
    std::uint64_t SkipRows(std::int64_t count, std::uint8_t fill);
    std::uint64_t SkipColumns(std::int64_t count, std::uint8_t fill);
    std::uint64_t SetRowCount(std::int64_t count, std::uint8_t fill);
    std::uint64_t SetColumnCount(std::int64_t count, std::uint8_t fill);
    // Consumes every row, marking it blank in the white information.
    void Discard() noexcept;
    void MarkAsFirstBand();
    void Swap(ARasterBand& other) noexcept;

    // True when the band has storage, rows and pixels.
    bool IsEmpty() const { return data_ == nullptr || height_ == 0 || width_ == 0; }

    std::uint8_t* GetData() const { return data_; }
    std::uint8_t* GetWhiteInfo() const { return whiteInfo_; }
    std::uint64_t GetWidth() const { return width_; }
    std::uint64_t GetHeight() const { return height_; }
    std::uint64_t GetComponents() const { return components_; }
    std::uint64_t GetBitsPerPixel() const { return bitsPerPixel_; }
    std::uint64_t GetRowBytes() const { return rowBytes_; }
    std::uint64_t GetBitOffset() const { return bitOffset_; }
    // The bits of each channel of a band of three or four channels (RGB and
    // a fourth) starting on a byte, when they are 8 or 16; 0 for any other
    // band and for an empty one.
    std::uint64_t GetColorChannelBits() const;
    std::int32_t GetPosition() const { return position_; }
    void SetPosition(std::int32_t position) { position_ = position; }
    float GetProgress() const { return progress_; }
    void SetProgress(float progress) { progress_ = progress; }
    // Whether the band's RGBW pixels have their W channel deferred
    // (raster/WhiteChannel.h, AddDeferredWhiteChannel): a step that blends
    // a pixel completes it first. Setup clears it.
    bool IsWhiteChannelDeferred() const { return whiteDeferred_; }
    void SetWhiteChannelDeferred(bool deferred) { whiteDeferred_ = deferred; }
    // The W channel of a band of 8-bit RGB pixels that stand for RGBW ones
    // (raster/PendingWhiteChannel.h); null for a band whose pixels are as
    // its components say. Not owned; Setup clears it.
    PendingWhiteChannel* GetPendingWhite() const { return pendingWhite_; }
    void SetPendingWhite(PendingWhiteChannel* pending) { pendingWhite_ = pending; }

private:
    void RequireStorage() const;
    // Paints `bits` bits from bit `bitOffset` of `rows` rows starting at `first`.
    void Paint(std::uint8_t* first, std::uint64_t rows, std::uint64_t bitOffset, std::uint64_t bits,
               std::uint8_t fill) const;

    std::uint8_t* data_ = nullptr;
    std::uint8_t* whiteInfo_ = nullptr;
    std::uint64_t width_ = 0;
    std::uint64_t height_ = 0;
    std::uint64_t components_ = 0;
    std::uint64_t bitsPerPixel_ = 0;
    std::uint64_t rowBytes_ = 0;
    std::uint64_t bitOffset_ = 0;
    std::int32_t position_ = kOnlyBand;
    float progress_ = 0;
    bool whiteDeferred_ = false;
    PendingWhiteChannel* pendingWhite_ = nullptr;
};

// Everything that hands out bands of a page.
class IRasterBandProvider {
public:
    virtual ~IRasterBandProvider() = default;
    // Describes the provider's next rows (at most maxRows unless the
    // provider sets its own limit) with position and progress; the storage
    // stays valid until the next request.
    virtual void FillBand(ARasterBand& band, std::uint64_t maxRows) = 0;
    // Drops up to `rows` of the provider's next rows without handing them
    // out, in whole bands of its own; answers how many. A provider that
    // cannot skip answers 0 and hands the rows out as bands.
    virtual std::uint64_t SkipRows(std::uint64_t /*rows*/) { return 0; }
};

#endif
