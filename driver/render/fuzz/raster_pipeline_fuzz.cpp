// Feeds a raster stream through the page pipeline as the driver runs it:
// the raster page, the disc clipper (with the shipped model's printer
// information) and the data source, every band reference of every page.
// The input's last four bytes, which are also pixel data, choose the job:
// the printer's raster format, resolutions, plane ratios, band values and
// whether the diameters are custom.
#include "render/ARasterBandDiskClipper.h"
#include "render/ARasterDataSourceImplCUPS.h"

#include <frontend/ACupsOptions.h>
#include <raster/ARasterPage.h>
#include <testsupport/TestDatabase.h>
#include <printerdb/AAttribLoadPolicy.h>
#include <printerdb/AAttributeMgr.h>
#include <printerdb/IAttributeMgr.h>
#include <printerinfo/IPrinterInformation.h>
#include <raster/IRasterFormat.h>
#include <testsupport/TreePaths.h>

#include <trvutils/AQVException.h>
#include <trvutils/ASharedObject.h>
#include <trvutils/SystemVersion.h>

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace {

IPrinterInformation* ShippedModel()
{
    static ASharedObjectPtr<IAttributeMgr> manager;
    static ASharedObjectPtr<IPrinterInformation> info;
    if (!manager) {
        trvutils::SetSystemVersion(trvutils::AQVString("10.6.8"));
        manager = testsupport::LoadDatabase(
            trvutils::AQVString(testsupport::SourcePath("data/Platterline.bundle/Contents/Resources/XMLData").c_str()));
        info =
            ASharedObjectPtr<IPrinterInformation>(IPrinterInformation::Create("Varnholt Quenby", manager.Get()), false);
    }
    return info.Get();
}

ARasterPageSetup JobSetup(const std::uint8_t* knobs)
{
    static const std::uint32_t formats[] = {kDataFormatRGB24,  kDataFormatXRGB32, kDataFormatRGBW32,
                                            kDataFormatGray8,  kDataFormatGray1,  kDataFormatRGB24Packed,
                                            kDataFormatRGBX32, kDataFormatCMYK32};
    static const double resolutions[][2] = {{600, 600}, {600, 300}, {300, 600}, {1200, 1200}};
    ARasterPageSetup s;
    s.deviceFormatCode = formats[knobs[0] % std::size(formats)];
    const double* r = resolutions[(knobs[0] >> 3) % std::size(resolutions)];
    s.resolution = {r[0], r[1]};
    s.rgbScale = {knobs[1] & 1 ? 0.5 : 1, knobs[1] & 2 ? 0.5 : 1};
    s.kScale = {knobs[1] & 4 ? 0.5 : 1, knobs[1] & 8 ? 0.5 : 1};
    s.canSkipWhiteSpace = (knobs[1] & 16) != 0;
    s.usesLinearCorrection = (knobs[1] & 32) != 0;
    s.slope = knobs[2] * 1000;
    s.bandHeight = knobs[2] % 200;
    s.bandHeightMultiple = knobs[3] % 8 + 1;
    s.unpaddingMultiplier = (knobs[3] >> 3) % 8 + 1;
    s.margins = {double(knobs[3] >> 6) * 40, 0, 0};
    // A 120 mm label.
    s.pageRect = {0, 0, 340.157, 340.157};
    s.paperRect = s.pageRect;
    s.clipColumnsOnly = true;
    return s;
}

volatile std::uint8_t sink;

}  // namespace

// libcups clears a row buffer of each header's cupsBytesPerLine (up to 4 GiB)
// while it reads the header, before the page can refuse it: a hostile later
// header costs seconds. Larger allocations than the pipeline's own bounds
// (64 MiB page bands, 256 MiB plane bands) fail instead, which libcups
// answers by refusing the header.
extern "C" const char* __asan_default_options()
{
    return "allocator_may_return_null=1:max_allocation_size_mb=320";
}

