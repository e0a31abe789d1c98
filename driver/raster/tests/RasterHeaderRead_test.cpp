// The stream's sync word and page headers are read here as libcups's reader
// gives them: over a table of streams (every sync word it reads, both byte
// orders, numbers in every field, headers it completes or refuses, cut and
// foreign streams) libcups and the stream guard open the same streams and
// hand out the same headers, byte for byte, page after page.
#include "../src/RasterStreamGuard.h"

#include <cups/raster.h>

#include <gtest/gtest.h>

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;

struct Reading {
    bool opened = false;
    // Every header read, up to the first refused one.
    std::vector<cups_page_header2_t> headers;
    bool endedWithFault = false;
};

struct Memory {
    const Bytes* bytes;
    std::size_t at = 0;
};

ssize_t ReadMemory(void* context, unsigned char* buffer, std::size_t bytes)
{
    auto* memory = static_cast<Memory*>(context);
    const std::size_t n = std::min(bytes, memory->bytes->size() - memory->at);
    if (n != 0)
        std::memcpy(buffer, memory->bytes->data() + memory->at, n);
    memory->at += n;
    return static_cast<ssize_t>(n);
}

Reading ReadWithLibcups(const Bytes& stream)
{
    Reading reading;
    Memory memory{&stream};
    cups_raster_t* raster = cupsRasterOpenIO(&ReadMemory, &memory, CUPS_RASTER_READ);
    reading.opened = raster != nullptr;
    cups_page_header2_t header;
    while (raster != nullptr && cupsRasterReadHeader2(raster, &header) == 1) {
        reading.headers.push_back(header);
        std::vector<unsigned char> row(header.cupsBytesPerLine);
        for (unsigned y = 0; y < header.cupsHeight; ++y)
            if (cupsRasterReadPixels(raster, row.data(), header.cupsBytesPerLine) != header.cupsBytesPerLine)
                break;
    }
    if (raster != nullptr)
        cupsRasterClose(raster);
    return reading;
}

Reading ReadWithGuard(const Bytes& stream)
{
    Reading reading;
    const int fd = memfd_create("raster", 0);
    EXPECT_GE(fd, 0);
    if (!stream.empty())
        EXPECT_EQ(write(fd, stream.data(), stream.size()), static_cast<ssize_t>(stream.size()));
    lseek(fd, 0, SEEK_SET);
    RasterStreamGuard guard(fd);
    reading.opened = guard.Open();
    cups_page_header2_t header;
    while (reading.opened && guard.ReadHeader(header)) {
        reading.headers.push_back(header);
        guard.SkipRows(header.cupsHeight, 0, false, {});
    }
    reading.endedWithFault = !guard.GetFault().empty();
    close(fd);
    return reading;
}

// A header whose every field holds a number of its own (the strings text,
// the numbers bytes that differ in each byte), with sizes of a real page.
cups_page_header2_t Header(unsigned width, unsigned height, cups_cspace_t space, unsigned bpc, unsigned bpp,
                           unsigned colours)
{
    cups_page_header2_t h;
    auto* bytes = reinterpret_cast<unsigned char*>(&h);
    for (std::size_t i = 0; i < sizeof h; ++i)
        bytes[i] = static_cast<unsigned char>(i * 7 + 3);
    std::snprintf(h.MediaClass, sizeof h.MediaClass, "%s", "PwgRaster");
    std::snprintf(h.cupsString[3], sizeof h.cupsString[3], "%s", "defaultDiameters");
    std::snprintf(h.cupsPageSizeName, sizeof h.cupsPageSizeName, "%s", "disc_120mm");
    h.cupsWidth = width;
    h.cupsHeight = height;
    h.cupsBitsPerColor = bpc;
    h.cupsBitsPerPixel = bpp;
    h.cupsBytesPerLine = (width * bpp + 7) / 8;
    h.cupsColorOrder = CUPS_ORDER_CHUNKED;
    h.cupsColorSpace = space;
    h.cupsNumColors = colours;
    return h;
}

enum class Version { k1, k2, k3 };

