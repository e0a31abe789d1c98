// The W channel of a band's 8-bit RGB rows left to whoever reads them: a
// page asked to (ARasterPageSetup::leavesWhitePending) hands out its rows as
// RGB with this, and the reader widens them to RGBW (raster/WhiteChannel.h)
// a strip at a time while the strip is in the cache, in place of one pass
// over the whole band before it. A pixel that must become an RGBW value no
// RGB pixel widens to (an edge pixel the disc mask blends) is kept here by
// its address, and widening puts it in.
#ifndef RASTER_PENDINGWHITECHANNEL_H
#define RASTER_PENDINGWHITECHANNEL_H

#include <raster/ARasterBand.h>
#include <raster/UninitializedBytes.h>

#include <array>
#include <cstdint>
#include <vector>

class PendingWhiteChannel {
public:
    enum Kind : std::uint8_t {
        kWithBlack,     // AddWhiteChannel
        kWithoutBlack,  // AddWhiteChannelWithoutBlack
        kDeferred,      // AddDeferredWhiteChannel
    };

    // A new band: its storage, `rowBytes` apart, of RGB pixels; only the
    // columns [firstColumn, endColumn) are the page's, the others widen to
    // 0 (as the page's own rows hold them). Forgets the pixels set before.
    void Reset(Kind kind, const std::uint8_t* storage, std::uint64_t rowBytes, std::uint64_t firstColumn,
               std::uint64_t endColumn);
    Kind GetKind() const { return kind_; }

    // The RGBW pixel the RGB pixel at `rgb` (in the band's storage) widens
    // to with its whole W channel, never deferred: the pixel set for it, if
    // any.
    std::array<std::uint8_t, 4> CompletePixel(const std::uint8_t* rgb) const;
    // The RGB pixel at `rgb` widens to `rgbw` from now on.
    void SetPixel(const std::uint8_t* rgb, const std::array<std::uint8_t, 4>& rgbw);
    // The pixels of the `bytes` bytes at `from` widen as their RGB again
    // (they were painted white).
    void ForgetPixels(const std::uint8_t* from, std::uint64_t bytes);

    // Widens `pixels` RGB pixels of one row at `rgb` (in the band's storage)
    // to `rgbw` (apart from them).
    void Widen(const std::uint8_t* rgb, std::uint8_t* rgbw, std::uint64_t pixels) const;

private:
    struct SetPixelAt {
        const std::uint8_t* rgb;
        std::array<std::uint8_t, 4> rgbw;
    };
    // The first pixel set at `rgb` or after.
    std::vector<SetPixelAt>::const_iterator FirstAt(const std::uint8_t* rgb) const;

    Kind kind_ = kWithBlack;
    const std::uint8_t* storage_ = nullptr;
    std::uint64_t rowBytes_ = 0;
    std::uint64_t firstColumn_ = 0;
    std::uint64_t endColumn_ = 0;
    // In the order of their addresses.
    std::vector<SetPixelAt> set_;
};

// The rows of `band`, whose W channel is pending, widened into `storage`
// (grown as needed, one row more than the rows): an RGBW band of the same
// width, rows, white information, position and progress; the W channel
// deferred when the kind is. A band without a pending W channel is answered
// as it is.
ARasterBand WidenedRows(const ARasterBand& band, UninitializedBytes& storage);

#endif
