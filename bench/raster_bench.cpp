// Row encoding (methods 9 and 10) and pixel extraction on photo-like,
// text-like and worst-case rows of a 120 mm disc at 600 and 1200 dpi
// (2835 and 5670 pixels). Each benchmark reports MB/s of row bytes, ns per
// pixel, its cost as a multiple of a memcpy of the same row, the
// milliseconds a whole disc of such rows would take (a disc has as many
// rows as a row has pixels), and the allocations per row. Beside them, the
// colour matching of such rows through the shipped colour profile, against
// lcms2's own transform call.
#include "raster/AColorSmoothingFilter.h"
#include "raster/AMode9Compression.h"
#include "raster/ARasterBand.h"
#include "raster/ARasterFormatFactory.h"
#include "raster/ARasterInfo.h"
#include "raster/ColorProfileTransform.h"
#include "raster/Mode10Encoder.h"
#include "raster/PixelRuns.h"
#include "raster/WhiteChannel.h"

#include <testsupport/TreePaths.h>
#include <trvutils/ASharedObject.h>

#include "CountingAllocator.h"

#include <benchmark/benchmark.h>
#include <lcms2.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;
enum Kind { kPhoto = 0, kText = 1, kWorst = 2 };

std::uint8_t Clamp(double v)
{
    return static_cast<std::uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v);
}

// Colour rows (three bytes per pixel) at row y.
Bytes ColourRow(Kind kind, std::size_t pixels, int y)
{
    Bytes row(3 * pixels, 0xFF);
    std::mt19937 rng(1000 + y);
    for (std::size_t x = 0; x < pixels; ++x) {
        std::uint8_t* p = &row[3 * x];
        switch (kind) {
        case kPhoto:
            // Smooth shading with sensor noise; against the image's previous
            // row (the seed) nearly every pixel is a delta.
            for (int c = 0; c < 3; ++c)
                p[c] = Clamp(128 + 90 * std::sin(x / (40.0 + 10 * c) + y / 25.0) + int(rng() % 5) - 2);
            break;
        case kText:  // white paper with dark strokes every few pixels
            if ((x / 3 + y) % 17 < 2 || (x % 97) < 2)
                p[0] = p[1] = p[2] = 20;
            break;
        case kWorst:  // noise: a new pixel everywhere
            p[0] = static_cast<std::uint8_t>(rng());
            p[1] = static_cast<std::uint8_t>(rng());
            p[2] = static_cast<std::uint8_t>(rng());
            break;
        }
    }
    return row;
}

// One-bit black rows.
Bytes BlackRow(Kind kind, std::size_t pixels, int y)
{
    Bytes row((pixels + 7) / 8, 0);
    std::mt19937 rng(77 + y);
    for (std::size_t i = 0; i < row.size(); ++i) {
        switch (kind) {
        case kPhoto:  // photos put little pure black on the black plane
            row[i] = rng() % 50 == 0 ? static_cast<std::uint8_t>(rng()) : 0;
            break;
        case kText:
            row[i] = ((i + y) % 9 < 2) ? 0xFF : (i % 31 == 0 ? 0x3C : 0);
            break;
        case kWorst:  // a one-byte literal before a two-byte run, over and over
            row[i] = i % 3 == 0 ? 0x5A : 0xA5;
            break;
        }
    }
    return row;
}

// Nanoseconds of one memcpy of `bytes` bytes, cache-hot: the median of
// several batches. The encoders' times are means over their whole run, so
// the best batch would flatter the copy whenever the machine is busy.
double MemcpyNanoseconds(std::size_t bytes)
{
    Bytes from(bytes, 1);
    Bytes to(bytes);
    std::vector<double> batches;
    for (int batch = 0; batch < 21; ++batch) {
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < 200; ++i) {
            std::memcpy(to.data(), from.data(), bytes);
            benchmark::DoNotOptimize(to.data());
            benchmark::ClobberMemory();
        }
        batches.push_back(std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count() /
                          200);
    }
    std::nth_element(batches.begin(), batches.begin() + batches.size() / 2, batches.end());
    return batches[batches.size() / 2];
}

// Runs `body` (which handles `rows` rows of `rowBytes` bytes and `pixels`
// pixels each) per iteration and sets the common counters, per row.
template <class Body>
void Measure(benchmark::State& state, std::size_t rowBytes, std::size_t pixels, Body body, std::size_t rows = 1)
{
    const double memcpyNs = MemcpyNanoseconds(rowBytes);
    const long allocationsBefore = AllocationCount();
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state)
        body();
    const double rowCount = static_cast<double>(state.iterations()) * static_cast<double>(rows);
    const double ns =
        std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count() / rowCount;
    state.counters["allocs_per_row"] = static_cast<double>(AllocationCount() - allocationsBefore) / rowCount;
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * rows * rowBytes));
    state.counters["ns_per_pixel"] = ns / static_cast<double>(pixels);
    state.counters["ms_per_disc"] = ns * static_cast<double>(pixels) / 1e6;
    state.counters["x_memcpy"] = ns / memcpyNs;
}

