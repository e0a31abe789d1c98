// The pixel run primitives against plain loops, on random lengths and
// alignments. Every run ends exactly at the end of its allocation, so a read
// or write past it is caught by AddressSanitizer.
#include "raster/PixelRuns.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

// Compares the run primitives with byte or word loops simple enough to check by eye. Random runs
// are laid in allocations of their own at varied offsets, often altered in one place, and handed
// to the primitive and to the loop. Words are read by copying because a run may start at an
// address not aligned for them. The copies from four bytes to three are also run over both the
// automatic and the scalar path, selected through a process-wide setting that has to be put back
// afterwards.
std::uint32_t Word(const std::uint8_t* p)
{
    std::uint32_t w;
    std::memcpy(&w, p, 4);
    return w;
}

// A run of `bytes` bytes starting `misalign` bytes into its own allocation.
struct Region {
    // The bytes are left uninitialized, so a test must fill a run before reading it. Member order
    // matters: storage is declared first and so is constructed before begin takes its address.
    Region(std::size_t misalign, std::size_t bytes)
        : storage(new std::uint8_t[misalign + bytes]), begin(storage.get() + misalign)
    {
    }
    std::unique_ptr<std::uint8_t[]> storage;
    std::uint8_t* begin;
};

// The function under test returns true when some word differs from the value in the bits of the
// mask. The mask is used only by the reference loop, so it must match the one built into the
// function.
struct WordTest {
    const char* name;
    std::function<bool(const void*, std::uint32_t, std::size_t)> fn;
    std::uint32_t mask;
};

TEST(PixelRuns, WordTestsMatchPlainLoops)
{
    const WordTest tests[] = {
        {"find_if_not_uint32", find_if_not_uint32, 0xFFFFFFFFu},
        {"mask 0x00FFFFFF", find_if_not_uint32_by_mask_0x00FFFFFF, 0x00FFFFFFu},
        {"mask 0xFFFFFF00", find_if_not_uint32_by_mask_0xFFFFFF00, 0xFFFFFF00u},
        {"mask 0x000000FF", find_if_not_uint32_by_mask_0x000000FF, 0x000000FFu},
        {"mask 0xFF000000", find_if_not_uint32_by_mask_0xFF000000, 0xFF000000u},
    };
    std::mt19937 rng(1214);
    for (const WordTest& t : tests) {
        SCOPED_TRACE(t.name);
        for (int i = 0; i < 4000; ++i) {
            const std::size_t count = rng() % 40;
            const std::size_t misalign = rng() % 20;
            // Half of the runs use all ones, the others a random word.
            const std::uint32_t value = rng() % 2 ? 0xFFFFFFFFu : rng();
            Region run(misalign, 4 * count);
            for (std::size_t k = 0; k < count; ++k)
                std::memcpy(run.begin + 4 * k, &value, 4);
            // Sometimes change one byte of one word, inside or outside the mask.
            if (count > 0 && rng() % 4 != 0)
                run.begin[rng() % (4 * count)] ^= static_cast<std::uint8_t>(1u << (rng() % 8));
            bool expected = false;
            // Both sides are masked, so a change outside the mask must go unnoticed. If 0xFFFFFFFF
            // becomes 0x7FFFFFFF in one word, mask 0x00FFFFFF still finds the run uniform, while
            // mask 0xFF000000 finds a difference.
            for (std::size_t k = 0; k < count; ++k)
                expected |= (Word(run.begin + 4 * k) & t.mask) != (value & t.mask);
            ASSERT_EQ(t.fn(run.begin, value, count), expected) << "count " << count << " misalign " << misalign;
        }
    }
}

TEST(PixelRuns, ByteTestMatchesPlainLoop)
{
    std::mt19937 rng(99);
    for (int i = 0; i < 6000; ++i) {
        // Lengths of 0 to 69 bytes include runs that are not a multiple of any word or vector
        // size.
        const std::size_t count = rng() % 70;
        const std::size_t misalign = rng() % 16;
        const std::uint8_t value = rng() % 2 ? 0xFF : static_cast<std::uint8_t>(rng());
        Region run(misalign, count);
        std::memset(run.begin, value, count);
        if (count > 0 && rng() % 3 != 0)
            run.begin[rng() % count] ^= 0x10;
        bool expected = false;
        for (std::size_t k = 0; k < count; ++k)
            expected |= run.begin[k] != value;
        // Only the low 8 bits of the value count.
        ASSERT_EQ(find_if_not_uint8(run.begin, 0xABCD00u | value, count), expected) << count << " " << misalign;
    }
}

