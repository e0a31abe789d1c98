// The raster page reads its stream through a guard that follows the
// stream's framing and sizes nothing from a page header it has not checked:
// every layout libcups writes reads back row for row, pages left unread are
// skipped, and a header whose sizes would make a reader reserve gigabytes is
// refused by name, also behind a compressed page.
#include <raster/ARasterPage.h>
#include <raster/WhiteChannel.h>

#include <testsupport/RasterStream.h>
#include <trvutils/AQVException.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

cups_page_header2_t Header(unsigned width, unsigned height, cups_cspace_t space, unsigned bpc, unsigned colors)
{
    cups_page_header2_t h = testsupport::RasterHeader(width, height, space, bpc, bpc * colors);
    h.PageSize[0] = h.PageSize[1] = 340;
    h.cupsNumColors = colors;
    return h;
}

// Row y of page p: runs of repeated pixels between changing ones, so that
// the writer uses both of its codes.
std::vector<unsigned char> Row(const cups_page_header2_t& h, unsigned p, unsigned y)
{
    std::vector<unsigned char> row(h.cupsBytesPerLine);
    for (std::size_t i = 0; i < row.size(); ++i)
        row[i] = static_cast<unsigned char>((i / 7) % 3 == 0 ? p * 40 + y : i * 13 + y * 7 + p);
    return row;
}

class StreamFile {
public:
    StreamFile() : file_(std::tmpfile()) {}
    ~StreamFile() { std::fclose(file_); }
    int Descriptor() const { return fileno(file_); }
    void Rewind() const { lseek(Descriptor(), 0, SEEK_SET); }
    void Append(const void* bytes, std::size_t size) const
    {
        lseek(Descriptor(), 0, SEEK_END);
        ASSERT_EQ(write(Descriptor(), bytes, size), static_cast<ssize_t>(size));
    }
    void Write(cups_mode_t mode, const std::vector<cups_page_header2_t>& pages) const
    {
        lseek(Descriptor(), 0, SEEK_END);
        ASSERT_TRUE(testsupport::WriteRasterStream(
            Descriptor(), mode, pages,
            [](const cups_page_header2_t& h, unsigned p, unsigned y, std::span<unsigned char> row) {
                const std::vector<unsigned char> bytes = Row(h, p, y);
                std::copy(bytes.begin(), bytes.end(), row.begin());
            }));
    }

private:
    std::FILE* file_;
};

ARasterPageSetup StreamSetup()
{
    ARasterPageSetup s;
    s.resolution = {600, 600};
    s.pageRect = {0, 0, 72, 72};
    s.paperRect = s.pageRect;
    return s;
}

std::string Refusal(ARasterPage& page)
{
    try {
        while (page.ReadNextPage()) {
        }
    } catch (const trvutils::AQVBadParameterException& e) {
        return e.what();
    }
    return "no refusal";
}

}  // namespace

TEST(RasterStream, EveryLayoutReadsBackRowForRow)
{
    struct Case {
        const char* name;
        cups_mode_t mode;
    } const cases[] = {
        {"uncompressed", CUPS_RASTER_WRITE},
        {"compressed", CUPS_RASTER_WRITE_COMPRESSED},
        {"PWG", CUPS_RASTER_WRITE_PWG},
        {"the other vendor's", CUPS_RASTER_WRITE_APPLE},
    };
    // The second page is left after its first band: the next header is
    // read behind its remaining rows.
    const std::vector<cups_page_header2_t> pages = {
        Header(7, 5, CUPS_CSPACE_SRGB, 8, 3), Header(301, 300, CUPS_CSPACE_SW, 8, 1),
        Header(64, 130, CUPS_CSPACE_SRGB, 8, 3), Header(5, 3, CUPS_CSPACE_SW, 16, 1)};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StreamFile file;
        file.Write(c.mode,
                   c.mode == CUPS_RASTER_WRITE_APPLE
                       ? std::vector<cups_page_header2_t>(pages.begin(), pages.begin() + 3)
                       : pages);
        file.Rewind();
        ARasterPage page;
        page.Init(StreamSetup(), file.Descriptor());
        ASSERT_TRUE(page.OpenRaster());
        unsigned p = 0;
        while (page.ReadNextPage()) {
            SCOPED_TRACE(p);
            ASSERT_EQ(page.GetWidth(), pages[p].cupsWidth);
            ASSERT_EQ(page.GetHeight(), pages[p].cupsHeight);
            unsigned y = 0;
            ARasterBand band;
            while (page.GetRemainingLines() != 0 && !(p == 1 && y != 0)) {
                page.GetBand(band, 128);
                ASSERT_NE(band.GetHeight(), 0U);
                for (std::uint64_t r = 0; r < band.GetHeight(); ++r, ++y) {
                    const std::vector<unsigned char> expected = Row(pages[p], p, y);
                    ASSERT_EQ(std::vector<unsigned char>(band.GetRow(r), band.GetRow(r) + expected.size()), expected)
                        << "row " << y;
                }
            }
            ++p;
        }
        EXPECT_EQ(p, c.mode == CUPS_RASTER_WRITE_APPLE ? 3U : 4U);
    }
}

