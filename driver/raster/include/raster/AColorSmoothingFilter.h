// Flattens the colour plane of a page: neighbouring pixels whose colours
// differ by less than a strength become their common average, in growing
// blocks (pairs, 2 x 2, 4 x 2, 4 x 4, 8 x 4), so the rows compress better.
// Works on groups of four rows; the column grid shifts from group to group.
#ifndef RASTER_ACOLORSMOOTHINGFILTER_H
#define RASTER_ACOLORSMOOTHINGFILTER_H

#include <array>
#include <cstdint>
#include <vector>

class AColorSmoothingFilter {
public:
    // bytesPerPixel is 3 or 4 (a filler byte first, then red, green, blue).
    AColorSmoothingFilter(std::int32_t width, std::uint8_t bytesPerPixel, std::uint32_t strength);

    // Takes one row of `width` pixels. The filter works on the rows handed
    // in, in place: they must stay put until their group of four is complete
    // or flushed, and are final from then on.
    void ProcessRow(std::uint8_t* row);
    // Finishes an incomplete group.
    void Flush();

    // The column the next group's pair passes start from.
    std::int32_t GetPhaseOffset() const;
    // The groups of four completed so far, modulo 8: it sets the next
    // group's column grid, and nothing else of a group carries over to the
    // next. A filter given the phase of a group smooths it, and the groups
    // after it, as the filter that completed the groups before it would.
    std::int32_t GetPhase() const { return phase_; }
    // Only between groups (no row of a group taken yet).
    void SetPhase(std::int32_t phase) { phase_ = ((phase % 8) + 8) % 8; }

private:
    enum PassKind { kPairA, kPairB, kSingleA, kSingleB, kAcrossFour, kAcrossThree };
    // Whether the passes run: not below strength 3, where none changes a
    // pixel (but with the pixel kernels' plain code forced).
    bool Passes() const;
    void Pass(PassKind kind);

    std::int32_t width_;
    std::uint8_t bytesPerPixel_;
    std::uint32_t strength_;
    std::array<std::uint8_t*, 4> rows_{};
    std::vector<std::uint32_t> marksA_;
    std::vector<std::uint32_t> marksB_;
    std::int32_t count_ = 0;
    std::int32_t phase_ = 0;
};

#endif