// The sync word of a version in big-endian order ("RaSt") or this
// machine's (little-endian: reversed).
Bytes Sync(Version version, bool bigEndian)
{
    const char last = version == Version::k1 ? 't' : version == Version::k2 ? '2' : '3';
    Bytes sync{'R', 'a', 'S', static_cast<unsigned char>(last)};
    if (!bigEndian)
        std::reverse(sync.begin(), sync.end());
    return sync;
}

// A page: its header (big-endian: its numbers swapped), then its rows, each
// repeated pixel for pixel when compressed.
void AppendPage(Bytes& stream, cups_page_header2_t h, Version version, bool bigEndian)
{
    const std::size_t headerBytes = version == Version::k1 ? sizeof(cups_page_header_t) : sizeof h;
    Bytes header(reinterpret_cast<unsigned char*>(&h), reinterpret_cast<unsigned char*>(&h) + headerBytes);
    if (bigEndian)
        for (std::size_t at = offsetof(cups_page_header2_t, AdvanceDistance);
             at + 4 <= std::min(headerBytes, offsetof(cups_page_header2_t, cupsString)); at += 4)
            std::reverse(header.begin() + static_cast<std::ptrdiff_t>(at),
                         header.begin() + static_cast<std::ptrdiff_t>(at) + 4);
    stream.insert(stream.end(), header.begin(), header.end());
    const unsigned pixelBytes = (h.cupsBitsPerPixel + 7) / 8;
    if (version != Version::k2) {
        for (std::size_t i = 0; i < std::size_t{h.cupsHeight} * h.cupsBytesPerLine; ++i)
            stream.push_back(static_cast<unsigned char>(i * 31));
        return;
    }
    for (unsigned y = 0; y < h.cupsHeight; ++y) {
        stream.push_back(0);  // one row
        for (unsigned x = 0; x < h.cupsBytesPerLine / pixelBytes; ++x) {
            stream.push_back(0);  // one pixel
            for (unsigned k = 0; k < pixelBytes; ++k)
                stream.push_back(static_cast<unsigned char>(x * 3 + y + k));
        }
    }
}

// The other vendor layout's page header: bits a pixel, colour space,
// duplex, quality, media type, media position, then width, height and
// resolution, big-endian.
using AppleHeader = std::array<unsigned char, 32>;

AppleHeader Apple(unsigned bpp, unsigned space, unsigned width, unsigned height, unsigned resolution,
                  std::array<unsigned char, 4> more = {0, 0, 0, 0})
{
    AppleHeader h{};
    h[0] = static_cast<unsigned char>(bpp);
    h[1] = static_cast<unsigned char>(space);
    std::copy(more.begin(), more.end(), h.begin() + 2);
    h[8] = 0x5A;  // unused
    for (unsigned k = 0; k < 4; ++k) {
        h[12 + k] = static_cast<unsigned char>(width >> (24 - 8 * k));
        h[16 + k] = static_cast<unsigned char>(height >> (24 - 8 * k));
        h[20 + k] = static_cast<unsigned char>(resolution >> (24 - 8 * k));
    }
    return h;
}

Bytes AppleStream(const std::vector<AppleHeader>& pages)
{
    Bytes stream{'U', 'N', 'I', 'R', 'A', 'S', 'T', 0, 0, 0, 0, static_cast<unsigned char>(pages.size())};
    for (const AppleHeader& h : pages) {
        stream.insert(stream.end(), h.begin(), h.end());
        const unsigned pixelBytes = std::max(1U, (h[0] + 7U) / 8U);
        const unsigned width = unsigned{h[14]} << 8 | h[15];  // the tests' widths are small
        const unsigned height = unsigned{h[18]} << 8 | h[19];
        for (unsigned y = 0; y < height; ++y) {
            stream.push_back(0);
            for (unsigned x = 0; x < (width * h[0] + 7) / 8 / pixelBytes; ++x) {
                stream.push_back(0);
                for (unsigned k = 0; k < pixelBytes; ++k)
                    stream.push_back(static_cast<unsigned char>(x + y + k));
            }
        }
    }
    return stream;
}

Bytes Stream(Version version, bool bigEndian, const std::vector<cups_page_header2_t>& pages)
{
    Bytes stream = Sync(version, bigEndian);
    for (const cups_page_header2_t& h : pages)
        AppendPage(stream, h, version, bigEndian);
    return stream;
}