TEST(RasterStream, VersionOneStreamReadsBack)
{
    // The first stream version: a short header, rows as they are.
    const cups_page_header2_t h = Header(9, 4, CUPS_CSPACE_RGB, 8, 3);
    StreamFile file;
    const char sync[] = {'t', 'S', 'a', 'R'};  // this machine's byte order
    file.Append(sync, 4);
    file.Append(&h, sizeof(cups_page_header_t));
    for (unsigned y = 0; y < h.cupsHeight; ++y)
        file.Append(Row(h, 0, y).data(), h.cupsBytesPerLine);
    file.Rewind();
    ARasterPage page;
    page.Init(StreamSetup(), file.Descriptor());
    ASSERT_TRUE(page.OpenRaster());
    ASSERT_TRUE(page.ReadNextPage());
    ARasterBand band;
    page.GetBand(band, 128);
    ASSERT_EQ(band.GetHeight(), 4U);
    EXPECT_EQ(std::vector<unsigned char>(band.GetRow(3), band.GetRow(3) + 27), Row(h, 0, 3));
    EXPECT_FALSE(page.ReadNextPage());
}

// libcups's reader would reserve a row buffer of cupsBytesPerLine bytes (here
// about 2.7 GB) as soon as it had read such a header.
TEST(RasterStream, HugeRowsAreRefusedBeforeAnythingIsSized)
{
    cups_page_header2_t huge = Header(16, 4, CUPS_CSPACE_RGB, 8, 3);
    huge.cupsBytesPerLine = 0xA0000000U;
    huge.cupsWidth = 0x35555555U;

    // First page, uncompressed stream in this machine's byte order.
    {
        StreamFile file;
        const char sync[] = {'3', 'S', 'a', 'R'};
        file.Append(sync, 4);
        file.Append(&huge, sizeof huge);
        file.Rewind();
        ARasterPage page;
        page.Init(StreamSetup(), file.Descriptor());
        ASSERT_TRUE(page.OpenRaster());
        const std::string refusal = Refusal(page);
        EXPECT_NE(refusal.find("raster page 1: cupsWidth"), std::string::npos) << refusal;
    }
    // Second page, behind a compressed page whose rows were not read.
    {
        StreamFile file;
        file.Write(CUPS_RASTER_WRITE_COMPRESSED, {Header(40, 200, CUPS_CSPACE_RGB, 8, 3)});
        cups_page_header2_t wide = Header(16, 4, CUPS_CSPACE_RGB, 8, 3);
        wide.cupsBytesPerLine = 0xA0000000U;
        file.Append(&wide, sizeof wide);
        file.Rewind();
        ARasterPage page;
        page.Init(StreamSetup(), file.Descriptor());
        ASSERT_TRUE(page.OpenRaster());
        const std::string refusal = Refusal(page);
        EXPECT_NE(refusal.find("raster page 2: cupsBytesPerLine 2684354560"), std::string::npos) << refusal;
    }
}

