// trv-pcl's reader: rows encoded by the driver's encoders come back with
// their lengths and checksums, the listing names every command, malformed
// streams give one error with its offset, and the pictures hold the rows.
#include "PCLListing.h"
#include "PCLPictures.h"
#include "PCLStream.h"

#include "raster/AMode9Compression.h"
#include "raster/Mode10Encoder.h"
#include "raster/RowDecoders.h"

#include <gtest/gtest.h>

#include <testsupport/TempFolder.h>

#include <png.h>

#include <cstdio>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

// The listing of a stream, or its error after the lines before it.
bool List(std::string const& stream, std::string& out, std::string& error)
{
    std::ostringstream text;
    PCLListing listing(text);
    bool const ok = ReadPCLStream(reinterpret_cast<std::uint8_t const*>(stream.data()), stream.size(), listing, error);
    out = text.str();
    return ok;
}

// The row lines of a stream's listing.
std::string RowLines(Bytes const& stream, std::string& error)
{
    std::string all;
    if (!List(std::string(stream.begin(), stream.end()), all, error))
        return "";
    std::istringstream lines(all);
    std::string line, rows;
    for (std::string line; std::getline(lines, line);)
        if (line.find(" row ") != std::string::npos)
            rows += line.substr(line.find_first_not_of(' ')) + "\n";
    return rows;
}

// A literal's bytes, NULs included.
template <std::size_t N>
std::string S(char const (&literal)[N])
{
    return std::string(literal, N - 1);
}

void Append(Bytes& stream, const std::string& text)
{
    stream.insert(stream.end(), text.begin(), text.end());
}

std::string Fnv(const Bytes& b)
{
    std::uint32_t h = 2166136261u;
    for (std::uint8_t x : b)
        h = (h ^ x) * 16777619u;
    char text[16];
    std::snprintf(text, sizeof text, "%08x", h);
    return text;
}

TEST(PCLStream, DecodesRowsAgainstTheirSeeds)
{
    // Two planes per row: a black plane with method 9 and a colour plane
    // with method 10, each row against the previous row of its plane.
    std::mt19937 rng(3);
    const std::size_t blackBytes = 40;
    const std::size_t colourBytes = 3 * 60;
    Bytes blackSeed(blackBytes, 0);
    Bytes colourSeed(colourBytes, 0xFF);
    Bytes stream;
    Append(stream,
           "\x1b%-12345X@PJL JOB\r\n\x1b"
           "E\x1b*r1A");
    std::string expected;
    AMode9Compression mode9;
    // The reader learns a plane's length from its rows: the first row
    // reaches the last byte of both planes.
    Bytes colourBack;
    for (int r = 0; r < 6; ++r) {
        Bytes black = blackSeed;
        Bytes colour = colourSeed;
        if (r == 0) {
            black.back() = 0xAB;
            colour.back() = 0x30;
        }
        for (int k = 0; k < 5; ++k) {
            black[rng() % blackBytes] = static_cast<std::uint8_t>(rng());
            colour[rng() % colourBytes] = static_cast<std::uint8_t>(rng());
        }
        Bytes out9(AMode9Compression::MaxCompressedSize(blackBytes));
        std::uint32_t n9 = 0;
        mode9.Compress(black.data(), blackBytes, n9, blackSeed.data(), blackSeed.size(), out9.data(), out9.size());
        Bytes out10(Mode10MaxCompressedSize(colourBytes));
        const std::size_t n10 = EncodeMode10Row(colour.data(), colourSeed.data(), colourSeed.size(), out10.data(),
                                                out10.size(), colourBytes);
        Append(stream, "\x1b*b9m" + std::to_string(n9) + "V");
        stream.insert(stream.end(), out9.begin(), out9.begin() + n9);
        Append(stream, "\x1b*b10m" + std::to_string(n10) + "W");
        stream.insert(stream.end(), out10.begin(), out10.begin() + n10);
        // Method 10 drops the lowest bit of each pixel's third byte, so the
        // colour rows to expect are the decoder's.
        std::string why;
        ASSERT_TRUE(DecodeMode10Row(out10.data(), n10, colourBack, colourBytes, why)) << why;
        blackSeed = black;
        colourSeed = colour;
        expected += "page 1 row " + std::to_string(r) + ": plane 0 m9 len 40 fnv1a " + Fnv(black) +
            ", plane 1 m10 len 180 fnv1a " + Fnv(colourBack) + "\n";
    }
    // After a skip both seeds are blank again: an unchanged row is white.
    Append(stream,
           "\x1b*b3Y\x1b*b9m0V\x1b*b10m0W\x1b*rC\x1b"
           "E");
    expected += "page 1 row 9: plane 0 m9 len 40 fnv1a " + Fnv(Bytes(40, 0)) + ", plane 1 m10 len 180 fnv1a " +
        Fnv(Bytes(180, 0xFF)) + "\n";

    std::string error;
    EXPECT_EQ(RowLines(stream, error), expected);
    EXPECT_EQ(error, "");
}