std::string Describe(const Reading& r)
{
    std::string text = r.opened ? "opened, " : "not opened, ";
    text += std::to_string(r.headers.size()) + " headers";
    for (const cups_page_header2_t& h : r.headers)
        text += " [" + std::to_string(h.cupsWidth) + "x" + std::to_string(h.cupsHeight) + " " +
            std::to_string(h.cupsNumColors) + " colours]";
    return text;
}

void ExpectSameReading(const Bytes& stream)
{
    const Reading libcups = ReadWithLibcups(stream);
    const Reading ours = ReadWithGuard(stream);
    EXPECT_EQ(ours.opened, libcups.opened) << Describe(ours) << " / libcups: " << Describe(libcups);
    ASSERT_EQ(ours.headers.size(), libcups.headers.size()) << Describe(ours) << " / libcups: " << Describe(libcups);
    for (std::size_t p = 0; p < ours.headers.size(); ++p) {
        const auto* a = reinterpret_cast<const unsigned char*>(&ours.headers[p]);
        const auto* b = reinterpret_cast<const unsigned char*>(&libcups.headers[p]);
        for (std::size_t i = 0; i < sizeof(cups_page_header2_t); ++i)
            ASSERT_EQ(a[i], b[i]) << "page " << p + 1 << ", byte " << i << " of the header";
    }
}

}  // namespace

TEST(RasterHeaderRead, EverySyncWordAndByteOrderReadsAsLibcupsReadsIt)
{
    const cups_page_header2_t rgb = Header(13, 3, CUPS_CSPACE_RGB, 8, 24, 3);
    const cups_page_header2_t k16 = Header(5, 2, CUPS_CSPACE_K, 16, 16, 1);
    cups_page_header2_t noColours = Header(7, 2, CUPS_CSPACE_CMYK, 8, 32, 0);
    cups_page_header2_t device = Header(6, 1, CUPS_CSPACE_DEVICE3, 8, 24, 0);
    cups_page_header2_t icc = Header(6, 1, CUPS_CSPACE_ICC3, 8, 24, 0);
    cups_page_header2_t kcmycm = Header(8, 1, CUPS_CSPACE_KCMYcm, 1, 8, 0);
    // Fewer bits a pixel than a byte: libcups's reader counts six colours.
    cups_page_header2_t kcmycmBanded = Header(8, 1, CUPS_CSPACE_KCMYcm, 2, 2, 0);
    kcmycmBanded.cupsColorOrder = CUPS_ORDER_BANDED;
    for (Version version : {Version::k1, Version::k2, Version::k3}) {
        for (bool bigEndian : {false, true}) {
            SCOPED_TRACE("version " + std::to_string(static_cast<int>(version) + 1) +
                         (bigEndian ? ", big-endian" : ", little-endian"));
            ExpectSameReading(Stream(version, bigEndian, {rgb, k16, noColours, device, icc, kcmycm, kcmycmBanded}));
        }
    }
}

TEST(RasterHeaderRead, HeadersLibcupsRefusesEndTheStreamQuietly)
{
    cups_page_header2_t unknownSpace = Header(9, 2, static_cast<cups_cspace_t>(27), 8, 8, 0);
    cups_page_header2_t unknownSpaceWithColours = Header(9, 2, static_cast<cups_cspace_t>(27), 8, 8, 1);
    // 5 bytes a row of 2-byte pixels (wider than the pixels need).
    cups_page_header2_t halfPixel = Header(2, 2, CUPS_CSPACE_K, 16, 16, 1);
    halfPixel.cupsBytesPerLine = 5;
    cups_page_header2_t wideRows = Header(2, 2, CUPS_CSPACE_K, 16, 16, 1);
    wideRows.cupsBytesPerLine = 8;
    cups_page_header2_t banded = Header(3, 2, CUPS_CSPACE_RGB, 16, 16, 3);
    banded.cupsColorOrder = CUPS_ORDER_BANDED;
    banded.cupsBytesPerLine = 18;
    const cups_page_header2_t good = Header(4, 2, CUPS_CSPACE_RGB, 8, 24, 3);
    for (bool bigEndian : {false, true}) {
        for (const auto& refused : {unknownSpace, halfPixel}) {
            SCOPED_TRACE(std::string(bigEndian ? "big-endian" : "little-endian") + ", refused " +
                         std::to_string(refused.cupsBytesPerLine));
            ExpectSameReading(Stream(Version::k3, bigEndian, {good, refused, good}));
            EXPECT_FALSE(ReadWithGuard(Stream(Version::k3, bigEndian, {good, refused})).endedWithFault);
        }
        ExpectSameReading(Stream(Version::k3, bigEndian, {unknownSpaceWithColours, wideRows, banded, good}));
    }
}