TEST(RasterStream, CutOrForeignStreamsEndQuietly)
{
    const char sync[] = {'2', 'S', 'a', 'R'};
    struct Case {
        const char* name;
        std::vector<unsigned char> bytes;
    } const cases[] = {
        {"empty", {}},
        {"half a sync word", {'2', 'S'}},
        {"not a raster", {'%', 'P', 'D', 'F', '-', '1'}},
        {"a sync word alone", std::vector<unsigned char>(sync, sync + 4)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StreamFile file;
        std::vector<unsigned char> bytes = c.bytes;
        if (!bytes.empty())
            file.Append(bytes.data(), bytes.size());
        file.Rewind();
        ARasterPage page;
        page.Init(StreamSetup(), file.Descriptor());
        if (page.OpenRaster()) {
            EXPECT_FALSE(page.ReadNextPage());
        }
    }
}

// A stream that ends inside a page header was cut: the pages before it are
// read, then the cut is raised, not taken for the end of the stream.
TEST(RasterStream, StreamCutInsideAHeaderIsRefused)
{
    const cups_page_header2_t h = Header(9, 4, CUPS_CSPACE_RGB, 8, 3);
    for (cups_mode_t mode : {CUPS_RASTER_WRITE, CUPS_RASTER_WRITE_COMPRESSED}) {
        for (int pagesBefore : {0, 1}) {
            SCOPED_TRACE(std::to_string(mode) + ", cut after " + std::to_string(pagesBefore) + " pages");
            StreamFile whole, before;
            whole.Write(mode, {h, h});
            before.Write(mode, {h});
            const off_t cut = pagesBefore == 0 ? 4 + 100 : lseek(before.Descriptor(), 0, SEEK_END) + 100;
            ASSERT_EQ(ftruncate(whole.Descriptor(), cut), 0);
            whole.Rewind();
            ARasterPage page;
            page.Init(StreamSetup(), whole.Descriptor());
            ASSERT_TRUE(page.OpenRaster());
            const std::string refusal = Refusal(page);
            EXPECT_NE(refusal.find("raster stream ends inside the header of page " + std::to_string(pagesBefore + 1)),
                      std::string::npos)
                << refusal;
            EXPECT_EQ(page.GetPageNumber(), pagesBefore);
        }
    }
}

// A colour space libcups does not know, as a rasterizer could write it, is
// refused by name.
TEST(RasterStream, UnknownColourSpaceIsRefused)
{
    StreamFile file;
    file.Write(CUPS_RASTER_WRITE, {Header(9, 4, CUPS_CSPACE_RGB, 8, 3)});
    const std::uint32_t space = 999;
    ASSERT_EQ(pwrite(file.Descriptor(), &space, sizeof space, 4 + offsetof(cups_page_header2_t, cupsColorSpace)),
              static_cast<ssize_t>(sizeof space));
    file.Rewind();
    ARasterPage page;
    page.Init(StreamSetup(), file.Descriptor());
    ASSERT_TRUE(page.OpenRaster());
    const std::string refusal = Refusal(page);
    EXPECT_NE(refusal.find("raster page 1: cupsColorSpace 999 is not a colour space"), std::string::npos) << refusal;
}

namespace {

// A one-page stream of hand-made codes (compressed) or rows, written in
// this machine's byte order or in the other one.
std::vector<unsigned char> CodedStream(cups_page_header2_t h, const std::vector<unsigned char>& codes, bool otherOrder,
                                       bool compressed = true)
{
    std::vector<unsigned char> bytes(4 + sizeof h + codes.size());
    if (!otherOrder) {
        std::memcpy(bytes.data(), compressed ? "2SaR" : "3SaR", 4);
        std::memcpy(bytes.data() + 4, &h, sizeof h);
    } else {
        std::memcpy(bytes.data(), compressed ? "RaS2" : "RaS3", 4);
        std::memcpy(bytes.data() + 4, &h, sizeof h);
        // The header's 81 numeric fields from AdvanceDistance on.
        unsigned char* field = bytes.data() + 4 + offsetof(cups_page_header2_t, AdvanceDistance);
        for (int k = 0; k < 81; ++k, field += 4) {
            std::swap(field[0], field[3]);
            std::swap(field[1], field[2]);
        }
    }
    std::copy(codes.begin(), codes.end(), bytes.begin() + static_cast<std::ptrdiff_t>(4 + sizeof h));
    return bytes;
}

// The page's rows as libcups decodes them, one row at a time.
std::vector<std::vector<unsigned char>> LibcupsRows(const std::vector<unsigned char>& stream)
{
    StreamFile file;
    file.Append(stream.data(), stream.size());
    file.Rewind();
    cups_raster_t* r = cupsRasterOpen(file.Descriptor(), CUPS_RASTER_READ);
    cups_page_header2_t h;
    std::vector<std::vector<unsigned char>> rows;
    if (r != nullptr && cupsRasterReadHeader2(r, &h) == 1) {
        for (unsigned y = 0; y < h.cupsHeight; ++y) {
            std::vector<unsigned char> row(h.cupsBytesPerLine);
            if (cupsRasterReadPixels(r, row.data(), h.cupsBytesPerLine) != h.cupsBytesPerLine)
                break;
            rows.push_back(row);
        }
    }
    cupsRasterClose(r);
    return rows;
}

// The page's rows as the raster page hands them out, in bands of
// `bandRows`; rows in [skipFrom, skipTo) are skipped (left empty).
std::vector<std::vector<unsigned char>> PageRows(const std::vector<unsigned char>& stream, std::uint64_t bandRows,
                                                 std::uint64_t skipFrom = 0, std::uint64_t skipTo = 0,
                                                 const ARasterPageSetup& setup = StreamSetup())
{
    StreamFile file;
    file.Append(stream.data(), stream.size());
    file.Rewind();
    ARasterPage page;
    page.Init(setup, file.Descriptor());
    std::vector<std::vector<unsigned char>> rows;
    if (!page.OpenRaster() || !page.ReadNextPage())
        return rows;
    ARasterBand band;
    while (page.GetRemainingLines() != 0) {
        const std::uint64_t y = page.GetHeight() - page.GetRemainingLines();
        if (y >= skipFrom && y < skipTo) {
            const std::uint64_t skipped = page.SkipBands(skipTo - y, bandRows);
            if (skipped != 0) {
                rows.resize(rows.size() + skipped);
                continue;
            }
        }
        page.GetBand(band, bandRows);
        if (band.GetHeight() == 0)
            break;
        for (std::uint64_t k = 0; k < band.GetHeight(); ++k)
            rows.emplace_back(band.GetRow(k), band.GetRow(k) + band.GetRowBytes());
    }
    return rows;
}

}  // namespace

// The page decodes compressed rows itself: byte for byte what libcups
// decodes, in either byte order, with fill codes, runs cut at the row's end
// and row repeats across bands.
TEST(RasterStream, CompressedRowsDecodeAsLibcupsDecodesThem)
{
    struct Case {
        const char* name;
        cups_cspace_t space;
        unsigned bpc, colors, width, height;
        std::vector<unsigned char> codes;
    };
    const std::vector<Case> cases = {
        // Row 0 twice: a literal pixel, a run of 2, fill; row 2 three times: a run past the row's end.
        // Two rows: 2 literal pixels, a run of 1, fill; three rows: a run cut at the row's end.
        {"RGB fill is white",
         CUPS_CSPACE_RGB,
         8,
         3,
         4,
         5,
         {1, 0xFF, 1, 2, 3, 4, 5, 6, 0, 9, 8, 7, 128, 2, 20, 4, 5, 6}},
        {"K fill is black", CUPS_CSPACE_K, 8, 1, 6, 3, {0, 0xFE, 1, 2, 3, 128, 1, 0xF9, 1, 2, 3, 4, 5, 6}},
        {"CMYK literal cut at the row's end", CUPS_CSPACE_CMYK, 8, 4, 2, 2, {1, 0x81, 1, 2, 3, 4, 5, 6, 7, 8}},
        {"16-bit grey", CUPS_CSPACE_SW, 16, 1, 3, 4, {3, 0xFF, 0x12, 0x34, 0x56, 0x78, 0, 0x9A, 0xBC}},
        {"16-bit RGB fill", CUPS_CSPACE_SRGB, 16, 3, 3, 2, {0, 0, 1,  2,  3,  4,  5,  6,  128, 0, 0xFF, 6, 5, 4, 3,
                                                            2, 1, 11, 12, 13, 14, 15, 16, 0,   9, 8,    7, 6, 5, 4}},
    };
    for (const Case& c : cases) {
        for (const bool otherOrder : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (otherOrder ? ", other byte order" : ""));
            const std::vector<unsigned char> stream =
                CodedStream(Header(c.width, c.height, c.space, c.bpc, c.colors), c.codes, otherOrder);
            const std::vector<std::vector<unsigned char>> expected = LibcupsRows(stream);
            ASSERT_EQ(expected.size(), c.height);
            EXPECT_EQ(PageRows(stream, 128), expected);
            EXPECT_EQ(PageRows(stream, 1), expected);
        }
    }
    // An RGB page given its W channel: the rows are decoded into the room
    // of their RGBW rows (repeats too) and widened there.
    {
        const Case& c = cases[0];
        ARasterPageSetup setup = StreamSetup();
        setup.addsWhiteChannel = true;
        const std::vector<unsigned char> stream =
            CodedStream(Header(c.width, c.height, c.space, c.bpc, c.colors), c.codes, false);
        std::vector<std::vector<unsigned char>> expected;
        for (const std::vector<unsigned char>& rgb : LibcupsRows(stream)) {
            std::vector<unsigned char> rgbw(rgb.size() / 3 * 4);
            AddWhiteChannel(rgb.data(), rgbw.data(), rgb.size() / 3);
            expected.push_back(rgbw);
        }
        ASSERT_EQ(expected.size(), c.height);
        for (const std::uint64_t bandRows : {1, 2, 128})
            EXPECT_EQ(PageRows(stream, bandRows, 0, 0, setup), expected) << bandRows << " rows a band, W added";
    }
    // Rows as they are, 16-bit samples in either byte order.
    std::vector<unsigned char> rows(4 * 6);
    for (std::size_t i = 0; i < rows.size(); ++i)
        rows[i] = static_cast<unsigned char>(i * 11);
    for (const bool otherOrder : {false, true}) {
        SCOPED_TRACE(otherOrder ? "uncompressed, other byte order" : "uncompressed");
        const std::vector<unsigned char> stream =
            CodedStream(Header(3, 4, CUPS_CSPACE_SW, 16, 1), rows, otherOrder, false);
        const std::vector<std::vector<unsigned char>> expected = LibcupsRows(stream);
        ASSERT_EQ(expected.size(), 4U);
        EXPECT_EQ(PageRows(stream, 3), expected);
    }
}

