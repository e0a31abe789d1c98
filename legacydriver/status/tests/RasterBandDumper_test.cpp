/*
 * Checks the raw dumps that ARasterBandDumper writes for a job: names, contents, permissions and
 * what happens to a link at the target. A small generated raster is read through ARasterPage, its
 * bands go to the dumper between BeginPage and EndPage, and the files are compared with the same
 * bytes. TMPDIR decides where the dump folder appears, so it is redirected before the dumper is
 * made.
 */
#include <legacystatus/ARasterBandDumper.h>

#include <frontend/AJob.h>
#include <raster/ARasterBand.h>
#include <raster/ARasterPage.h>

#include <testsupport/RasterStream.h>
#include <testsupport/TempFolder.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sys/stat.h>
#include <unistd.h>

using classic::ARasterBandDumper;

namespace {

// TMPDIR points into a fresh folder while the test runs.
struct TemporaryRoot {
    testsupport::TempFolder folder;
    std::string before;
    TemporaryRoot()
    {
        if (char const* old = std::getenv("TMPDIR"))
            before = old;
        ::setenv("TMPDIR", folder.Path().c_str(), 1);
    }
    ~TemporaryRoot()
    {
        // With no earlier value to restore, the variable is removed instead of being left pointing
        // at the test's folder.
        if (before.empty())
            ::unsetenv("TMPDIR");
        else
            ::setenv("TMPDIR", before.c_str(), 1);
    }
};

TEST(RasterBandDumper, NamesAndFilesOfPages)
{
    // The figure before ".raw" is the number of whole bytes per pixel: 32 / 8 gives 4, and 1 / 8
    // rounds down to 0.
    EXPECT_EQ(ARasterBandDumper::FileName(42, 2, 1000, 1200, 32), "42(2)-1000x1200.4.raw");
    EXPECT_EQ(ARasterBandDumper::FileName(42, 1, 1000, 1200, 1), "42(1)-1000x1200.0.raw");

    TemporaryRoot root;
    std::string folder = root.folder / "qvrawdump";
    // Two RGB pages of 10 x 3; the second has no bands taken.
    cups_page_header2_t header = testsupport::RasterHeader(10, 3, CUPS_CSPACE_RGB, 8, 24);
    testsupport::RasterFile file(
        {header, header}, [](cups_page_header2_t const&, unsigned page, unsigned y, std::span<unsigned char> row) {
            for (size_t i = 0; i < row.size(); ++i)
                row[i] = static_cast<unsigned char>(page * 100 + y * 10 + i % 10);
        });
    ARasterPageSetup setup;
    setup.resolution = {600, 600};
    // At 72 points per inch and 600 dpi, 3 lines are 0.36 points and 10 pixels are 1.2, so the
    // rectangle fits the raster exactly.
    setup.pageRect = {0, 0, 3 * 72.0 / 600, 10 * 72.0 / 600};
    setup.paperRect = setup.pageRect;
    ARasterPage page;
    page.Init(setup, file.Descriptor());
    ASSERT_TRUE(page.OpenRaster());

    AJob job;
    job.SetJobId(42);
    ARasterBandDumper dumper;
    dumper.PrepareJob(job);
    dumper.EndPage();  // nothing open: nothing happens
    struct stat info {};
    EXPECT_NE(::stat(folder.c_str(), &info), 0) << "no folder before a page";

    std::string expected;
    ASSERT_TRUE(page.ReadNextPage());
    dumper.BeginPage(page);
    ARasterBand band;
    while (page.GetRemainingLines() != 0) {
        // The page has 3 rows, so bands of 2 leave a short last one. In all, 3 rows of 10 pixels
        // at 3 bytes make the 90 bytes expected below.
        page.GetBand(band, 2);
        dumper.ProcessBand(band);
        expected.append(reinterpret_cast<char const*>(band.GetData()), band.GetHeight() * band.GetRowBytes());
    }
    dumper.EndPage();
    ASSERT_TRUE(page.ReadNextPage());
    // BeginPage alone creates the file, so a page without bands leaves an empty one.
    dumper.BeginPage(page);
    dumper.EndPage();

    std::ifstream first(folder + "/42(1)-10x3.3.raw", std::ios::binary);
    std::string written((std::istreambuf_iterator<char>(first)), std::istreambuf_iterator<char>());
    EXPECT_EQ(written.size(), 90u);
    EXPECT_EQ(written, expected);
    ASSERT_EQ(::stat((folder + "/42(2)-10x3.3.raw").c_str(), &info), 0);
    EXPECT_EQ(info.st_size, 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    ASSERT_EQ(::lstat(folder.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);

    // A link planted where a dump goes is replaced, never written through.
    std::string victim = root.folder / "victim";
    testsupport::WriteFile(victim, "keep");
    ASSERT_EQ(::unlink((folder + "/42(2)-10x3.3.raw").c_str()), 0);
    ASSERT_EQ(::symlink(victim.c_str(), (folder + "/42(2)-10x3.3.raw").c_str()), 0);
    // The page is still the second, so the dump gets the very name the link now occupies.
    dumper.BeginPage(page);
    band.Setup(4, 1, 3, 8, 0);
    std::uint8_t bytes[2 * 12] = {1};
    band.AttachStorage(bytes, 0);
    dumper.ProcessBand(band);
    dumper.EndPage();
    std::ifstream kept(victim);
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(kept)), std::istreambuf_iterator<char>()), "keep");
}

}  // namespace