TEST(PCLStream, MalformedStreamsGiveTheLinesBeforeAndOneErrorWithTheOffset)
{
    struct Case {
        const char* name;
        std::string stream;
        const char* reason;
    } cases[] = {
        {"data cut short", S("\x1b*b9m5W\x01\x02"), "cut short"},
        {"bad method-9 row", S("\x1b*b9m1W\x07"), "row 0 plane 0"},
        {"unknown method", S("\x1b*b3m1W\x07"), "unsupported compression method 3"},
        {"escape at the end", S("\x1b"), "end of the stream"},
        {"bad terminator", S("\x1b*b9\x01"), "terminator"},
        {"negative length", S("\x1b*b-4W"), "negative"},
        {"huge number", S("\x1b*b99999999999999999999W"), "too large"},
        {"configuration cut short", S("\x1b*g7W\x03\x02\x02X\x02X\x09"),
         "raster configuration of 2 planes in 7 bytes at offset 12"},
        {"17 planes in a row",
         "\x1b*b" +
             [] {
                 std::string planes;
                 for (int i = 0; i < 17; ++i)
                     planes += "0v";
                 return planes;
             }() +
             "0W",
         "more than 16 planes"},
        {"a page too tall", S("\x1b*r1A\x1b*b65536Y\x1b*b0W"), "page taller than 65536 rows"},
        {"a row wider than 64 KiB",
         S("\x1b*b2m1026W") +
             [] {
                 std::string runs;
                 for (int i = 0; i < 513; ++i)
                     runs += S("\x81\x00");
                 return runs;
             }(),
         "row 0 plane 0: "},
        {"negative skip", S("\x1b*b-1Y"), "negative skip at offset 6"},
        {"job-language line without end", "\x1b%-12345X" + std::string(70000, '@'), "longer than 65536 bytes"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string out;
        std::string error;
        EXPECT_FALSE(List(c.stream, out, error));
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
        EXPECT_NE(error.find(" at offset "), std::string::npos) << error;
        EXPECT_EQ(error.find('\n'), std::string::npos);
    }
    // Short rows repeated many times, and pictures of many skipped rows.
    std::string out;
    std::string error;
    Bytes unchanged;
    Append(unchanged, S("\x1b*b0m8W12345678\x1b*b9m"));
    for (int i = 0; i < 10; ++i)
        Append(unchanged, "0w");
    std::ostringstream text;
    PCLListing listing(text);
    EXPECT_FALSE(ReadPCLStream(unchanged.data(), unchanged.size(), listing, error, 80));
    EXPECT_EQ(error, "rows of more than 80 bytes in a stream of 40 bytes at offset 40");
    EXPECT_TRUE(ReadPCLStream(unchanged.data(), unchanged.size(), listing, error, 88));

    // A skip of 65000 rows, then one row of 64 KiB in method-2 runs.
    Bytes tall;
    Append(tall, S("\x1b*b65000Y\x1b*b2m1024W"));
    for (int i = 0; i < 512; ++i)
        Append(tall, S("\x81\x00"));
    testsupport::TempFolder folder;
    EXPECT_FALSE(WritePCLPictures(tall.data(), tall.size(), folder / "tall", error));
    EXPECT_EQ(error,
              "pictures of " + std::to_string(65001ULL << 16) + " bytes for a stream of " +
                  std::to_string(tall.size()) + " bytes: more than 134217728");

    // The commands before the fault are listed.
    EXPECT_FALSE(List(S("\x1b"
                        "E\x1b*b9m5W\x01"),
                      out, error));
    EXPECT_EQ(out, "       0  ESC E\n       2  ESC*b9m\n");
    EXPECT_EQ(error, "data of 5 bytes cut short at offset 9");
}

// Each command on its line with its offset and data bytes; job-language
// lines after a universal exit; other bytes as text.
TEST(PCLStream, ListsEveryCommand)
{
    struct Case {
        const char* name;
        std::string stream;
        const char* listing;
    } const cases[] = {
        {"flow file", S("\x1b%-12345X@PJL\r\n@PJL SET FLOWPROFILE=VORN\r\n\x1b%-12345X"),
         "       0  ESC%-12345X\n       9  @PJL\n      15  @PJL SET FLOWPROFILE=VORN\n      42  ESC%-12345X\n"},
        {"job language, then PCL",
         S("\x1b%-12345X@PJL ENTER LANGUAGE=PCL3GUI\r\n\x1b"
           "E\x1b&l1H\x1b*o3W\x0b\x01\x00\x0c"),
         "       0  ESC%-12345X\n       9  @PJL ENTER LANGUAGE=PCL3GUI\n      38  ESC E\n      40  ESC&l1H\n"
         "      45  ESC*o3W  [3 bytes]\n      53  FF\n"},
        {"a combined row and a skip", S("\x1b*r1A\x1b*b9m0v10m0w\x1b*b2Y\x1b*rC"),
         "       0  ESC*r1A\n       5  ESC*b9m\n      10  ESC*b0v\n      12  ESC*b10m\n      15  ESC*b0w\n"
         "          page 1 row 0: plane 0 m9 len 0 fnv1a 811c9dc5, plane 1 m10 len 0 fnv1a 811c9dc5\n"
         "      17  ESC*b2Y\n      22  ESC*rC\n          page 1 ends after 3 rows\n"},
        {"a cancelled page: the zero fill after a combined row, then its end",
         S("\x1b*r1A\x1b*b0v2w\x01\x02") + std::string(4, '\0') + S("\x1b*rC\x0c"),
         "       0  ESC*r1A\n       5  ESC*b0v\n      10  ESC*b2w  [2 bytes]\n"
         "          page 1 row 0: plane 0 m0 len 0 fnv1a 811c9dc5, plane 1 m0 len 2 fnv1a ed74208a\n"
         "      14  text  [4 bytes]\n      18  ESC*rC\n          page 1 ends after 1 rows\n      22  FF\n"},
        {"stray bytes and control characters", S("ab\x1b\x07"), "       0  text  [2 bytes]\n       2  ESC\\x07\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string out;
        std::string error;
        EXPECT_TRUE(List(c.stream, out, error)) << error;
        EXPECT_EQ(out, c.listing);
    }
}

// The methods come from the raster configuration, one per plane.
TEST(PCLStream, TheConfigurationGivesEachPlaneItsMethod)
{
    AMode9Compression mode9;
    Bytes black = {0, 0, 0x81, 0};
    Bytes seed(4, 0);
    Bytes out9(AMode9Compression::MaxCompressedSize(4));
    std::uint32_t n9 = 0;
    mode9.Compress(black.data(), 4, n9, seed.data(), seed.size(), out9.data(), out9.size());
    Bytes stream;
    Append(stream,
           S("\x1b"
             "E\x1b*g12W\x03\x02\x02X\x02X\x09\x02X\x02X\x0A\x1b*r1A"));
    Append(stream, "\x1b*b" + std::to_string(n9) + "v");
    stream.insert(stream.end(), out9.begin(), out9.begin() + n9);
    Append(stream, "0W\x1b*rC");
    std::string error;
    // The row reaches as far as its commands: the last byte equals the seed.
    EXPECT_EQ(RowLines(stream, error),
              "page 1 row 0: plane 0 m9 len 3 fnv1a " + Fnv(Bytes(black.begin(), black.end() - 1)) +
                  ", plane 1 m10 len 0 fnv1a 811c9dc5\n");
    EXPECT_EQ(error, "");
}

// "ESC*b#M" gives every plane its method: 2 (runs and literals) and 0.
TEST(PCLStream, AMethodForAllPlanes)
{
    Bytes stream;
    Append(stream,
           S("\x1b*b2m3v\x01\xab\xcd"
             "2v\xfe\x07"
             "0m2W\x01\x02"));
    std::string error;
    EXPECT_EQ(RowLines(stream, error),
              "page 1 row 0: plane 0 m2 len 2 fnv1a " + Fnv(Bytes{0xAB, 0xCD}) + ", plane 1 m2 len 3 fnv1a " +
                  Fnv(Bytes{7, 7, 7}) + ", plane 2 m0 len 2 fnv1a " + Fnv(Bytes{1, 2}) + "\n");
    EXPECT_EQ(error, "");
}

// Reads a PNG back: its size, kind and pixels (8 bits per sample).
struct Png {
    png_uint_32 width = 0, height = 0;
    int colourType = -1;
    std::vector<Bytes> rows;
};

Png ReadPng(std::string const& path)
{
    Png png;
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr)
        return png;
    png_structp read = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(read);
    if (setjmp(png_jmpbuf(read)) == 0) {
        png_init_io(read, file);
        png_read_info(read, info);
        png.width = png_get_image_width(read, info);
        png.height = png_get_image_height(read, info);
        png.colourType = png_get_color_type(read, info);
        png_set_expand_gray_1_2_4_to_8(read);
        png_read_update_info(read, info);
        png.rows.assign(png.height, Bytes(png_get_rowbytes(read, info)));
        for (auto& row : png.rows)
            png_read_row(read, row.data(), nullptr);
    }
    png_destroy_read_struct(&read, &info, nullptr);
    std::fclose(file);
    return png;
}

TEST(PCLPictures, OnePicturePerPageAndPlaneWithSkipsWhite)
{
    // Page 1: a black row with the first pixel set (method 9: a literal at
    // offset 0 of one byte 0x80), a skip of 1, then a row whose colour plane
    // is white and blue. Page 2: one black row and an
    // empty colour row.
    Bytes const colourRow = {255, 255, 255, 0, 0, 254};
    Bytes out10(Mode10MaxCompressedSize(colourRow.size()));
    Bytes const white(colourRow.size(), 0xFF);
    std::size_t const n10 =
        EncodeMode10Row(colourRow.data(), white.data(), white.size(), out10.data(), out10.size(), colourRow.size());
    Bytes bytes;
    Append(bytes,
           S("\x1b"
             "E\x1b*g12W\x03\x02\x02X\x02X\x09\x02X\x02X\x0A"));
    Append(bytes,
           S("\x1b*r1A\x1b*b2v\x00\x80"
             "0W\x1b*b1Y\x1b*b0v") +
               std::to_string(n10) + "W");
    bytes.insert(bytes.end(), out10.begin(), out10.begin() + static_cast<std::ptrdiff_t>(n10));
    Append(bytes,
           S("\x1b*rC\x0c\x1b*r1A\x1b*b2v\x00\x40"
             "0W\x1b*rC\x0c"));
    std::string const stream(bytes.begin(), bytes.end());
    testsupport::TempFolder folder;
    std::string error;
    ASSERT_TRUE(
        WritePCLPictures(reinterpret_cast<std::uint8_t const*>(stream.data()), stream.size(), folder / "disc", error))
        << error;

    Png black = ReadPng(folder / "disc-page1-plane0.png");
    ASSERT_EQ(black.colourType, PNG_COLOR_TYPE_GRAY);
    ASSERT_EQ(black.width, 8U);
    ASSERT_EQ(black.height, 3U);
    EXPECT_EQ(black.rows[0], (Bytes{0, 255, 255, 255, 255, 255, 255, 255}));
    EXPECT_EQ(black.rows[1], Bytes(8, 255));
    EXPECT_EQ(black.rows[2], Bytes(8, 255));  // the colour row's black plane: nothing

    Png colour = ReadPng(folder / "disc-page1-plane1.png");
    ASSERT_EQ(colour.colourType, PNG_COLOR_TYPE_RGB);
    ASSERT_EQ(colour.width, 2U);
    ASSERT_EQ(colour.height, 3U);
    EXPECT_EQ(colour.rows[0], Bytes(6, 255));
    EXPECT_EQ(colour.rows[1], Bytes(6, 255));
    EXPECT_EQ(colour.rows[2], (Bytes{255, 255, 255, 0, 0, 254}));

    Png second = ReadPng(folder / "disc-page2-plane0.png");
    EXPECT_EQ(second.height, 1U);
    ASSERT_EQ(second.rows.size(), 1U);
    EXPECT_EQ(second.rows[0], (Bytes{255, 0, 255, 255, 255, 255, 255, 255}));
    // Its colour plane came with no bytes: the page's white seed row.
    Png secondColour = ReadPng(folder / "disc-page2-plane1.png");
    EXPECT_EQ(secondColour.rows, std::vector<Bytes>{Bytes(6, 255)});

    // The same stream gives the same bytes.
    std::string const first = testsupport::ReadFile(folder / "disc-page1-plane1.png");
    ASSERT_TRUE(
        WritePCLPictures(reinterpret_cast<std::uint8_t const*>(stream.data()), stream.size(), folder / "again", error));
    EXPECT_EQ(testsupport::ReadFile(folder / "again-page1-plane1.png"), first);
}

// A stream cut in the middle of a row is drawn up to the cut: the rows
// before it, white below; the error says where it was cut. A page without
// ink is a white picture of the page's width.
TEST(PCLPictures, CutStreamsAndBlankPages)
{
    testsupport::TempFolder folder;
    std::string error;
    std::string const cut = S("\x1b"
                              "E\x1b*r16S\x1b*r1A\x1b*b0m2W\x80\x01\x1b*b0m2W\x01");
    EXPECT_FALSE(
        WritePCLPictures(reinterpret_cast<std::uint8_t const*>(cut.data()), cut.size(), folder / "cut", error));
    EXPECT_EQ(error, "data of 2 bytes cut short at offset " + std::to_string(cut.size() - 1));
    Png drawn = ReadPng(folder / "cut-page1-plane0.png");
    ASSERT_EQ(drawn.height, 1U);
    EXPECT_EQ(drawn.rows[0], (Bytes{0, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 0}));

    std::string const blank = S("\x1b"
                                "E\x1b*r16S\x1b*r1A\x1b*b3Y\x1b*rC\x0c\x1b"
                                "E");
    ASSERT_TRUE(
        WritePCLPictures(reinterpret_cast<std::uint8_t const*>(blank.data()), blank.size(), folder / "blank", error))
        << error;
    Png white = ReadPng(folder / "blank-page1-plane0.png");
    EXPECT_EQ(white.colourType, PNG_COLOR_TYPE_GRAY);
    EXPECT_EQ(white.width, 16U);
    EXPECT_EQ(white.rows, std::vector<Bytes>(3, Bytes(16, 255)));
}

// With pictures, the listing comes from their first pass: the same lines
// and the same fault as the reader alone gives, and a malformed stream's
// fault before the pictures' own reason (a cut stream whose rows would also
// be too many for pictures).
TEST(PCLPictures, ListingFromTheFirstPass)
{
    Bytes tallCut;
    Append(tallCut, S("\x1b*b65000Y\x1b*b2m1024W"));
    for (int i = 0; i < 512; ++i)
        Append(tallCut, S("\x81\x00"));
    Append(tallCut, S("\x1b*b2m4W\x01"));
    struct Case {
        char const* name;
        std::string stream;
    } const cases[] = {
        {"rows",
         S("\x1b"
           "E\x1b*r16S\x1b*r1A\x1b*b0m2W\x80\x01\x1b*b2Y\x1b*b0m2W\x01\x02\x1b*rC\x0c")},
        {"cut",
         S("\x1b"
           "E\x1b*r16S\x1b*r1A\x1b*b0m2W\x80\x01\x1b*b0m2W\x01")},
        {"blank",
         S("\x1b"
           "E\x1b*r16S\x1b*r1A\x1b*b3Y\x1b*rC\x0c\x1b"
           "E")},
        {"cut and too tall", std::string(tallCut.begin(), tallCut.end())},
    };
    testsupport::TempFolder folder;
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        std::string alone, aloneError;
        bool const whole = List(c.stream, alone, aloneError);
        std::ostringstream text;
        PCLListing listing(text);
        std::string error;
        bool const drawn = WritePCLPictures(reinterpret_cast<std::uint8_t const*>(c.stream.data()), c.stream.size(),
                                            folder / c.name, error, &listing);
        EXPECT_EQ(drawn, whole);
        EXPECT_EQ(text.str(), alone);
        EXPECT_EQ(error, whole ? "" : aloneError);
    }
}

}  // namespace
