// The raster page's bands against one cupsRasterReadPixels of the whole
// page from the same stream, and the disc mask and the raster data source
// beside a memcpy of the page: 120 mm disc pages at 600 and 1200 dpi, RGB,
// from memory. Streams are written uncompressed (v3) or compressed (v2, as
// pdftoraster writes them); the second argument says which.
#include <raster/ARasterPage.h>

#include <raster/ADiscMask.h>
#include <raster/ARasterFormatFactory.h>
#include <raster/IRasterDataSourceSetup.h>
#include <raster/IRasterFormat.h>
#include <render/ARasterDataSourceImplCUPS.h>
#include <trvutils/ASharedObject.h>

#include "CountingAllocator.h"

#include <testsupport/RasterStream.h>

#include <benchmark/benchmark.h>

#include <sys/mman.h>
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

cups_page_header2_t DiscHeader(unsigned dpi)
{
    const unsigned size = static_cast<unsigned>(120 / 25.4 * dpi + 0.5);
    return testsupport::RasterHeader(size, size, CUPS_CSPACE_RGB, 8, 24, dpi, dpi);
}

// Row y of a label: white outside a disc, a colour gradient inside, with a
// few flat areas as a label has them.
void LabelRow(std::span<unsigned char> row, unsigned y, unsigned size)
{
    const double c = size / 2.0;
    for (unsigned x = 0; x < size; ++x) {
        const double dx = x - c, dy = y - c;
        const bool inside = dx * dx + dy * dy < c * c;
        unsigned char* p = &row[x * 3];
        if (!inside) {
            p[0] = p[1] = p[2] = 0xFF;
        } else if ((x / 200 + y / 200) % 3 == 0) {
            p[0] = 200;
            p[1] = 30;
            p[2] = 90;
        } else {
            p[0] = static_cast<unsigned char>(x + y);
            p[1] = static_cast<unsigned char>(x * 3);
            p[2] = static_cast<unsigned char>(y * 5);
        }
    }
}

// A one-page stream in a memory file.
int DiscStream(unsigned dpi, bool compressed)
{
    const int fd = memfd_create("page", 0);
    testsupport::WriteRasterStream(fd, compressed ? CUPS_RASTER_WRITE_COMPRESSED : CUPS_RASTER_WRITE, {DiscHeader(dpi)},
                                   [](const cups_page_header2_t& h, unsigned, unsigned y,
                                      std::span<unsigned char> row) { LabelRow(row, y, h.cupsWidth); });
    return fd;
}

// Third argument: the page's rows as read (0), given the W channel whole
// (1), as for a device format whose planes need it, or deferred (2), as for
// RGB24_K1.
void PageBands(benchmark::State& state)
{
    const unsigned dpi = static_cast<unsigned>(state.range(0));
    const int fd = DiscStream(dpi, state.range(1) != 0);
    ARasterPage page;
    ARasterPageSetup setup;
    setup.resolution = {double(dpi), double(dpi)};
    setup.addsWhiteChannel = state.range(2) != 0;
    setup.deviceFormatCode = 0x40;
    const ASharedObjectPtr<IRasterFormat> rgb24k1(
        ARasterFormatFactory::Instance().CreateRasterFormatById(IRasterFormat::kRGB24_K1), false);
    if (state.range(2) == 2)
        setup.deviceFormat = rgb24k1.Get();
    long bands = 0;
    long allocations = 0;
    for (auto _ : state) {
        lseek(fd, 0, SEEK_SET);
        page.Init(setup, fd);
        page.OpenRaster();
        page.ReadNextPage();
        ARasterBand band;
        const long before = AllocationCount();
        while (page.GetRemainingLines() != 0) {
            page.GetBand(band, 128);
            benchmark::DoNotOptimize(band.GetData());
            ++bands;
        }
        allocations += AllocationCount() - before;
    }
    state.counters["allocs_per_band"] = static_cast<double>(allocations) / static_cast<double>(bands);
    close(fd);
}
BENCHMARK(PageBands)->ArgsProduct({{600, 1200}, {0, 1}, {0, 1, 2}})->Unit(benchmark::kMillisecond);

