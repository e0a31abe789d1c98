// The disc clipper on 120 mm disc pages at 600 and 1200 dpi (RGB, from
// memory, the shipped model's ring of 118 and 24 mm) beside the page's own
// bands and a memcpy of the page's bytes.
#include "render/ARasterBandDiskClipper.h"

#include <raster/ARasterPage.h>
#include <printerdb/AAttribLoadPolicy.h>
#include <printerdb/AAttributeMgr.h>
#include <printerdb/IAttributeMgr.h>
#include <printerinfo/IPrinterInformation.h>

#include <testsupport/RasterStream.h>
#include <testsupport/TreePaths.h>
#include <trvutils/ASharedObject.h>
#include <trvutils/SystemVersion.h>
#include <testsupport/TestDatabase.h>

#include <benchmark/benchmark.h>

#include <sys/mman.h>
#include <unistd.h>

#include <cstring>
#include <vector>

namespace {

// The page is a square as wide as the disc, rounded to whole pixels: 120 / 25.4 * 600 + 0.5 gives
// 2835, and 5669 at 1200 dpi.
cups_page_header2_t DiscHeader(unsigned dpi)
{
    const unsigned size = static_cast<unsigned>(120 / 25.4 * dpi + 0.5);
    cups_page_header2_t h = testsupport::RasterHeader(size, size, CUPS_CSPACE_RGB, 8, 24, dpi, dpi);
    // The ring's 118 and 24 mm in tenths of a millimetre.
    h.cupsInteger[1] = 1180;
    h.cupsInteger[2] = 240;
    return h;
}

// A one-page stream in a memory file, its rows a gradient.
int DiscStream(unsigned dpi)
{
    const int fd = memfd_create("page", 0);
    testsupport::WriteRasterStream(fd, CUPS_RASTER_WRITE, {DiscHeader(dpi)},
                                   [](const cups_page_header2_t&, unsigned, unsigned y, std::span<unsigned char> row) {
                                       // The three bytes of a pixel share one value, which grows
                                       // by one per pixel and per row and wraps at 256: in row 10,
                                       // bytes 6 to 8 are 12.
                                       for (std::size_t i = 0; i < row.size(); ++i)
                                           row[i] = static_cast<unsigned char>(i / 3 + y);
                                   });
    return fd;
}

// Loads the database on the first call and keeps it for the rest of the program, so later runs
// reuse it. The statics keep their references; the caller gets a borrowed pointer and must not
// release it.
IPrinterInformation* ShippedModel()
{
    static ASharedObjectPtr<IAttributeMgr> manager;
    static ASharedObjectPtr<IPrinterInformation> info;
    if (!manager) {
        trvutils::SetSystemVersion(trvutils::AQVString("10.6.8"));
        manager = testsupport::LoadDatabase(trvutils::AQVString(testsupport::SourcePath(SHIPPED_XMLDATA).c_str()));
        info =
            ASharedObjectPtr<IPrinterInformation>(IPrinterInformation::Create("Varnholt Quenby", manager.Get()), false);
    }
    return info.Get();
}

// Every band of the page, through the clipper or straight from the page.
void Bands(benchmark::State& state, bool clip)
{
    const unsigned dpi = static_cast<unsigned>(state.range(0));
    const int fd = DiscStream(dpi);
    // Fetched before the timed loop, so loading the database is not measured.
    IPrinterInformation* info = ShippedModel();
    for (auto _ : state) {
        // Writing the stream or reading it in the last iteration leaves the offset past the page,
        // so each iteration rewinds.
        lseek(fd, 0, SEEK_SET);
        ARasterPage page;
        ARasterPageSetup setup;
        setup.resolution = {double(dpi), double(dpi)};
        page.Init(setup, fd);
        page.OpenRaster();
        page.ReadNextPage();
        // Built even when clip is false, so both benchmarks pay for it and differ only in who
        // fills the bands.
        ARasterBandDiskClipper clipper(page, nullptr, info, nullptr, trvutils::ABundle());
        IRasterBandProvider& provider = clip ? static_cast<IRasterBandProvider&>(clipper) : page;
        ARasterBand band;
        // The page's count ends the loop in both modes, as the clipper takes its lines from this
        // page. 2835 rows are 22 times 128 and 19 more.
        while (page.GetRemainingLines() != 0) {
            provider.FillBand(band, 128);
            benchmark::DoNotOptimize(band.GetData());
        }
    }
    close(fd);
    const cups_page_header2_t h = DiscHeader(dpi);
    // Counts the page's bytes, as PageMemcpy does, so the rates compare directly.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * h.cupsBytesPerLine * h.cupsHeight);
}

void ClippedBands(benchmark::State& state)
{
    Bands(state, true);
}
BENCHMARK(ClippedBands)->Arg(600)->Arg(1200)->Unit(benchmark::kMillisecond);

void PageBands(benchmark::State& state)
{
    Bands(state, false);
}
BENCHMARK(PageBands)->Arg(600)->Arg(1200)->Unit(benchmark::kMillisecond);

// The lower bound for the other two: a plain copy of as many bytes as the page has, with no stream
// to read.
void PageMemcpy(benchmark::State& state)
{
    const cups_page_header2_t h = DiscHeader(static_cast<unsigned>(state.range(0)));
    const std::size_t size = std::size_t{h.cupsBytesPerLine} * h.cupsHeight;
    // Filling both vectors touches their memory before timing starts.
    std::vector<unsigned char> from(size, 0x55), to(size);
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), size);
        benchmark::DoNotOptimize(to.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * size));
}
BENCHMARK(PageMemcpy)->Arg(600)->Arg(1200)->Unit(benchmark::kMillisecond);

}  // namespace