void BM_EncodeMode10(benchmark::State& state)
{
    const auto kind = static_cast<Kind>(state.range(0));
    const auto pixels = static_cast<std::size_t>(state.range(1));
    const Bytes seed = ColourRow(kind, pixels, 0);
    const Bytes row = ColourRow(kind, pixels, 1);
    Bytes out(Mode10MaxCompressedSize(row.size()));
    std::size_t n = 0;
    Measure(state, row.size(), pixels, [&] {
        n = EncodeMode10Row(row.data(), seed.data(), seed.size(), out.data(), out.size(), row.size());
        benchmark::DoNotOptimize(n);
    });
    state.counters["ratio"] = static_cast<double>(n) / static_cast<double>(row.size());
}

void BM_EncodeMode9(benchmark::State& state)
{
    const auto kind = static_cast<Kind>(state.range(0));
    const auto pixels = static_cast<std::size_t>(state.range(1));
    // The worst case is a row against a blank seed.
    const Bytes seed = kind == kWorst ? Bytes((pixels + 7) / 8, 0) : BlackRow(kind, pixels, 0);
    const Bytes row = BlackRow(kind, pixels, 1);
    Bytes out(AMode9Compression::MaxCompressedSize(row.size()));
    AMode9Compression encoder;
    std::uint32_t n = 0;
    Measure(state, row.size(), pixels, [&] {
        encoder.Compress(row.data(), static_cast<std::uint32_t>(row.size()), n, seed.data(), seed.size(), out.data(),
                         out.size());
        benchmark::DoNotOptimize(n);
    });
    state.counters["ratio"] = static_cast<double>(n) / static_cast<double>(row.size());
}

// The disc printer's output planes for `rows` rows: XRGB32 colour and
// one-bit black, with their white information, not subsampled.
struct OutputPlanes {
    OutputPlanes(std::size_t pixels, std::size_t rows) : blackWhites(rows), colourWhites(rows)
    {
        bands[kBlackPlane].Setup(pixels, rows, 1, 1, 0);
        bands[kColorPlane].Setup(pixels, rows, 4, 8, 0);
        blackStorage.resize(bands[kBlackPlane].GetStorageSize());
        colourStorage.resize(bands[kColorPlane].GetStorageSize());
        bands[kBlackPlane].AttachStorage(blackStorage.data(), 0);
        bands[kColorPlane].AttachStorage(colourStorage.data(), 0xFF);
        bands[kBlackPlane].SetWhiteInfoStorage(blackWhites.data());
        bands[kColorPlane].SetWhiteInfoStorage(colourWhites.data());
        for (ARasterInfo& info : infos)
            info.horizontalFactor = info.verticalFactor = 1;
    }
    OutputPlanes(const OutputPlanes&) = delete;
    OutputPlanes& operator=(const OutputPlanes&) = delete;

    ARasterBand bands[2];
    Bytes blackStorage, colourStorage, blackWhites, colourWhites;
    ARasterInfo infos[2];
};

// RGBW page rows into the XRGB32 colour plane and the one-bit black plane
// (the disc printer's output format), a band of 64 rows per iteration: the
// algorithm objects are made once per band and plane.
void BM_ExtractRGBWToXRGB32K1(benchmark::State& state)
{
    const auto kind = static_cast<Kind>(state.range(0));
    const auto pixels = static_cast<std::size_t>(state.range(1));
    const Bytes rgb = ColourRow(kind, pixels, 1);
    Bytes page(4 * pixels);
    for (std::size_t x = 0; x < pixels; ++x) {
        std::memcpy(&page[4 * x], &rgb[3 * x], 3);
        const bool dark = rgb[3 * x] < 40;
        page[4 * x + 3] = kind == kWorst ? static_cast<std::uint8_t>(x * 37) : dark ? 0 : 0xFF;
    }
    ASharedObjectPtr<IRasterFormat> format(ARasterFormatFactory::Instance().CreateRasterFormat(0x40), false);

    constexpr std::size_t kRows = 64;
    ARasterBand source;
    source.Setup(pixels, kRows, 4, 8, 0);
    Bytes sourceStorage(source.GetStorageSize());
    for (std::size_t r = 0; r < kRows; ++r)
        std::memcpy(sourceStorage.data() + r * source.GetRowBytes(), page.data(), page.size());
    source.AttachStorage(sourceStorage.data(), 0);

    OutputPlanes planes(pixels, kRows);
    Measure(
        state, page.size(), pixels,
        [&] {
            ARasterBand windows[2] = {planes.bands[0], planes.bands[1]};
            benchmark::DoNotOptimize(format->Extract(format.Get(), source, windows, planes.bands, planes.infos));
            benchmark::ClobberMemory();
        },
        kRows);
}