// The hostile page of tools/hostile-files: a compressed page of the largest
// width and height a header may declare (33.5 MB of codes, 824 GB of
// pixels), read as the job reads it: the rows above and below a 120 mm
// disc at 600 dpi dropped, the disc's rows handed out in bands; with
// argument 1 only the disc's columns of those rows decoded, as the job
// decodes them (0: every column, as a page that is not the job's does).
void LargestCompressedPage(benchmark::State& state)
{
    cups_page_header2_t h = testsupport::RasterHeader(1U << 18, 1U << 20, CUPS_CSPACE_RGB, 8, 24, 600, 600);
    const int fd = memfd_create("largest", 0);
    std::string bytes = "2SaR";
    bytes.append(reinterpret_cast<const char*>(&h), sizeof h);
    std::string group = "\xFF";
    for (unsigned k = 0; k < h.cupsWidth / 128; ++k)
        group += "\x7F\x80\x40\x20";
    for (unsigned k = 0; k < h.cupsHeight / 256; ++k)
        bytes += group;
    if (write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()))
        state.SkipWithError("cannot write the page");
    ARasterPage page;
    ARasterPageSetup setup;
    setup.resolution = {600, 600};
    setup.pageRect = {0, 0, 340, 340};
    setup.paperRect = setup.pageRect;
    setup.clipColumnsOnly = state.range(0) != 0;
    std::uint64_t rows = 0;
    for (auto _ : state) {
        lseek(fd, 0, SEEK_SET);
        page.Init(setup, fd);
        page.OpenRaster();
        page.ReadNextPage();
        const std::array<std::int32_t, 4> clip = page.GetClipRect({1, 1});
        page.SkipBands(static_cast<std::uint64_t>(clip[0]), 128);
        ARasterBand band;
        rows = 0;
        while (page.GetHeight() - page.GetRemainingLines() < static_cast<std::uint64_t>(clip[2])) {
            page.GetBand(band, 128);
            benchmark::DoNotOptimize(band.GetData());
            rows += band.GetHeight();
        }
        page.SkipBands(page.GetRemainingLines(), 128);
    }
    state.counters["rows_read"] = static_cast<double>(rows);
    state.counters["input_MB"] = static_cast<double>(bytes.size()) / 1e6;
    close(fd);
}
BENCHMARK(LargestCompressedPage)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void WholePageRead(benchmark::State& state)
{
    const int fd = DiscStream(static_cast<unsigned>(state.range(0)), state.range(1) != 0);
    const cups_page_header2_t h = DiscHeader(static_cast<unsigned>(state.range(0)));
    std::vector<unsigned char> pixels(std::size_t{h.cupsBytesPerLine} * h.cupsHeight);
    for (auto _ : state) {
        lseek(fd, 0, SEEK_SET);
        cups_raster_t* r = cupsRasterOpen(fd, CUPS_RASTER_READ);
        cups_page_header2_t read;
        cupsRasterReadHeader2(r, &read);
        cupsRasterReadPixels(r, pixels.data(), static_cast<unsigned>(pixels.size()));
        benchmark::DoNotOptimize(pixels.data());
        cupsRasterClose(r);
    }
    close(fd);
}
BENCHMARK(WholePageRead)->ArgsProduct({{600, 1200}, {0, 1}})->Unit(benchmark::kMillisecond);

void DiscMask(benchmark::State& state)
{
    const cups_page_header2_t h = DiscHeader(static_cast<unsigned>(state.range(0)));
    const std::uint64_t rowBytes = h.cupsBytesPerLine;
    std::vector<std::uint8_t> page((h.cupsHeight + 1) * rowBytes, 100);
    const ADiscMask mask =
        ADiscMask::FromDiameters(h.cupsWidth, h.cupsHeight, 1180, 240, double(state.range(0)), double(state.range(0)));
    for (auto _ : state) {
        for (std::uint64_t y = 0; y < h.cupsHeight; y += 128) {
            ARasterBand band;
            band.Setup(h.cupsWidth, std::min<std::uint64_t>(128, h.cupsHeight - y), 3, 8, rowBytes);
            band.AttachStorage(page.data() + y * rowBytes, 0xFF);
            mask.Paint(band, y);
        }
        benchmark::DoNotOptimize(page.data());
    }
}
BENCHMARK(DiscMask)->Arg(600)->Arg(1200)->Unit(benchmark::kMillisecond);

// A decoded label page in memory with a printer's setup: white information
// on, rows aligned to 4, the whole page printable. RGB pages feed an RGB
// printer format, RGBW pages (as pdftoraster writes them for this printer)
// colour with a 1-bit black plane.
class MemoryPage : public IRasterDataSourceSetup, public IRasterBandProvider {
public:
    MemoryPage(unsigned dpi, bool rgbw) : header_(DiscHeader(dpi)), pixelBytes_(rgbw ? 4 : 3)
    {
        const std::size_t rowBytes = std::size_t{header_.cupsWidth} * pixelBytes_;
        pixels_.resize((header_.cupsHeight + 1) * rowBytes);
        std::vector<unsigned char> row(header_.cupsBytesPerLine);
        for (unsigned y = 0; y < header_.cupsHeight; ++y) {
            LabelRow(row, y, header_.cupsWidth);
            for (unsigned x = 0; x < header_.cupsWidth; ++x) {
                unsigned char* p = &pixels_[y * rowBytes + x * pixelBytes_];
                std::memcpy(p, &row[x * 3], 3);
                if (rgbw)  // white outside the disc, black ink in the flat areas
                    p[3] = row[x * 3] == 0xFF ? 0xFF : row[x * 3] == 200 ? 0 : 0xC0;
            }
        }
        output_ = ARasterFormatFactory::Instance().CreateRasterFormat(rgbw ? kDataFormatRGBW32 : kDataFormatRGB24);
        input_ = ARasterFormatFactory::Instance().CreateRasterFormat(rgbw ? kDataFormatRGBW32 : kDataFormatRGB24);
    }
    ~MemoryPage() override
    {
        output_->Release();
        input_->Release();
    }
    MemoryPage(const MemoryPage&) = delete;
    MemoryPage& operator=(const MemoryPage&) = delete;

