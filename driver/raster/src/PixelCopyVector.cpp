// The vector path of the 4-to-3 byte copies: each pass loads eight 16-byte
// vectors (32 pixels) and writes six, every output vector picking 16 bytes
// out of two neighbouring input vectors by a table of byte indices.
#include "raster/PixelRuns.h"

#include "PixelCopy.h"

#include <CoreServices/Gestalt.h>

#include <atomic>
#include <cstdint>

#if defined(__x86_64__)
#include <immintrin.h>
#elif defined(__aarch64__)
#include <arm_neon.h>
#endif

namespace {

std::atomic<PixelCopyPath> gPath{PixelCopyPath::kAuto};
std::atomic<std::uint64_t> gVectorPasses{0};

bool HasVectorUnit()
{
    static bool const present = [] {
        SInt32 features = 0;
        return Gestalt(gestaltPowerPCProcessorFeatures, &features) == noErr &&
            (features & (1 << gestaltPowerPCHasVectorInstructions)) != 0;
    }();
    return present;
}

// Output byte k of each of the three vectors of 16 pixels' worth of output
// (48 bytes) is byte Index[k] of the two input vectors it is built from.
// The first vector reads input vectors 0 and 1, the second 1 and 2, the
// third 2 and 3; `first` is the first kept byte of a pixel (0 RGBA, 1 ARGB).
struct Controls {
    std::uint8_t index[3][16];
};

constexpr Controls MakeControls(int first)
{
    Controls c{};
    for (int v = 0; v < 3; ++v) {
        for (int k = 0; k < 16; ++k) {
            int out = v * 16 + k;  // output byte in the 48
            int pixel = out / 3, byte = out % 3;
            int in = pixel * 4 + first + byte;  // input byte in the 64
            c.index[v][k] = static_cast<std::uint8_t>(in - v * 16);
        }
    }
    return c;
}

constexpr Controls kRGBA = MakeControls(0);
constexpr Controls kARGB = MakeControls(1);

#if defined(__x86_64__)

// Byte shuffles of one vector: indices 16-31 of a control select nothing in
// the first half, 0-15 nothing in the second.
__attribute__((target("ssse3"))) void CopyPasses(std::uint8_t* d, std::uint8_t const* s, std::size_t passes,
                                                 Controls const& c)
{
    __m128i low[3], high[3];
    for (int v = 0; v < 3; ++v) {
        alignas(16) std::uint8_t a[16], b[16];
        for (int k = 0; k < 16; ++k) {
            std::uint8_t i = c.index[v][k];
            a[k] = i < 16 ? i : 0x80;
            b[k] = i >= 16 ? static_cast<std::uint8_t>(i - 16) : 0x80;
        }
        low[v] = _mm_load_si128(reinterpret_cast<__m128i const*>(a));
        high[v] = _mm_load_si128(reinterpret_cast<__m128i const*>(b));
    }
    for (; passes > 0; --passes, s += 128, d += 96) {
        __m128i in[8];
        for (int i = 0; i < 8; ++i)
            in[i] = _mm_load_si128(reinterpret_cast<__m128i const*>(s + 16 * i));
        for (int half = 0; half < 2; ++half)
            for (int v = 0; v < 3; ++v) {
                __m128i const& x = in[half * 4 + v];
                __m128i const& y = in[half * 4 + v + 1];
                __m128i out = _mm_or_si128(_mm_shuffle_epi8(x, low[v]), _mm_shuffle_epi8(y, high[v]));
                _mm_store_si128(reinterpret_cast<__m128i*>(d + 48 * half + 16 * v), out);
            }
    }
}

#elif defined(__aarch64__)

void CopyPasses(std::uint8_t* d, std::uint8_t const* s, std::size_t passes, Controls const& c)
{
    uint8x16_t index[3];
    for (int v = 0; v < 3; ++v)
        index[v] = vld1q_u8(c.index[v]);
    for (; passes > 0; --passes, s += 128, d += 96) {
        uint8x16_t in[8];
        for (int i = 0; i < 8; ++i)
            in[i] = vld1q_u8(s + 16 * i);
        for (int half = 0; half < 2; ++half)
            for (int v = 0; v < 3; ++v) {
                uint8x16x2_t pair = {{in[half * 4 + v], in[half * 4 + v + 1]}};
                vst1q_u8(d + 48 * half + 16 * v, vqtbl2q_u8(pair, index[v]));
            }
    }
}

#else

void CopyPasses(std::uint8_t*, std::uint8_t const*, std::size_t, Controls const&) {}

#endif

bool UsesVectorPath(void const* dst, void const* src)
{
#if defined(__x86_64__) || defined(__aarch64__)
    auto aligned = [](void const* p) { return reinterpret_cast<std::uintptr_t>(p) % 16 == 0; };
    return aligned(dst) && aligned(src) && UsesVectorUnit();
#else
    (void)dst;
    (void)src;
    return false;
#endif
}

void Copy(void* dst, void const* src, std::size_t pixels, Controls const& controls,
          void (*scalar)(void*, void const*, std::size_t))
{
    if (!UsesVectorPath(dst, src)) {
        scalar(dst, src, pixels);
        return;
    }
    auto* d = static_cast<std::uint8_t*>(dst);
    auto const* s = static_cast<std::uint8_t const*>(src);
    std::size_t passes = pixels / 32;
    CopyPasses(d, s, passes, controls);
    gVectorPasses.fetch_add(passes, std::memory_order_relaxed);
    if (pixels % 32 != 0)
        scalar(d + passes * 96, s + passes * 128, pixels % 32);
}

}  // namespace

bool UsesFastPaths()
{
    return gPath.load(std::memory_order_relaxed) != PixelCopyPath::kScalar;
}

bool UsesVectorUnit()
{
    return UsesFastPaths() && HasVectorUnit();
}

void copy_RGBA_to_RGB(void* dst, const void* src, std::size_t pixels)
{
    Copy(dst, src, pixels, kRGBA, ScalarCopyRGBAToRGB);
}

void copy_ARGB_to_RGB(void* dst, const void* src, std::size_t pixels)
{
    Copy(dst, src, pixels, kARGB, ScalarCopyARGBToRGB);
}

void SetPixelCopyPath(PixelCopyPath path)
{
    gPath.store(path, std::memory_order_relaxed);
}

std::uint64_t GetPixelCopyVectorPasses()
{
    return gVectorPasses.load(std::memory_order_relaxed);
}
