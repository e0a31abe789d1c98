/*
 * Produces CUPS raster streams for tests, including ones with refused headers or missing rows.
 * RasterHeader fills a page header, WriteRasterStream writes pages with rows from a callback, and
 * RasterFile keeps such a stream in a temporary file ready to be read.
 */
#include "testsupport/RasterStream.h"

#include <unistd.h>

#include <stdexcept>

namespace testsupport {

cups_page_header2_t RasterHeader(unsigned width, unsigned height, cups_cspace_t space, unsigned bitsPerColor,
                                 unsigned bitsPerPixel, unsigned hdpi, unsigned vdpi)
{
    cups_page_header2_t h{};
    h.HWResolution[0] = hdpi;
    h.HWResolution[1] = vdpi;
    h.cupsWidth = width;
    h.cupsHeight = height;
    h.cupsColorSpace = space;
    h.cupsColorOrder = CUPS_ORDER_CHUNKED;
    h.cupsBitsPerColor = bitsPerColor;
    h.cupsBitsPerPixel = bitsPerPixel;
    // Rounds up to whole bytes: 10 pixels of 1 bit need 2.
    h.cupsBytesPerLine = (width * bitsPerPixel + 7) / 8;
    return h;
}

bool WriteRasterStream(int fd, cups_mode_t mode, std::vector<cups_page_header2_t> const& pages,
                       RasterRowFill const& fill, long rowsWritten)
{
    cups_raster_t* r = cupsRasterOpen(fd, mode);
    if (r == nullptr)
        return false;
    bool accepted = true;
    unsigned p = 0;
    for (cups_page_header2_t h : pages) {
        // The writer checks the header as the reader does; the rows follow
        // all the same.
        if (cupsRasterWriteHeader2(r, &h) != 1)
            accepted = false;
        std::vector<unsigned char> row(h.cupsBytesPerLine);
        // A negative rowsWritten means the full height; a smaller count than the height leaves the
        // page short, and a larger one is cut to it.
        const long rows = rowsWritten >= 0 ? rowsWritten : static_cast<long>(h.cupsHeight);
        for (long y = 0; y < rows && y < static_cast<long>(h.cupsHeight); ++y) {
            fill(h, p, static_cast<unsigned>(y), row);
            cupsRasterWritePixels(r, row.data(), static_cast<unsigned>(row.size()));
        }
        ++p;
    }
    cupsRasterClose(r);
    return accepted;
}

RasterFile::RasterFile(std::vector<cups_page_header2_t> const& pages, RasterRowFill const& fill, long rowsWritten)
    : file_(std::tmpfile())
{
    if (file_ == nullptr)
        throw std::runtime_error("no temporary file");
    // The result is ignored, so a stream with a refused header can still be read back.
    WriteRasterStream(fileno(file_), CUPS_RASTER_WRITE, pages, fill, rowsWritten);
    std::fflush(file_);
    // Writing moved the offset that the descriptor's reader shares, so it must return to the
    // start.
    lseek(fileno(file_), 0, SEEK_SET);
}

RasterFile::~RasterFile()
{
    std::fclose(file_);
}

int RasterFile::Descriptor() const
{
    return fileno(file_);
}

}  // namespace testsupport
