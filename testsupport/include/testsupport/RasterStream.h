// Raster streams for tests and benchmarks, written with libcups's own
// writer: page headers of chunked pages, and pages whose rows a function
// fills, into a descriptor or a temporary file.
#ifndef TESTSUPPORT_RASTERSTREAM_H
#define TESTSUPPORT_RASTERSTREAM_H

#include <cups/raster.h>

#include <cstdio>
#include <functional>
#include <span>
#include <vector>

namespace testsupport {

// The header of a chunked page of `width` x `height` pixels of
// `bitsPerPixel` bits (`bitsPerColor` a colour) at `hdpi` x `vdpi`, its
// rows rounded up to whole bytes; every other field zero.
cups_page_header2_t RasterHeader(unsigned width, unsigned height, cups_cspace_t space, unsigned bitsPerColor,
                                 unsigned bitsPerPixel, unsigned hdpi = 600, unsigned vdpi = 600);

// Fills `row` (cupsBytesPerLine bytes) of row `y` of page `page` (from 0).
using RasterRowFill =
    std::function<void(cups_page_header2_t const& header, unsigned page, unsigned y, std::span<unsigned char> row)>;

// Writes the pages to `fd` from its current offset in `mode`
// (CUPS_RASTER_WRITE, CUPS_RASTER_WRITE_COMPRESSED...). `rowsWritten`, when
// not negative, cuts every page after that many rows. False when the writer
// refuses a header (the page's rows are written all the same).
bool WriteRasterStream(int fd, cups_mode_t mode, std::vector<cups_page_header2_t> const& pages,
                       RasterRowFill const& fill, long rowsWritten = -1);

// A raster stream (CUPS_RASTER_WRITE) in a temporary file, removed at the
// end; its descriptor stands at the stream's start. Raises
// std::runtime_error when no temporary file can be made.
class RasterFile {
public:
    RasterFile(std::vector<cups_page_header2_t> const& pages, RasterRowFill const& fill, long rowsWritten = -1);
    ~RasterFile();
    RasterFile(RasterFile const&) = delete;
    RasterFile& operator=(RasterFile const&) = delete;

    int Descriptor() const;

private:
    std::FILE* file_ = nullptr;
};

}  // namespace testsupport

#endif