// A page whose bands go through the clip's window decodes compressed rows
// into the clip's columns only: those are what libcups decodes, the others
// are never written (the page's buffer starts zeroed), whether a literal,
// a run or a fill crosses the clip's edge, in either byte order.
TEST(RasterStream, ClipColumnsOnlyDecodesTheClipsColumns)
{
    // 21 pixels a row; the clip is 8 pixels wide in the middle, from 6.5:
    // columns 7 to 14, widened to whole 16-bit samples.
    ARasterPageSetup setup = StreamSetup();
    setup.resolution = {72, 72};
    setup.pageRect = {0, 0, 8, 8};
    setup.paperRect = setup.pageRect;
    setup.clipColumnsOnly = true;
    for (const unsigned bpc : {8U, 16U}) {
        const std::size_t pixel = 3 * bpc / 8;
        auto bytes = [pixel](unsigned char seed, std::size_t pixels) {
            std::vector<unsigned char> out(pixels * pixel);
            for (std::size_t i = 0; i < out.size(); ++i)
                out[i] = static_cast<unsigned char>(seed + i * 7);
            return out;
        };
        std::vector<unsigned char> codes;
        auto add = [&codes](std::initializer_list<unsigned char> head, const std::vector<unsigned char>& tail) {
            codes.insert(codes.end(), head);
            codes.insert(codes.end(), tail.begin(), tail.end());
        };
        // Twice: a run of 5 pixels, 4 literal pixels over the left edge, a
        // run of 7 over the right edge, fill.
        add({1, 4}, bytes(1, 1));
        add({253}, bytes(40, 4));
        add({6}, bytes(90, 1));
        codes.push_back(128);
        // Three times: one run over the whole row. Once: 21 literal pixels.
        add({2, 20}, bytes(120, 1));
        add({0, 236}, bytes(150, 21));
        const std::size_t first = 7 * pixel / 2 * 2, end = (14 * pixel + 1) / 2 * 2;
        for (const bool otherOrder : {false, true}) {
            SCOPED_TRACE("bits " + std::to_string(bpc) + (otherOrder ? ", other byte order" : ""));
            const std::vector<unsigned char> stream =
                CodedStream(Header(21, 6, CUPS_CSPACE_SRGB, bpc, 3), codes, otherOrder);
            const std::vector<std::vector<unsigned char>> full = LibcupsRows(stream);
            ASSERT_EQ(full.size(), 6U);
            std::vector<std::vector<unsigned char>> expected(6, std::vector<unsigned char>(21 * pixel, 0));
            for (std::size_t y = 0; y < 6; ++y)
                std::copy(full[y].begin() + static_cast<std::ptrdiff_t>(first),
                          full[y].begin() + static_cast<std::ptrdiff_t>(end),
                          expected[y].begin() + static_cast<std::ptrdiff_t>(first));
            EXPECT_EQ(PageRows(stream, 128, 0, 0, setup), expected);
            EXPECT_EQ(PageRows(stream, 1, 0, 0, setup), expected);
        }
    }
}

