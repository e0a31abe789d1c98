// lcms2's conversion of 8-bit RGB between two matrix-shaper profiles, in a
// loop of our own. For such a pair lcms2 reduces its pipeline to three
// stages (a curve per channel, a 3x3 matrix with an offset, a curve per
// channel) and evaluates them per pixel from tables: the first curves as
// 1.14 fixed point numbers of the 256 input values, the matrix in 1.14
// fixed point, the result clipped to 0..1 and looked up in a table of
// 16385 entries of the second curves. The tables here are made from the
// same stages with the same arithmetic, so each pixel gets lcms2's bytes;
// what is saved is its per-pixel formatters and calls.
#ifndef RASTER_MATRIXSHAPER8_H
#define RASTER_MATRIXSHAPER8_H

#include <lcms2.h>

#include <array>
#include <cstdint>
#include <memory>

class MatrixShaper8 {
public:
    // The tables of `pipeline`, lcms2's optimised pipeline of a transform
    // from TYPE_RGB_8 to TYPE_RGB_8; null unless it has the three stages
    // above (lcms2 evaluates any other shape its own ways).
    static std::unique_ptr<MatrixShaper8 const> FromPipeline(cmsPipeline const* pipeline);

    // Converts `count` pixels of 3 bytes at `at`, in place.
    void Convert(std::uint8_t* at, std::uint64_t count) const;

    // The loops Convert can run, fastest first: a pixel a step with
    // SSE4.1's 32-bit clipping, a pixel a step with SSE2's 16-bit clipping,
    // plain C++. Convert runs the fastest the processor has.
    enum class Loop { kSse41, kSse2, kScalar };
    // For the tests, which check each loop against lcms2: makes Convert run
    // `loop`, or the fastest the processor has after it, and returns the one
    // it runs. Not while a conversion runs.
    static Loop UseLoop(Loop loop);

private:
    MatrixShaper8() = default;

    // For each input channel and value: the channel's column of the matrix
    // times the value's first-curve number, one for each output channel,
    // in lcms2's 32-bit arithmetic (which wraps); red's with the offset and
    // the half for rounding added. The fourth is unused.
    std::array<std::array<std::array<std::uint32_t, 4>, 256>, 3> columns_{};
    // Each output channel's byte for 0..16384 (1.14 fixed point).
    std::array<std::array<std::uint8_t, 16385>, 3> second_{};
    // The table each output channel reads (the first of equal ones).
    std::array<std::uint8_t, 3> secondOf_{};
};

#endif