TEST(PixelRuns, CommonPrefixMatchesPlainLoop)
{
    std::mt19937 rng(5);
    for (int i = 0; i < 6000; ++i) {
        const std::size_t count = rng() % 50;
        // The two runs get separate offsets, so they are often aligned differently from each
        // other.
        Region a(rng() % 8, 4 * count);
        Region b(rng() % 8, 4 * count);
        for (std::size_t k = 0; k < 4 * count; ++k)
            a.begin[k] = b.begin[k] = static_cast<std::uint8_t>(rng());
        if (count > 0 && rng() % 4 != 0)
            b.begin[rng() % (4 * count)] ^= 0x01;

        std::size_t bytes = 0;
        while (bytes < 4 * count && a.begin[bytes] == b.begin[bytes])
            ++bytes;
        ASSERT_EQ(count_while_equal_uint8(a.begin, b.begin, 4 * count), bytes);
        // Only whole equal words count. A first difference at byte 9 gives 9 equal bytes but 9 / 4
        // = 2 words.
        ASSERT_EQ(count_while_equal_uint32(a.begin, b.begin, count), bytes / 4);
        // A byte run of any length and alignment: drop up to 3 leading bytes.
        const std::size_t skip = count == 0 ? 0 : rng() % 4;
        // The prefix is counted afresh because the difference may lie in the skipped bytes. With a
        // difference at byte 1 and a skip of 2, the first count is 1, but this one runs to the
        // end.
        std::size_t tail = 0;
        while (skip + tail < 4 * count && a.begin[skip + tail] == b.begin[skip + tail])
            ++tail;
        ASSERT_EQ(count_while_equal_uint8(a.begin + skip, b.begin + skip, 4 * count - skip), tail);
    }
    const Bytes x = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
    Bytes y = x;
    // The difference at index 9 falls in the three bytes left over after one step of eight, so the
    // tail has to be counted as well.
    y[9] = 0;
    EXPECT_EQ(count_while_equal_uint8(x.data(), y.data(), 11), 9u);
}

TEST(PixelRuns, ConversionsAndInversionsMatchPlainLoops)
{
    std::mt19937 rng(77);
    for (int i = 0; i < 2000; ++i) {
        const std::size_t pixels = rng() % 45;
        Region four(rng() % 4, 4 * pixels);
        Region three(rng() % 4, 3 * pixels);
        for (std::size_t k = 0; k < 4 * pixels; ++k)
            four.begin[k] = static_cast<std::uint8_t>(rng());
        for (std::size_t k = 0; k < 3 * pixels; ++k)
            three.begin[k] = static_cast<std::uint8_t>(rng());

        Region out3(rng() % 4, 3 * pixels);
        copy_RGBA_to_RGB(out3.begin, four.begin, pixels);
        for (std::size_t p = 0; p < pixels; ++p)
            for (int c = 0; c < 3; ++c)
                ASSERT_EQ(out3.begin[3 * p + c], four.begin[4 * p + c]) << "RGBA pixel " << p;

        // The first byte of each four is dropped here, so pixel p comes from bytes 4p + 1 to 4p +
        // 3.
        copy_ARGB_to_RGB(out3.begin, four.begin, pixels);
        for (std::size_t p = 0; p < pixels; ++p)
            for (int c = 0; c < 3; ++c)
                ASSERT_EQ(out3.begin[3 * p + c], four.begin[4 * p + c + 1]) << "ARGB pixel " << p;

        Region out4(rng() % 4, 4 * pixels);
        // The leading byte of each output pixel is not checked, since only the three colour bytes
        // are compared. The way back below drops that byte and must return the original pixels.
        copy_RGB_to_ARGB(out4.begin, three.begin, pixels);
        for (std::size_t p = 0; p < pixels; ++p)
            for (int c = 0; c < 3; ++c)
                ASSERT_EQ(out4.begin[4 * p + c + 1], three.begin[3 * p + c]) << "RGB pixel " << p;
        copy_ARGB_to_RGB(out3.begin, out4.begin, pixels);
        ASSERT_EQ(std::memcmp(out3.begin, three.begin, 3 * pixels), 0);

        Bytes before(four.begin, four.begin + 4 * pixels);
        invert_uint32(four.begin, pixels);
        for (std::size_t k = 0; k < 4 * pixels; ++k)
            ASSERT_EQ(four.begin[k], static_cast<std::uint8_t>(~before[k]));
        // Any byte length below the whole run, not only multiples of four.
        const std::size_t odd = pixels == 0 ? 0 : rng() % (4 * pixels);
        invert_uint8(four.begin, odd);
        // Bytes before the cut have been inverted twice and are back to their first value. Those
        // after it have been inverted once, which shows that the byte version stops exactly at its
        // length.
        for (std::size_t k = 0; k < 4 * pixels; ++k)
            ASSERT_EQ(four.begin[k], k < odd ? before[k] : static_cast<std::uint8_t>(~before[k]));
    }
}

