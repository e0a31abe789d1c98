// Reads a printer command stream: the job-language lines after each
// universal exit, the escape sequences (each parameterised command of a
// combined sequence on its own) with the data bytes they carry, and the
// raster rows, each plane decoded against its seed row with the method the
// stream gives it ("ESC*g#W" per plane, "ESC*b#M" for all planes).
//
// Pages begin at "ESC*r#A" (or at a row outside a page) and end at
// "ESC*rC", "ESC*rB", a form feed or the end of the stream. Seed rows go
// back to blank (0, and white 0xFF for method 10) at a page's start and
// end, after a skip and at a printer reset.
//
// Bounds, by what a disc printer's page holds: rows of at most 64 KiB per
// plane (a 120 mm disc at 2400 dpi in RGB takes 34 KB), 16 planes, pages of
// at most 2^16 rows, job-language lines of at most 64 KiB, numbers up to
// 10^12. A few bytes can stand for a long row (an unchanged row, a long
// run), so the decoded rows together may hold at most PCLWorkLimit bytes:
// 8192 per byte of the stream (an unchanged row of a 1200 dpi disc takes
// some 4400), and at least 128 MiB (a page of a disc at 1200 dpi in RGB
// holds 93 MB).
#ifndef TRV_PCL_PCLSTREAM_H
#define TRV_PCL_PCLSTREAM_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class IPCLStreamVisitor {
public:
    virtual ~IPCLStreamVisitor() = default;
    // One command: an escape sequence ("ESC*b12W"), a job-language line, a
    // form feed ("FF") or a run of other bytes ("text"), with the number of
    // data bytes it carries.
    virtual void Command(std::size_t offset, std::string const& text, std::size_t dataBytes) {}
    // The decoded row of one plane (pages and rows count from 1 and 0).
    virtual void PlaneRow(std::size_t page, std::size_t row, std::size_t plane, int method,
                          std::vector<std::uint8_t> const& bytes)
    {
    }
    // A row whose planes have all been given.
    virtual void RowEnd(std::size_t page, std::size_t row) {}
    virtual void PageEnd(std::size_t page, std::size_t rows) {}
};

constexpr std::size_t kPCLMaxRowBytes = std::size_t{1} << 16;
constexpr std::size_t kPCLMaxPlanes = 16;
constexpr std::size_t kPCLMaxPageRows = std::size_t{1} << 16;

std::uint64_t PCLWorkLimit(std::size_t streamLength);

// False with a one-line reason that ends with the offset when the stream
// is malformed; what came before it has been visited. workLimit 0:
// PCLWorkLimit of the stream.
bool ReadPCLStream(std::uint8_t const* data, std::size_t length, IPCLStreamVisitor& visitor, std::string& error,
                   std::uint64_t workLimit = 0);

#endif