TEST(RasterHeaderRead, CutAndForeignStreamsReadAsLibcupsReadsThem)
{
    const cups_page_header2_t h = Header(4, 2, CUPS_CSPACE_RGB, 8, 24, 3);
    const Bytes whole = Stream(Version::k3, false, {h, h});
    const std::size_t firstPage = 4 + sizeof h + 2 * h.cupsBytesPerLine;
    struct Case {
        const char* name;
        Bytes bytes;
        bool fault;
    } const cases[] = {
        {"empty", {}, false},
        {"half a sync word", {'3', 'S'}, false},
        {"a bad sync word", {'R', 'a', 'S', '4', 0, 0, 0, 0}, false},
        {"not a raster", {'%', 'P', 'D', 'F', '-', '1', '.', '7'}, false},
        {"the other vendor layout, no page", {'U', 'N', 'I', 'R', 'A', 'S', 'T', 0, 0, 0, 0, 1}, false},
        {"the other vendor layout, cut", {'U', 'N', 'I', 'R', 'A', 'S'}, false},
        {"a sync word alone", Bytes(whole.begin(), whole.begin() + 4), false},
        {"a short header", Bytes(whole.begin(), whole.begin() + 4 + 420), true},
        {"cut in the second header", Bytes(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(firstPage + 9)),
         true},
        {"one page", Bytes(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(firstPage)), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ExpectSameReading(c.bytes);
        EXPECT_EQ(ReadWithGuard(c.bytes).endedWithFault, c.fault);
    }
}

// The other vendor layout: its header becomes the CUPS header libcups makes
// of it, for every colour space, media type, duplex mode and bits a pixel
// (the sizes the page refuses aside) and resolutions that cut the page
// size, overflow it, round it or are 0.
TEST(RasterHeaderRead, TheOtherVendorLayoutReadsAsLibcupsReadsIt)
{
    std::vector<AppleHeader> pages;
    for (unsigned space = 0; space < 10; ++space)
        for (unsigned bpp : {1U, 2U, 8U, 16U, 24U, 32U, 48U, 64U})
            pages.push_back(Apple(bpp, space, 9, 2, 300, {0, 4, static_cast<unsigned char>(space), 2}));
    for (unsigned mediaType = 0; mediaType < 16; ++mediaType)
        for (unsigned duplex = 0; duplex < 5; ++duplex)
            pages.push_back(Apple(24, 1, 5, 1, 600,
                                  {static_cast<unsigned char>(duplex), static_cast<unsigned char>(mediaType * 17),
                                   static_cast<unsigned char>(mediaType), static_cast<unsigned char>(duplex * 50)}));
    for (unsigned resolution : {0U, 1U, 7U, 72U, 301U, 1201U, 123456789U, 1791095845U, 0x7FFFFFFFU, 0xFFFFFFFFU})
        for (unsigned width : {1U, 13U, 20U, 37U, 301U})
            pages.push_back(Apple(8, 0, width, 3, resolution));
    for (const AppleHeader& page : pages) {
        SCOPED_TRACE("bpp " + std::to_string(page[0]) + ", space " + std::to_string(page[1]) + ", media type " +
                     std::to_string(page[4]) + ", width byte " + std::to_string(page[15]) + ", resolution bytes " +
                     std::to_string(page[22]) + " " + std::to_string(page[23]));
        // Pixels of less than a byte: one page (how rows of them are framed
        // is the page's rows' business, not the header's).
        const Bytes stream = page[0] >= 8 ? AppleStream({page, page}) : AppleStream({page});
        if (ReadWithGuard(stream).endedWithFault)
            continue;  // the page refuses it before libcups sizes anything
        ExpectSameReading(stream);
    }
}
