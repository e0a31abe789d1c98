// The arithmetic below is lcms2's (2.14, its 8-bit matrix-shaper tables),
// step for step: single-precision curve values, the rounding to 1.14 fixed
// point through floor() of the double, the rounding to 16 bits through its
// quick floor, 32-bit products that wrap. Change none of it without the
// full check against lcms2 (colorprofile_test).
#include "MatrixShaper8.h"

#include <lcms2_plugin.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstring>
#if defined(__SSE2__) && defined(__x86_64__)
#include <smmintrin.h>
#define MATRIXSHAPER8_X86 1
#endif

namespace {

constexpr std::uint32_t kOne14 = 16384;  // 1.0 in 1.14 fixed point

// A double to 1.14 fixed point, rounded to nearest as lcms2 rounds it; a
// value out of the 32-bit range gives what x86's conversion gives.
std::int32_t ToFixed14(double value)
{
    double const rounded = std::floor(value * 16384.0 + 0.5);
    if (!(rounded >= -2147483648.0 && rounded < 2147483648.0))
        return INT32_MIN;
    return static_cast<std::int32_t>(rounded);
}

// lcms2's floor of a double: the value rounded to 16.16 fixed point (by
// adding 1.5 * 2^36, which leaves 16 bits of fraction in the low word),
// then its integer part.
std::int32_t QuickFloor(double value)
{
    double const shifted = value + 68719476736.0 * 1.5;
    std::uint64_t bits = 0;
    std::memcpy(&bits, &shifted, sizeof bits);
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(bits)) >> 16;
}

// lcms2's rounding of a double to a 16-bit value, saturated.
std::uint16_t SaturateWord(double value)
{
    value += 0.5;
    if (value <= 0)
        return 0;
    if (value >= 65535.0)
        return 0xFFFF;
    return static_cast<std::uint16_t>(static_cast<std::uint16_t>(QuickFloor(value - 32767.0)) + 32767U);
}

// An 8-bit input value through a first curve, in 1.14 fixed point; a value
// too large (or not a number) is the largest.
std::int32_t FirstCurve(cmsToneCurve const* curve, int value)
{
    auto const x = static_cast<cmsFloat32Number>(value / 255.0);
    cmsFloat32Number const y = cmsEvalToneCurveFloat(curve, x);
    if (y < 131072.0)
        return ToFixed14(y);
    return 0x7FFFFFFF;
}

// A 1.14 value of 0..1 through a second curve, as an 8-bit output value.
std::uint8_t SecondCurve(cmsToneCurve const* curve, std::uint32_t value)
{
    auto const x = static_cast<cmsFloat32Number>(value / 16384.0);
    cmsFloat32Number y = cmsEvalToneCurveFloat(curve, x);
    if (y < 0)
        y = 0;
    if (y > 1.0)
        y = 1.0;
    std::uint32_t const word = SaturateWord(y * 65535.0);
    return static_cast<std::uint8_t>((word * 65281U + 8388608U) >> 24);
}

}  // namespace