// The W channel of an RGB page at 1200 dpi and the extraction into the
// output planes, a band of 128 photo rows per iteration, extracted 8 rows
// at a time: the W pass over the whole band first, as the page reader does
// it (fold 0), or over each 8 rows just before they are extracted, while
// they are in the cache (fold 1). The difference is what folding the W
// pass into the strip pass could gain.
void BM_WhiteChannelBandOrStrip(benchmark::State& state)
{
    const bool fold = state.range(0) != 0;
    constexpr std::size_t kPixels = 5670;
    constexpr std::size_t kBandRows = 128;
    constexpr std::size_t kStripRows = 8;
    std::vector<Bytes> rgb;
    for (std::size_t y = 0; y < kBandRows; ++y)
        rgb.push_back(ColourRow(kPhoto, kPixels, static_cast<int>(y)));
    ASharedObjectPtr<IRasterFormat> format(ARasterFormatFactory::Instance().CreateRasterFormat(0x40), false);
    const std::size_t rgbwBytes = 4 * kPixels;
    Bytes rgbw(((fold ? kStripRows : kBandRows) + 1) * rgbwBytes);

    OutputPlanes planes(kPixels, kStripRows);
    const auto extract = [&](std::uint8_t* rows) {
        ARasterBand source;
        source.Setup(kPixels, kStripRows, 4, 8, 0);
        source.AttachStorage(rows, 0);
        ARasterBand windows[2] = {planes.bands[0], planes.bands[1]};
        benchmark::DoNotOptimize(format->Extract(format.Get(), source, windows, planes.bands, planes.infos));
    };
    Measure(
        state, 3 * kPixels, kPixels,
        [&] {
            if (!fold)
                for (std::size_t y = 0; y < kBandRows; ++y)
                    AddWhiteChannel(rgb[y].data(), rgbw.data() + y * rgbwBytes, kPixels);
            for (std::size_t first = 0; first < kBandRows; first += kStripRows) {
                if (fold)
                    for (std::size_t y = 0; y < kStripRows; ++y)
                        AddWhiteChannel(rgb[first + y].data(), rgbw.data() + y * rgbwBytes, kPixels);
                extract(rgbw.data() + (fold ? 0 : first * rgbwBytes));
            }
            benchmark::ClobberMemory();
        },
        kBandRows);
}

// The W channel of one 1200-dpi row: a photo row (ink everywhere), a text
// row (dark strokes on white) and a white row, whose cost should be a scan
// and a fill, a small part of the photo row's (work in proportion to ink);
// made whole (deferred 0) or deferred (1), as a job of RGB24_K1 planes has
// it: a widening with black alone looked at.
void BM_WhiteChannelRow(benchmark::State& state)
{
    constexpr std::size_t kPixels = 5670;
    const int kind = static_cast<int>(state.range(0));
    const bool deferred = state.range(1) != 0;
    const Bytes rgb = kind == 3 ? Bytes(3 * kPixels, 0xFF) : ColourRow(static_cast<Kind>(kind), kPixels, 7);
    Bytes rgbw(4 * kPixels);
    Measure(state, 3 * kPixels, kPixels, [&] {
        (deferred ? AddDeferredWhiteChannel : AddWhiteChannel)(rgb.data(), rgbw.data(), kPixels);
        benchmark::ClobberMemory();
    });
}
BENCHMARK(BM_WhiteChannelRow)->ArgNames({"kind(0photo,1text,3white)", "deferred"})->ArgsProduct({{0, 1, 3}, {0, 1}});

