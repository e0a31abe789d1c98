// Feeds a raster stream through the raster page and the disc mask: every
// page header, every band, the ring painted on every band.
#include "frontend/ARasterPage.h"

#include <raster/ADiscMask.h>
#include <trvutils/AQVException.h>

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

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
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // The first header's cupsBytesPerLine, read in either byte order: a huge
    // one only makes libcups reserve (and the sanitizer clear) gigabytes.
    constexpr std::size_t at = 4 + offsetof(cups_page_header2_t, cupsBytesPerLine);
    if (size >= at + 4) {
        const std::uint32_t big = std::uint32_t{data[at]} << 24 | std::uint32_t{data[at + 1]} << 16 |
                                  std::uint32_t{data[at + 2]} << 8 | data[at + 3];
        const std::uint32_t little = std::uint32_t{data[at + 3]} << 24 | std::uint32_t{data[at + 2]} << 16 |
                                     std::uint32_t{data[at + 1]} << 8 | data[at];
        if (std::min(big, little) > ARasterPage::kMaxBytesPerLine)
            return 0;
    }
    const int fd = memfd_create("raster", 0);
    if (fd < 0)
        return 0;
    if (size != 0 && write(fd, data, size) != static_cast<ssize_t>(size)) {
        close(fd);
        return 0;
    }
    lseek(fd, 0, SEEK_SET);
    {
        ARasterPage page;
        ARasterPageSetup setup;
        setup.resolution = {600, 300};
        setup.pageRect = {0, 0, 283, 283};
        setup.paperRect = setup.pageRect;
        page.Init(setup, fd);
        // A small input can describe a huge page: bound the pixels read.
        std::uint64_t budget = 4ULL << 20;
        try {
            for (int pages = 0; pages < 4 && page.OpenRaster() && page.ReadNextPage(); ++pages) {
                const ADiscMask mask = ADiscMask::FromDiameters(page.GetWidth(), page.GetHeight(),
                                                                page.GetOuterDiameter(), page.GetInnerDiameter(),
                                                                600, 300);
                (void)page.GetClipRect({1, 1});
                (void)page.GetPadding({1, 1});
                ARasterBand band;
                while (page.GetRemainingLines() != 0) {
                    const std::uint64_t first = page.GetHeight() - page.GetRemainingLines();
                    page.GetBand(band, 128);
                    const std::uint64_t bytes = band.GetHeight() * band.GetRowBytes();
                    if (bytes == 0 || bytes > budget)
                        break;
                    budget -= bytes;
                    mask.Paint(band, first);
                }
                if (budget == 0)
                    break;
            }
        } catch (const trvutils::AQVException&) {
        }
    }
    close(fd);
    return 0;
}