std::unique_ptr<MatrixShaper8 const> MatrixShaper8::FromPipeline(cmsPipeline const* pipeline)
{
    cmsStage* first = nullptr;
    cmsStage* matrix = nullptr;
    cmsStage* second = nullptr;
    if (pipeline == nullptr || cmsPipelineInputChannels(pipeline) != 3 || cmsPipelineOutputChannels(pipeline) != 3 ||
        !cmsPipelineCheckAndRetreiveStages(pipeline, 3, cmsSigCurveSetElemType, cmsSigMatrixElemType,
                                           cmsSigCurveSetElemType, &first, &matrix, &second))
        return nullptr;
    for (cmsStage const* stage : {first, matrix, second})
        if (cmsStageInputChannels(stage) != 3 || cmsStageOutputChannels(stage) != 3)
            return nullptr;
    auto const* const firstCurves = static_cast<_cmsStageToneCurvesData const*>(cmsStageData(first));
    auto const* const coefficients = static_cast<_cmsStageMatrixData const*>(cmsStageData(matrix));
    auto const* const secondCurves = static_cast<_cmsStageToneCurvesData const*>(cmsStageData(second));
    if (firstCurves->nCurves != 3 || secondCurves->nCurves != 3)
        return nullptr;

    std::unique_ptr<MatrixShaper8> tables(new MatrixShaper8);
    for (int in = 0; in < 3; ++in) {
        std::uint32_t column[3];
        for (int out = 0; out < 3; ++out)
            column[out] = static_cast<std::uint32_t>(ToFixed14(coefficients->Double[out * 3 + in]));
        for (int value = 0; value < 256; ++value) {
            auto const shaped = static_cast<std::uint32_t>(FirstCurve(firstCurves->TheCurves[in], value));
            for (int out = 0; out < 3; ++out)
                tables->columns_[in][value][out] = column[out] * shaped;
        }
    }
    for (int out = 0; out < 3; ++out) {
        // The offset and the half for rounding, added to the red column:
        // the sum is the same modulo 2^32.
        std::int32_t const offset = coefficients->Offset == nullptr ? 0 : ToFixed14(coefficients->Offset[out]);
        for (auto& entry : tables->columns_[0])
            entry[out] += static_cast<std::uint32_t>(offset) + 0x2000U;
        for (std::uint32_t value = 0; value <= kOne14; ++value)
            tables->second_[out][value] = SecondCurve(secondCurves->TheCurves[out], value);
        // A channel whose table equals an earlier one's reads that one:
        // fewer bytes for the processor's cache to hold.
        int same = 0;
        while (tables->second_[same] != tables->second_[out])
            ++same;
        tables->secondOf_[out] = static_cast<std::uint8_t>(same);
    }
    return tables;
}

namespace {

using Column = std::array<std::uint32_t, 4>;

// What a loop reads, in locals: a store through the pixels may alias any
// table, which would make the compiler read them again.
struct Tables {
    Column const* red;
    Column const* green;
    Column const* blue;
    std::uint8_t const* first;
    std::uint8_t const* second;
    std::uint8_t const* third;
};

[[gnu::noinline]] void ConvertScalar(Tables const tables, std::uint8_t* at, std::uint8_t* const end)
{
    // The sum wraps as lcms2's does; its 1.14 result, clipped to 0..1.
    auto const clip = [](std::uint32_t sum) {
        return static_cast<std::uint32_t>(std::clamp(static_cast<std::int32_t>(sum) >> 14, 0, 16384));
    };
    for (; at != end; at += 3) {
        Column const& r = tables.red[at[0]];
        Column const& g = tables.green[at[1]];
        Column const& b = tables.blue[at[2]];
        std::uint8_t const out0 = tables.first[clip(r[0] + g[0] + b[0])];
        std::uint8_t const out1 = tables.second[clip(r[1] + g[1] + b[1])];
        std::uint8_t const out2 = tables.third[clip(r[2] + g[2] + b[2])];
        at[0] = out0;
        at[1] = out1;
        at[2] = out2;
    }
}

#if defined(MATRIXSHAPER8_X86)
// A pixel a step, its three sums in one register (the fourth lane, whose
// column entries are 0, stays 0); the 32-bit lanes wrap as lcms2's sums do.
// The loops are bound by the number of instructions a pixel takes: wider
// steps (two or eight pixels, gathers from the second tables, the output
// put together in a register) took more and were slower.

__m128i ColumnSum(Tables const& tables, std::uint8_t const* at)
{
    auto const column = [](Column const* table, std::uint8_t value) {
        return _mm_loadu_si128(reinterpret_cast<__m128i const*>(table[value].data()));
    };
    return _mm_add_epi32(_mm_add_epi32(column(tables.red, at[0]), column(tables.green, at[1])),
                         column(tables.blue, at[2]));
}

// SSE2 has no 32-bit minimum: the sums shifted to 1.14 are narrowed to 16
// bits with saturation, which keeps what the clipping to 0..1 gives, and
// widened again.
[[gnu::noinline]] void ConvertSse2(Tables const tables, std::uint8_t* at, std::uint8_t* const end)
{
    __m128i const zero = _mm_setzero_si128();
    __m128i const one = _mm_set1_epi16(static_cast<std::int16_t>(kOne14));
    for (; at != end; at += 3) {
        __m128i const shifted = _mm_srai_epi32(ColumnSum(tables, at), 14);
        __m128i const clipped =
            _mm_unpacklo_epi16(_mm_min_epi16(_mm_max_epi16(_mm_packs_epi32(shifted, shifted), zero), one), zero);
        auto const low = static_cast<std::uint64_t>(_mm_cvtsi128_si64(clipped));
        auto const high = static_cast<std::uint64_t>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(clipped, clipped)));
        std::uint8_t const out0 = tables.first[static_cast<std::uint32_t>(low)];
        std::uint8_t const out1 = tables.second[low >> 32];
        std::uint8_t const out2 = tables.third[static_cast<std::uint32_t>(high)];
        at[0] = out0;
        at[1] = out1;
        at[2] = out2;
    }
}