// A 1200-dpi band of photo rows read (a copy stands for the decoding) and
// given its W channel: into an RGB band buffer and from there into the RGBW
// band (in place 0), or into the end of each RGBW row and widened there (in
// place 1), as the page reader does it. The difference is the RGB buffer's
// memory traffic.
void BM_WhiteChannelInPlace(benchmark::State& state)
{
    const bool inPlace = state.range(0) != 0;
    constexpr std::size_t kPixels = 5670;
    constexpr std::size_t kBandRows = 128;
    constexpr std::size_t kRGB = 3 * kPixels;
    constexpr std::size_t kRGBW = 4 * kPixels;
    std::vector<Bytes> decoded;
    for (std::size_t y = 0; y < kBandRows; ++y)
        decoded.push_back(ColourRow(kPhoto, kPixels, static_cast<int>(y)));
    Bytes rgb(inPlace ? 0 : (kBandRows + 1) * kRGB);
    Bytes rgbw((kBandRows + 1) * kRGBW);
    Measure(
        state, kRGB, kPixels,
        [&] {
            for (std::size_t y = 0; y < kBandRows; ++y) {
                std::uint8_t* const row = rgbw.data() + y * kRGBW;
                std::uint8_t* const read = inPlace ? row + kRGBW - kRGB : rgb.data() + y * kRGB;
                std::memcpy(read, decoded[y].data(), kRGB);
                AddWhiteChannel(read, row, kPixels);
            }
            benchmark::ClobberMemory();
        },
        kBandRows);
}
BENCHMARK(BM_WhiteChannelInPlace)->ArgName("in_place")->Arg(0)->Arg(1);

// A band of 64 different rows converted from sRGB into the shipped matte
// profile, as the driver converts a page's rows: through lcms2's transform
// with the flags the driver gave it before (way 0), or through
// ColorProfileTransform, which runs lcms2's tables in a loop of its own
// (1). Each pass first copies the band in again (a memcpy, in both ways).
void BM_ColourProfileRows(benchmark::State& state)
{
    const auto kind = static_cast<Kind>(state.range(0));
    const auto pixels = static_cast<std::size_t>(state.range(1));
    const bool own = state.range(2) != 0;
    const std::string path =
        testsupport::BuildPath("Platterline.bundle/Contents/Resources/ICCProfiles/QuenbyDiscMatte.icc");
    constexpr std::size_t kRows = 64;
    const std::size_t rowBytes = pixels * 3;
    Bytes band;
    for (std::size_t y = 0; y < kRows; ++y) {
        const Bytes row = ColourRow(kind, pixels, static_cast<int>(y));
        band.insert(band.end(), row.begin(), row.end());
    }
    Bytes work(band.size());
    const auto transform = ColorProfileTransform::ForProfile(path);
    if (own && !transform->UsesOwnTables())
        state.SkipWithError("the profile is not converted with the tables");
    cmsHPROFILE srgb = cmsCreate_sRGBProfile();
    cmsHPROFILE profile = cmsOpenProfileFromFile(path.c_str(), "r");
    cmsHTRANSFORM lcms = cmsCreateTransform(srgb, TYPE_RGB_8, profile, TYPE_RGB_8, INTENT_PERCEPTUAL, cmsFLAGS_NOCACHE);
    Measure(
        state, rowBytes, pixels,
        [&] {
            std::memcpy(work.data(), band.data(), band.size());
            if (own) {
                transform->Apply(work.data(), pixels, kRows, rowBytes);
            } else {
                for (std::size_t y = 0; y < kRows; ++y)
                    cmsDoTransform(lcms, &work[y * rowBytes], &work[y * rowBytes],
                                   static_cast<cmsUInt32Number>(pixels));
            }
            benchmark::DoNotOptimize(work.data());
            benchmark::ClobberMemory();
        },
        kRows);
    cmsDeleteTransform(lcms);
    cmsCloseProfile(profile);
    cmsCloseProfile(srgb);
}
BENCHMARK(BM_ColourProfileRows)
    ->ArgNames({"kind(0photo,2worst)", "pixels", "way(0lcms2,1tables)"})
    ->ArgsProduct({{kPhoto, kWorst}, {2835, 5670}, {0, 1}});

void RowArguments(benchmark::internal::Benchmark* b)
{
    for (int kind : {kPhoto, kText, kWorst})
        for (int pixels : {2835, 5670})
            b->Args({kind, pixels});
    b->ArgNames({"kind(0photo,1text,2worst)", "pixels"});
}

}  // namespace

BENCHMARK(BM_EncodeMode10)->Apply(RowArguments);
BENCHMARK(BM_EncodeMode9)->Apply(RowArguments);
BENCHMARK(BM_ExtractRGBWToXRGB32K1)->Apply(RowArguments);
BENCHMARK(BM_WhiteChannelBandOrStrip)->ArgName("fold")->Arg(0)->Arg(1);

