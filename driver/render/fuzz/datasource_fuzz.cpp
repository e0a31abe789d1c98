// Feeds a raster stream through the raster page and the data source with
// printer values taken from the input's first bytes: plane ratios, row and
// width alignment, run length, padding, white information and smoothing,
// and the printer's format. Every band of every page becomes band
// references; a setup the data source cannot lay out is refused.
#include <raster/ARasterPage.h>
#include <render/ARasterDataSourceImplCUPS.h>
#include <trvutils/AQVException.h>

#include <sys/mman.h>
#include <unistd.h>

#include <array>
#include <cstddef>
#include <cstdint>

namespace {

// Bytes of printer values in front of the stream.
constexpr std::size_t kSetupBytes = 12;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < kSetupBytes)
        return 0;
    const std::uint8_t* v = data;
    static constexpr std::array<double, 6> kRatios{1, 0.5, 0.25, 1.0 / 3, 0, 0.75};
    static constexpr std::array<std::uint32_t, 6> kFormats{0x1, 0x2, 0x8, 0x10, 0x40, 0x100};
    ARasterPageSetup setup;
    setup.resolution = {600, v[0] & 1 ? 300.0 : 600.0};
    setup.rgbScale = {kRatios[v[1] % kRatios.size()], kRatios[(v[1] >> 4) % kRatios.size()]};
    setup.kScale = {kRatios[v[2] % kRatios.size()], kRatios[(v[2] >> 4) % kRatios.size()]};
    setup.deviceFormatCode = kFormats[v[3] % kFormats.size()];
    setup.canSkipWhiteSpace = (v[0] & 2) != 0;
    setup.usesLinearCorrection = (v[0] & 4) != 0;
    setup.slope = v[4] * 1000;
    setup.intercept = v[5] * 10000;
    setup.bandHeight = v[6];
    setup.bandHeightMultiple = v[7] % 9;
    setup.unpaddingMultiplier = v[8] % 17;
    setup.margins = {double(v[9]) * 4, double(v[10]) * 4, double(v[11]) * 4};
    setup.pageRect = {0, 0, 40, 40};
    setup.paperRect = {0, 0, 44, 42};
    setup.overspray = {double(v[10]), double(v[9]), double(v[11]), 0};

    const int fd = memfd_create("raster", 0);
    if (fd < 0)
        return 0;
    const std::size_t streamBytes = size - kSetupBytes;
    if (streamBytes != 0 && write(fd, data + kSetupBytes, streamBytes) != static_cast<ssize_t>(streamBytes)) {
        close(fd);
        return 0;
    }
    lseek(fd, 0, SEEK_SET);
    {
        ARasterPage page;
        page.Init(setup, fd);
        ARasterDataSourceImplCUPS source(&page);
        // A small input can describe a huge page: bound the bands taken.
        int bands = 0;
        try {
            for (int pages = 0; pages < 3 && page.OpenRaster() && source.StartPage(&page); ++pages) {
                while (!source.IsLastBand() && bands < 64) {
                    for (const ARasterBandRef& ref : *source.GetBandRef()) {
                        // Touch the first and last byte of every run.
                        if (!ref.bytes.empty() &&
                            (ref.bytes.data()[0] | ref.bytes.data()[ref.bytes.size() - 1]) == 0x5A)
                            ++bands;
                    }
                    ++bands;
                }
                if (bands >= 64)
                    break;
                source.EndPage(false);
            }
        } catch (const trvutils::AQVException&) {
        }
    }
    close(fd);
    return 0;
}
