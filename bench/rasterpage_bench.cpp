// The raster page's bands against one cupsRasterReadPixels of the whole
// page from the same stream, and the disc mask beside a memcpy of the page:
// 120 mm disc pages at 600 and 1200 dpi, RGB, from memory.
#include "frontend/ARasterPage.h"

#include <raster/ADiscMask.h>

#include <benchmark/benchmark.h>

#include <sys/mman.h>
#include <unistd.h>

#include <cstring>
#include <vector>

namespace {

cups_page_header2_t DiscHeader(unsigned dpi)
{
    cups_page_header2_t h{};
    h.HWResolution[0] = h.HWResolution[1] = dpi;
    h.cupsWidth = h.cupsHeight = static_cast<unsigned>(120 / 25.4 * dpi + 0.5);
    h.cupsColorSpace = CUPS_CSPACE_RGB;
    h.cupsColorOrder = CUPS_ORDER_CHUNKED;
    h.cupsBitsPerColor = 8;
    h.cupsBitsPerPixel = 24;
    h.cupsBytesPerLine = h.cupsWidth * 3;
    return h;
}

// A one-page stream in a memory file, its rows a gradient.
int DiscStream(unsigned dpi)
{
    const int fd = memfd_create("page", 0);
    cups_raster_t* r = cupsRasterOpen(fd, CUPS_RASTER_WRITE);
    cups_page_header2_t h = DiscHeader(dpi);
    cupsRasterWriteHeader2(r, &h);
    std::vector<unsigned char> row(h.cupsBytesPerLine);
    for (unsigned y = 0; y < h.cupsHeight; ++y) {
        for (std::size_t i = 0; i < row.size(); ++i)
            row[i] = static_cast<unsigned char>(i / 3 + y);
        cupsRasterWritePixels(r, row.data(), static_cast<unsigned>(row.size()));
    }
    cupsRasterClose(r);
    return fd;
}

void PageBands(benchmark::State& state)
{
    const int fd = DiscStream(static_cast<unsigned>(state.range(0)));
    for (auto _ : state) {
        lseek(fd, 0, SEEK_SET);
        ARasterPage page;
        ARasterPageSetup setup;
        setup.resolution = {double(state.range(0)), double(state.range(0))};
        page.Init(setup, fd);
        page.OpenRaster();
        page.ReadNextPage();
        ARasterBand band;
        while (page.GetRemainingLines() != 0) {
            page.GetBand(band, 128);
            benchmark::DoNotOptimize(band.GetData());
        }
    }
    close(fd);
}
BENCHMARK(PageBands)->Arg(600)->Arg(1200)->Unit(benchmark::kMillisecond);

void WholePageRead(benchmark::State& state)
{
    const int fd = DiscStream(static_cast<unsigned>(state.range(0)));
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
BENCHMARK(WholePageRead)->Arg(600)->Arg(1200)->Unit(benchmark::kMillisecond);

void DiscMask(benchmark::State& state)
{
    const cups_page_header2_t h = DiscHeader(static_cast<unsigned>(state.range(0)));
    const std::uint64_t rowBytes = h.cupsBytesPerLine;
    std::vector<std::uint8_t> page((h.cupsHeight + 1) * rowBytes, 100);
    const ADiscMask mask = ADiscMask::FromDiameters(h.cupsWidth, h.cupsHeight, 1180, 240, double(state.range(0)),
                                                    double(state.range(0)));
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

} // namespace