namespace {

// Packing a label row of 2835 pixels to 24 bits: the vector path (aligned
// runs) beside the scalar one.
void BM_CopyRGBAToRGB(benchmark::State& state)
{
    SetPixelCopyPath(state.range(0) != 0 ? PixelCopyPath::kAuto : PixelCopyPath::kScalar);
    constexpr std::size_t kPixels = 2835;
    struct alignas(16) Row {
        std::uint8_t bytes[kPixels * 4 + 16];
    };
    auto source = std::make_unique<Row>();
    auto destination = std::make_unique<Row>();
    std::mt19937 rng(3);
    for (auto& byte : source->bytes)
        byte = static_cast<std::uint8_t>(rng());
    for (auto _ : state) {
        copy_RGBA_to_RGB(destination->bytes, source->bytes, kPixels);
        benchmark::DoNotOptimize(destination->bytes);
    }
    SetPixelCopyPath(PixelCopyPath::kAuto);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kPixels * 4));
}

}  // namespace

BENCHMARK(BM_CopyRGBAToRGB)->ArgName("vector")->Arg(0)->Arg(1);

namespace {

// Method 9 on label rows by each scan: a row equal to its seed (the scan is
// all the work) and a row with sparse changes; beside them a memcmp of the
// unchanged row.
void BM_Mode9Scan(benchmark::State& state)
{
    auto const length = static_cast<std::size_t>(state.range(0));
    auto const scan = static_cast<AMode9Compression::Scan>(state.range(1));
    bool const changed = state.range(2) != 0;
    std::mt19937 rng(9);
    std::vector<std::uint8_t> seed(length), row(length);
    for (std::size_t i = 0; i < length; ++i) {
        seed[i] = static_cast<std::uint8_t>(rng());
        row[i] = changed && i % 97 == 0 ? static_cast<std::uint8_t>(~seed[i]) : seed[i];
    }
    std::vector<std::uint8_t> out(AMode9Compression::MaxCompressedSize(length));
    AMode9Compression encoder(scan);
    std::uint32_t count = 0;
    for (auto _ : state) {
        encoder.Compress(row.data(), static_cast<std::uint32_t>(length), count, seed.data(), seed.size(), out.data(),
                         out.size());
        benchmark::DoNotOptimize(count);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * length));
}

void BM_MemcmpRow(benchmark::State& state)
{
    auto const length = static_cast<std::size_t>(state.range(0));
    std::vector<std::uint8_t> seed(length, 0x5A), row(length, 0x5A);
    for (auto _ : state) {
        int order = std::memcmp(row.data(), seed.data(), length);
        benchmark::DoNotOptimize(order);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * length));
}

}  // namespace

BENCHMARK(BM_Mode9Scan)->ArgNames({"bytes", "scan", "changed"})->ArgsProduct({{355, 620}, {1, 4, 16}, {0, 1}});
BENCHMARK(BM_MemcmpRow)->Arg(355)->Arg(620);

namespace {

// Colour smoothing of groups of four 1200-dpi rows (5670 pixels), photo or a
// flat colour (a label's background), at the strength the label's jobs
// have (0) and at one that merges blocks of four (12), by the filter's fast
// paths or its plain code. Each group is first copied from its source rows.
void BM_SmoothGroup(benchmark::State& state)
{
    constexpr std::size_t kPixels = 5670;
    const bool flat = state.range(0) != 0;
    const auto strength = static_cast<std::uint32_t>(state.range(1));
    SetPixelCopyPath(state.range(2) != 0 ? PixelCopyPath::kAuto : PixelCopyPath::kScalar);
    std::vector<Bytes> source;
    for (int y = 0; y < 4; ++y) {
        Bytes row = ColourRow(kPhoto, kPixels, y);
        if (flat)
            for (std::size_t x = 0; x < kPixels; ++x) {
                row[3 * x] = 253;
                row[3 * x + 1] = 240;
                row[3 * x + 2] = 203;
            }
        source.push_back(row);
    }
    std::vector<Bytes> rows = source;
    AColorSmoothingFilter filter(static_cast<std::int32_t>(kPixels), 3, strength);
    for (auto _ : state) {
        for (std::size_t y = 0; y < 4; ++y) {
            std::memcpy(rows[y].data(), source[y].data(), rows[y].size());
            filter.ProcessRow(rows[y].data());
        }
        benchmark::DoNotOptimize(rows[3].data());
    }
    SetPixelCopyPath(PixelCopyPath::kAuto);
    state.counters["ns_per_pixel"] = benchmark::Counter(static_cast<double>(state.iterations() * 4 * kPixels),
                                                        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

}  // namespace

BENCHMARK(BM_SmoothGroup)
    ->ArgNames({"flat", "strength", "fast"})
    ->ArgsProduct({{0, 1}, {0, 12}, {0, 1}})
    ->Unit(benchmark::kMicrosecond);