__attribute__((target("sse4.1"))) void ConvertSse41(Tables const tables, std::uint8_t* at, std::uint8_t* const end)
{
    __m128i const zero = _mm_setzero_si128();
    __m128i const one = _mm_set1_epi32(static_cast<std::int32_t>(kOne14));
    for (; at != end; at += 3) {
        __m128i const clipped = _mm_min_epi32(_mm_max_epi32(_mm_srai_epi32(ColumnSum(tables, at), 14), zero), one);
        auto const low = static_cast<std::uint64_t>(_mm_cvtsi128_si64(clipped));
        auto const high = static_cast<std::uint64_t>(_mm_extract_epi64(clipped, 1));
        std::uint8_t const out0 = tables.first[static_cast<std::uint32_t>(low)];
        std::uint8_t const out1 = tables.second[low >> 32];
        std::uint8_t const out2 = tables.third[static_cast<std::uint32_t>(high)];
        at[0] = out0;
        at[1] = out1;
        at[2] = out2;
    }
}
#endif

MatrixShaper8::Loop Fastest()
{
#if defined(MATRIXSHAPER8_X86)
    __builtin_cpu_init();
    return __builtin_cpu_supports("sse4.1") ? MatrixShaper8::Loop::kSse41 : MatrixShaper8::Loop::kSse2;
#else
    return MatrixShaper8::Loop::kScalar;
#endif
}

// The loop Convert runs, chosen once.
std::atomic<MatrixShaper8::Loop>& Chosen()
{
    static std::atomic<MatrixShaper8::Loop> chosen{Fastest()};
    return chosen;
}

}  // namespace

MatrixShaper8::Loop MatrixShaper8::UseLoop(Loop loop)
{
    Loop const runs = std::max(loop, Fastest());
    Chosen().store(runs, std::memory_order_relaxed);
    return runs;
}

void MatrixShaper8::Convert(std::uint8_t* at, std::uint64_t count) const
{
    Tables const tables{columns_[0].data(),           columns_[1].data(),           columns_[2].data(),
                        second_[secondOf_[0]].data(), second_[secondOf_[1]].data(), second_[secondOf_[2]].data()};
    std::uint8_t* const end = at + count * 3;
    switch (Chosen().load(std::memory_order_relaxed)) {
#if defined(MATRIXSHAPER8_X86)
    case Loop::kSse41:
        ConvertSse41(tables, at, end);
        return;
    case Loop::kSse2:
        ConvertSse2(tables, at, end);
        return;
#endif
    default:
        ConvertScalar(tables, at, end);
        return;
    }
}