    bool ReadNextPage() override
    {
        next_ = 0;
        return true;
    }
    void CloseDump() override {}
    std::int32_t GetPageNumber() const override { return 1; }
    IRasterFormat* GetDeviceRasterFormat() const override { return output_; }
    IRasterFormat* GetPageRasterFormat() const override { return input_; }
    bool CanSkipWhiteSpace() const override { return true; }
    bool UsesLinearCorrection() const override { return false; }
    std::int32_t GetLinearCorrection() const override { return 0; }
    std::array<double, 2> GetRGBScale() const override { return {1, 1}; }
    std::array<double, 2> GetKScale() const override { return {1, 1}; }
    std::array<double, 2> ScaleByResolution(std::array<double, 2> s) const override { return s; }
    std::array<std::int32_t, 4> GetClipRect(std::array<double, 2>) const override
    {
        return {0, 0, static_cast<std::int32_t>(header_.cupsHeight), static_cast<std::int32_t>(header_.cupsWidth)};
    }
    std::array<std::int32_t, 4> GetPadding(std::array<double, 2>) const override { return {0, 0, 0, 0}; }
    std::int32_t GetBandHeight() const override { return 128; }
    std::int32_t GetBandHeightMultiple() const override { return 4; }
    std::int32_t GetUnpaddingMultiplier() const override { return 8; }
    void GetBand(ARasterBand& band, std::uint64_t maxRows) override
    {
        const std::uint64_t rows = std::min<std::uint64_t>(maxRows, header_.cupsHeight - next_);
        const std::uint64_t rowBytes = std::uint64_t{header_.cupsWidth} * pixelBytes_;
        band.Setup(header_.cupsWidth, rows, pixelBytes_, 8, rowBytes);
        band.AttachStorage(&pixels_[next_ * rowBytes], 0xFF);
        const bool first = next_ == 0;
        next_ += rows;
        const bool last = next_ == header_.cupsHeight;
        band.SetPosition(first && last ? ARasterBand::kOnlyBand
                             : first   ? ARasterBand::kFirstBand
                             : last    ? ARasterBand::kLastBand
                                       : ARasterBand::kMiddleBand);
        band.SetProgress(100.0f * static_cast<float>(next_) / static_cast<float>(header_.cupsHeight));
    }
    void FillBand(ARasterBand& band, std::uint64_t maxRows) override { GetBand(band, maxRows); }

private:
    cups_page_header2_t header_;
    unsigned pixelBytes_;
    std::vector<std::uint8_t> pixels_;
    IRasterFormat* output_;
    IRasterFormat* input_;
    std::uint64_t next_ = 0;
};

// Second argument: 0 for an RGB page, 1 for an RGBW page.
void DataSource(benchmark::State& state)
{
    MemoryPage page(static_cast<unsigned>(state.range(0)), state.range(1) != 0);
    ARasterDataSourceImplCUPS source(&page);
    long bands = 0;
    long allocations = 0;
    for (auto _ : state) {
        source.StartPage(&page);
        const long before = AllocationCount();
        while (!source.IsLastBand()) {
            benchmark::DoNotOptimize(source.GetBandRef()->size());
            ++bands;
        }
        allocations += AllocationCount() - before;
        source.EndPage(false);
    }
    state.counters["allocs_per_band"] = static_cast<double>(allocations) / static_cast<double>(bands);
}
BENCHMARK(DataSource)->ArgsProduct({{600, 1200}, {0, 1}})->Unit(benchmark::kMillisecond);

void PageMemcpy(benchmark::State& state)
{
    const cups_page_header2_t h = DiscHeader(static_cast<unsigned>(state.range(0)));
    std::vector<std::uint8_t> from(std::size_t{h.cupsBytesPerLine} * h.cupsHeight, 100), to(from.size());
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), from.size());
        benchmark::DoNotOptimize(to.data());
    }
}
BENCHMARK(PageMemcpy)->Arg(600)->Arg(1200)->Unit(benchmark::kMillisecond);

}  // namespace