TEST(PixelRuns, EmptyRunsTouchNothing)
{
    // The contents are chosen to betray a read: no byte equals the 0 searched for, so looking at
    // even one element would make a search return true.
    std::uint8_t guard[4] = {1, 2, 3, 4};
    EXPECT_FALSE(find_if_not_uint32(guard, 0, 0));
    EXPECT_FALSE(find_if_not_uint32_by_mask_0xFF000000(guard, 0, 0));
    EXPECT_FALSE(find_if_not_uint8(guard, 0, 0));
    EXPECT_EQ(count_while_equal_uint8(guard, guard + 1, 0), 0u);
    EXPECT_EQ(count_while_equal_uint32(guard, guard, 0), 0u);
    invert_uint8(guard, 0);
    invert_uint32(guard, 0);
    copy_RGB_to_ARGB(guard, guard, 0);
    EXPECT_EQ(guard[0], 1);
    EXPECT_EQ(guard[3], 4);
}

}  // namespace

// The vector path against the scalar one: every count to 100, every source
// and destination offset in a 16-byte block, and the bytes around the run.
TEST(PixelRuns, VectorCopiesEqualScalarCopies)
{
    // The path is a global setting, and a fatal assertion leaves the test early. Restoring it in a
    // destructor keeps the scalar path from leaking into later tests.
    struct PathGuard {
        ~PathGuard() { SetPixelCopyPath(PixelCopyPath::kAuto); }
    } guard;
    using Copy = void (*)(void*, const void*, std::size_t);
    std::mt19937 rng(5);
    // The furthest read starts at offset 15 and takes 100 * 4 bytes, ending at 415 of these 416.
    alignas(16) std::uint8_t source[16 + 400];
    for (auto& byte : source)
        byte = static_cast<std::uint8_t>(rng());
    for (Copy copy : {Copy(copy_RGBA_to_RGB), Copy(copy_ARGB_to_RGB)}) {
        for (std::size_t pixels = 0; pixels <= 100; ++pixels) {
            for (std::size_t from = 0; from < 16; ++from) {
                // Every destination offset is tried for multiples of seven pixels. Other lengths
                // try 0, 5, 10 and 15, which keeps the number of copies down.
                for (std::size_t to = 0; to < 16; to += (pixels % 7 == 0 ? 1 : 5)) {
                    // The longest output ends at 15 + 300 = 315 of 328 bytes, so there are filled
                    // bytes behind every run.
                    alignas(16) std::uint8_t vector[16 + 304 + 8], scalar[16 + 304 + 8];
                    std::memset(vector, 0xA5, sizeof vector);
                    std::memset(scalar, 0xA5, sizeof scalar);
                    SetPixelCopyPath(PixelCopyPath::kAuto);
                    copy(vector + to, source + from, pixels);
                    SetPixelCopyPath(PixelCopyPath::kScalar);
                    copy(scalar + to, source + from, pixels);
                    // The whole buffers are compared, not just the copied run, so a stray write by
                    // one path before or after it is found too.
                    ASSERT_EQ(std::memcmp(vector, scalar, sizeof vector), 0)
                        << pixels << " pixels from +" << from << " to +" << to;
                }
            }
        }
    }

    const std::uint8_t pixels[8] = {0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88};
    std::uint8_t out[6];
    copy_RGBA_to_RGB(out, pixels, 2);
    EXPECT_EQ(std::vector<std::uint8_t>(out, out + 6), (std::vector<std::uint8_t>{0x11, 0x22, 0x33, 0x55, 0x66, 0x77}));
    copy_ARGB_to_RGB(out, pixels, 2);
    EXPECT_EQ(std::vector<std::uint8_t>(out, out + 6), (std::vector<std::uint8_t>{0x22, 0x33, 0x44, 0x66, 0x77, 0x88}));

    // 33 aligned pixels: one vector pass where the processor has the unit,
    // none unaligned or with the scalar path forced.
    SetPixelCopyPath(PixelCopyPath::kAuto);
    alignas(16) std::uint8_t wide[16 * 7];
    // The counter keeps running and the copies above may have raised it, so only differences from
    // this point mean anything.
    std::uint64_t before = GetPixelCopyVectorPasses();
    copy_RGBA_to_RGB(wide, source, 33);
    std::uint64_t passes = GetPixelCopyVectorPasses() - before;
#if defined(__x86_64__)
    EXPECT_EQ(passes, __builtin_cpu_supports("ssse3") ? 1u : 0u);
#elif defined(__aarch64__)
    EXPECT_EQ(passes, 1u);
#endif
    // The source is now four bytes off a 16-byte boundary while the destination stays aligned.
    // This copy and the forced scalar one must leave the counter where the first copy put it.
    copy_RGBA_to_RGB(wide, source + 4, 33);
    SetPixelCopyPath(PixelCopyPath::kScalar);
    copy_RGBA_to_RGB(wide, source, 33);
    EXPECT_EQ(GetPixelCopyVectorPasses() - before, passes);
}
