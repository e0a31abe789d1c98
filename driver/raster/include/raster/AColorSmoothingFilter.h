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

    // Takes one row of `width` pixels; when it completes a group of four the
    // four rows handed in are changed in place.
    void ProcessRow(std::uint8_t* row);
    // Finishes an incomplete group and writes its rows back.
    void Flush();

    // The column the next group's pair passes start from.
    std::int32_t GetPhaseOffset() const;

private:
    using Pixel = std::array<std::uint8_t, 4>;
    using Row = std::vector<Pixel>;

    void SingleRowPass(Row& row, std::vector<std::uint32_t>& marks) const;
    void PairPass(Row& upper, Row& lower, std::vector<std::uint32_t>& marks) const;
    void RowsPass(bool fourRows);
    void WriteBack(std::int32_t rows);

    std::int32_t width_;
    std::uint8_t bytesPerPixel_;
    std::uint32_t strength_;
    std::array<Row, 4> rows_;
    std::array<std::uint8_t*, 4> callerRows_{};
    std::vector<std::uint32_t> marksA_;
    std::vector<std::uint32_t> marksB_;
    std::int32_t count_ = 0;
    std::int32_t phase_ = 0;
};

#endif
