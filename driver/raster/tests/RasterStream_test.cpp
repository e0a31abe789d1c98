// The raster page reads its stream through a guard that follows the
// stream's framing and hands libcups no page header it has not checked:
// every layout libcups writes reads back row for row, pages left unread are
// skipped, and a header whose sizes would make libcups reserve gigabytes is
// refused by name, also behind a compressed page.
#include <raster/ARasterPage.h>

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

} // namespace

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
    const std::vector<cups_page_header2_t> pages = {Header(7, 5, CUPS_CSPACE_SRGB, 8, 3),
                                                    Header(301, 300, CUPS_CSPACE_SW, 8, 1),
                                                    Header(64, 130, CUPS_CSPACE_SRGB, 8, 3),
                                                    Header(5, 3, CUPS_CSPACE_SW, 16, 1)};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StreamFile file;
        file.Write(c.mode, c.mode == CUPS_RASTER_WRITE_APPLE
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

// libcups would reserve a row buffer of cupsBytesPerLine bytes (here about
// 2.7 GB) as soon as it had read such a header.
TEST(RasterStream, HugeRowsAreRefusedBeforeLibcupsReadsTheHeader)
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