// Rows skipped are never handed out; the rows after them are those libcups
// decodes, also when a repeated row runs from the skipped rows into them,
// and the next page follows.
TEST(RasterStream, SkippedRowsLeaveTheRestAsLibcupsReadsIt)
{
    const std::vector<cups_page_header2_t> pages = {Header(40, 300, CUPS_CSPACE_SRGB, 8, 3),
                                                    Header(9, 20, CUPS_CSPACE_SW, 8, 1)};
    for (const cups_mode_t mode : {CUPS_RASTER_WRITE, CUPS_RASTER_WRITE_COMPRESSED}) {
        SCOPED_TRACE(mode);
        StreamFile file;
        lseek(file.Descriptor(), 0, SEEK_END);
        // Rows change every 50 rows: the writer repeats each row in one code.
        ASSERT_TRUE(testsupport::WriteRasterStream(
            file.Descriptor(), mode, pages,
            [](const cups_page_header2_t&, unsigned p, unsigned y, std::span<unsigned char> row) {
                for (std::size_t i = 0; i < row.size(); ++i)
                    row[i] = static_cast<unsigned char>(p * 100 + y / 50 + i);
            }));
        file.Rewind();
        ARasterPage page;
        page.Init(StreamSetup(), file.Descriptor());
        ASSERT_TRUE(page.OpenRaster());
        ASSERT_TRUE(page.ReadNextPage());
        // Whole bands of 16 rows only: 70 rows asked, 64 skipped.
        EXPECT_EQ(page.SkipBands(70, 16), 64U);
        ARasterBand band;
        page.GetBand(band, 16);
        ASSERT_EQ(band.GetHeight(), 16U);
        for (std::uint64_t k = 0; k < 16; ++k)
            EXPECT_EQ(band.GetRow(k)[5], static_cast<unsigned char>((64 + k) / 50 + 5)) << "row " << 64 + k;
        // To the page's end, the last band short.
        EXPECT_EQ(page.SkipBands(1000, 16), 300U - 80U);
        EXPECT_EQ(page.GetRemainingLines(), 0U);
        ASSERT_TRUE(page.ReadNextPage());
        EXPECT_EQ(page.SkipBands(8, 16), 0U);
        page.GetBand(band, 16);
        ASSERT_EQ(band.GetHeight(), 16U);
        EXPECT_EQ(band.GetRow(0)[0], 100U);
        EXPECT_FALSE(page.ReadNextPage());
    }
}

// A stop asked for while rows are skipped ends the page's reading.
TEST(RasterStream, StopEndsSkippedRows)
{
    StreamFile file;
    file.Write(CUPS_RASTER_WRITE_COMPRESSED, {Header(50, 2000, CUPS_CSPACE_SRGB, 8, 3)});
    file.Rewind();
    ARasterPageSetup setup = StreamSetup();
    int asked = 0;
    setup.stopRequested = [&asked] { return ++asked > 2; };
    ARasterPage page;
    page.Init(setup, file.Descriptor());
    ASSERT_TRUE(page.OpenRaster());
    ASSERT_TRUE(page.ReadNextPage());
    EXPECT_THROW(page.SkipBands(2000, 1), trvutils::AQVInternalException);
    EXPECT_GT(page.GetRemainingLines(), 0U);
}
