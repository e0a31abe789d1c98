// Feeds a raster stream through the raster page and the disc mask: every
// page header, every band (RGB ones given a W channel in half the runs,
// deferred in half of those, and converted through a colour profile in every other run of each half),
// the ring painted on every band; the rows above
// the clip dropped on every other page. Headers with any
// sizes come through: the page refuses them before anything is sized from them.
// Each input is read twice, the W channel made by the page and left
// pending to be widened after the mask, the second time with each next band
// read ahead on a thread of its own and the colours of what the mask paints
// white left unconverted: the rows must be the same.
#include <raster/ARasterPage.h>

#include <raster/ADiscMask.h>
#include <raster/ARasterFormatFactory.h>
#include <raster/PendingWhiteChannel.h>
#include <trvutils/AQVException.h>
#include <trvutils/ASharedObject.h>

#include "../tests/support/Gamma18Profile.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

char profileName[] = "/tmp/rasterpage-fuzz-XXXXXX";

// The gamma 1.8 profile, written once into a temporary file that is
// removed at exit.
std::string const& Profile()
{
    static std::string const path = [] {
        char* const name = profileName;
        int const fd = mkstemp(name);
        if (fd < 0)
            std::abort();
        close(fd);
        std::atexit([] { unlink(profileName); });
        if (!raster_test::WriteGamma18Profile(name))
            std::abort();
        return std::string(name);
    }();
    return path;
}

// One pass over the input: the rows of every band after the mask, RGBW
// rows whose W channel was left pending widened here. Empty when the input
// cannot be read into a descriptor.
std::vector<std::uint8_t> Pass(const std::uint8_t* data, std::size_t size, bool pending)
{
    std::vector<std::uint8_t> rows;
    const int fd = memfd_create("raster", 0);
    if (fd < 0)
        return rows;
    if (size != 0 && write(fd, data, size) != static_cast<ssize_t>(size)) {
        close(fd);
        return rows;
    }
    lseek(fd, 0, SEEK_SET);
    {
        ARasterPage page;
        ARasterPageSetup setup;
        setup.resolution = {600, 300};
        setup.pageRect = {0, 0, 283, 283};
        setup.paperRect = setup.pageRect;
        // Inputs of an odd size decode only the clip's columns, as the job does.
        setup.clipColumnsOnly = size % 2 == 1;
        // Half of them as a job that asked the rasterizer for RGB in place
        // of RGBW: RGB pages get their W channel.
        setup.addsWhiteChannel = size % 4 >= 2;
        setup.leavesWhitePending = pending;
        // The pending pass reads each next band ahead, as the job does,
        // in bands of the sizes the budget leaves.
        setup.readsAhead = pending;
        if (size % 8 >= 4)
            setup.colorProfile = Profile();
        // Half of those with the planes of RGB24_K1: the W channel deferred,
        // the mask's edge pixels completed.
        const ASharedObjectPtr<IRasterFormat> deferring(
            ARasterFormatFactory::Instance().CreateRasterFormatById(IRasterFormat::kRGB24_K1), false);
        if (size % 16 >= 8)
            setup.deviceFormat = deferring.Get();
        page.Init(setup, fd);
        // A small input can describe a huge page: bound the pixels read.
        std::uint64_t budget = 4ULL << 20;
        UninitializedBytes widened;
        try {
            for (int pages = 0; pages < 4 && page.OpenRaster() && page.ReadNextPage(); ++pages) {
                const ADiscMask mask = ADiscMask::FromDiameters(
                    page.GetWidth(), page.GetHeight(), page.GetOuterDiameter(), page.GetInnerDiameter(), 600, 300);
                const std::array<std::int32_t, 4> clip = page.GetClipRect({1, 1});
                (void)page.GetPadding({1, 1});
                // The rows above the clip are dropped unread, as the job
                // drops them, on every other page.
                if (pages % 2 == 0 && clip[0] > 0)
                    (void)page.SkipBands(static_cast<std::uint64_t>(clip[0]), 128);
                ARasterBand band;
                while (page.GetRemainingLines() != 0) {
                    const std::uint64_t first = page.GetHeight() - page.GetRemainingLines();
                    // Bands no larger than the budget: the page sizes its
                    // buffer by the rows asked for.
                    const std::uint64_t rowBytes = std::max<std::uint64_t>(1, page.GetBytesPerLine());
                    if (pending)
                        page.SetPaintedWhite(&mask, 4);
                    page.GetBand(band, std::clamp<std::uint64_t>(budget / rowBytes, 1, 128));
                    // As widened: the same in either pass.
                    const std::uint64_t bytes = band.GetHeight() *
                        (band.GetPendingWhite() != nullptr ? band.GetWidth() * 4 : band.GetRowBytes());
                    if (bytes == 0)
                        break;
                    if (bytes > budget) {
                        // The next header lies behind this page's rows.
                        budget = 0;
                        break;
                    }
                    budget -= bytes;
                    const std::array<std::uint64_t, 2> columns = page.GetUsedColumns();
                    mask.Paint(band, first, columns[0], columns[1]);
                    // The rows' used columns, as the page's window takes them.
                    const ARasterBand out = WidenedRows(band, widened);
                    const std::uint64_t pixelBytes = out.GetBitsPerPixel() / 8;
                    for (std::uint64_t r = 0; r < out.GetHeight() && pixelBytes != 0; ++r)
                        rows.insert(rows.end(), out.GetRow(r) + columns[0] * pixelBytes,
                                    out.GetRow(r) + columns[1] * pixelBytes);
                }
                if (budget == 0)
                    break;
            }
        } catch (const trvutils::AQVException&) {
            rows.push_back(0xEE);  // where the page refused the input
        }
    }
    close(fd);
    return rows;
}

}  // namespace

// The page read twice, its W channel made whole and left pending: the same
// rows either way.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (Pass(data, size, false) != Pass(data, size, true))
        std::abort();
    return 0;
}