// libcups reserves a row buffer of the header's cupsBytesPerLine (up to
// 4 GiB) while it reads the header, before the page can refuse it; the
// reservation is never touched, so only resident memory is limited.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    static std::vector<char*> args;
    static char limit[] = "-malloc_limit_mb=8192";
    args.assign(*argv, *argv + *argc);
    args.insert(args.begin() + (*argc > 0 ? 1 : 0), limit);
    args.push_back(nullptr);
    *argc = static_cast<int>(args.size() - 1);
    *argv = args.data();
    ShippedModel();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 8)
        return 0;
    // The first header's cupsBytesPerLine, read in either byte order: libcups
    // clears a row buffer of that size while it reads the header, before the
    // page can refuse it. The page's own target fuzzes its limits; this one
    // keeps rows to a megabyte so that its time goes to the pipeline.
    constexpr std::size_t at = 4 + offsetof(cups_page_header2_t, cupsBytesPerLine);
    if (size >= at + 4) {
        const std::uint32_t big = std::uint32_t{data[at]} << 24 | std::uint32_t{data[at + 1]} << 16 |
            std::uint32_t{data[at + 2]} << 8 | data[at + 3];
        const std::uint32_t little = std::uint32_t{data[at + 3]} << 24 | std::uint32_t{data[at + 2]} << 16 |
            std::uint32_t{data[at + 1]} << 8 | data[at];
        if (std::min(big, little) > (1U << 20))
            return 0;
    }
    const int fd = memfd_create("raster", 0);
    if (fd < 0)
        return 0;
    if (write(fd, data, size) != static_cast<ssize_t>(size)) {
        close(fd);
        return 0;
    }
    lseek(fd, 0, SEEK_SET);
    const std::uint8_t* knobs = data + size - 4;
    {
        ARasterPage page;
        page.Init(JobSetup(knobs), fd);
        ACupsOptions options;
        if (knobs[1] & 64)
            options.Set("TRVClippingDiameters", "custom");
        std::unique_ptr<ARasterBandDiskClipper> clipper;
        // The job's band provider: the clipper, made on the first request.
        struct JobBands : IRasterBandProvider {
            ARasterPage* page;
            ACupsOptions* options;
            std::unique_ptr<ARasterBandDiskClipper>* clipper;
            void FillBand(ARasterBand& band, std::uint64_t rows) override
            {
                if (!*clipper)
                    *clipper = std::make_unique<ARasterBandDiskClipper>(*page, options, ShippedModel(), nullptr,
                                                                        trvutils::ABundle());
                (*clipper)->FillBand(band, rows);
            }
        } bands;
        bands.page = &page;
        bands.options = &options;
        bands.clipper = &clipper;
        ARasterDataSourceImplCUPS source(&bands);
        // A small input can describe a huge page: bound the rows handed out.
        std::uint64_t budget = 8ULL << 20;
        try {
            for (int pages = 0; pages < 4 && page.OpenRaster() && source.StartPage(&page); ++pages) {
                bool cancelled = false;
                while (!source.IsLastBand()) {
                    const std::vector<ARasterBandRef>* refs = source.GetBandRef();
                    std::uint64_t bytes = 0;
                    for (const ARasterBandRef& ref : *refs) {
                        bytes += ref.bytes.size() + ref.secondaryBytes.size() + 1;
                        // Every run's rows must be readable to their ends.
                        for (const APlaneBytes& plane : {ref.bytes, ref.secondaryBytes})
                            if (!plane.empty())
                                sink = plane.data()[0] ^ plane.data()[plane.size() - 1];
                    }
                    if (refs->empty())
                        bytes = page.GetBytesPerLine() + 1;
                    if (bytes >= budget) {
                        cancelled = true;
                        break;
                    }
                    budget -= bytes;
                }
                source.EndPage(cancelled);
                if (cancelled)
                    break;
            }
        } catch (const trvutils::AQVException&) {
        }
    }
    close(fd);
    return 0;
}
