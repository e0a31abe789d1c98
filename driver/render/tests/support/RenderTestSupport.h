// Raster input for the page-pipeline tests: pages written with libcups's
// raster writer, the sample disc label made into raster by the system's
// pdftoraster (once per test program and option set), and the printer
// information of the shipped model and of the test models.
#ifndef RENDER_TESTS_RENDERTESTSUPPORT_H
#define RENDER_TESTS_RENDERTESTSUPPORT_H

#include <frontend/ARasterPage.h>
#include <printerdb/AAttribLoadPolicy.h>
#include <printerdb/AAttributeMgr.h>
#include <printerdb/IAttributeMgr.h>
#include <printerinfo/IPrinterInformation.h>

#include <testsupport/TempFolder.h>
#include <trvutils/AQVString.h>
#include <trvutils/ASharedObject.h>
#include <trvutils/SystemVersion.h>

#include <cups/raster.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace render_test {

template <class T>
using Owned = ASharedObjectPtr<T>;

inline std::string SourcePath(const std::string& relative)
{
    const char* source = std::getenv("TRV_SOURCE_DIR");
    return std::string(source != nullptr ? source : ".") + "/" + relative;
}

// The 120 mm label page in points.
constexpr double kLabelPoints = 120 / 25.4 * 72;

inline cups_page_header2_t Header(unsigned width, unsigned height, cups_cspace_t space, unsigned bpc, unsigned bpp,
                                  unsigned hdpi = 600, unsigned vdpi = 600)
{
    cups_page_header2_t h{};
    h.HWResolution[0] = hdpi;
    h.HWResolution[1] = vdpi;
    h.cupsWidth = width;
    h.cupsHeight = height;
    h.cupsColorSpace = space;
    h.cupsColorOrder = CUPS_ORDER_CHUNKED;
    h.cupsBitsPerColor = bpc;
    h.cupsBitsPerPixel = bpp;
    h.cupsBytesPerLine = (width * bpp + 7) / 8;
    return h;
}

// A raster stream in a temporary file, written with libcups's writer. Every
// byte of row y of page p is (y * 7 + p * 31 + x) % 251: never white.
class RasterFile {
public:
    explicit RasterFile(const std::vector<cups_page_header2_t>& pages)
    {
        file_ = std::tmpfile();
        if (file_ == nullptr)
            throw std::runtime_error("no temporary file");
        const int fd = fileno(file_);
        cups_raster_t* r = cupsRasterOpen(fd, CUPS_RASTER_WRITE);
        unsigned p = 0;
        for (cups_page_header2_t h : pages) {
            cupsRasterWriteHeader2(r, &h);
            std::vector<unsigned char> row(h.cupsBytesPerLine);
            for (unsigned y = 0; y < h.cupsHeight; ++y) {
                for (std::size_t x = 0; x < row.size(); ++x)
                    row[x] = static_cast<unsigned char>((y * 7 + p * 31 + x) % 251);
                cupsRasterWritePixels(r, row.data(), static_cast<unsigned>(row.size()));
            }
            ++p;
        }
        cupsRasterClose(r);
        std::fflush(file_);
        lseek(fd, 0, SEEK_SET);
    }
    ~RasterFile() { std::fclose(file_); }
    RasterFile(const RasterFile&) = delete;
    RasterFile& operator=(const RasterFile&) = delete;
    int Descriptor() const { return fileno(file_); }

private:
    std::FILE* file_ = nullptr;
};

// A page setup of a paper without margins, the raster's own size.
inline ARasterPageSetup LabelSetup(double hdpi, double vdpi, double widthPoints = kLabelPoints,
                                   double heightPoints = kLabelPoints)
{
    ARasterPageSetup s;
    s.resolution = {hdpi, vdpi};
    s.pageRect = {0, 0, heightPoints, widthPoints};
    s.paperRect = s.pageRect;
    return s;
}

// The sample label (data/samples/disc-label.pdf) made into raster by
// pdftoraster through the test PPD with the given options; made once per
// test program and option text, the file kept until the program ends.
inline const std::string& LabelRaster(const std::string& options)
{
    static testsupport::TempFolder folder;
    static std::map<std::string, std::string> made;
    const auto found = made.find(options);
    if (found != made.end())
        return found->second;
    const std::string out = folder / ("label-" + std::to_string(made.size()) + ".ras");
    const std::string ppd = SourcePath("driver/render/tests/data/disc-label.ppd");
    const std::string pdf = SourcePath("data/samples/disc-label.pdf");
    const pid_t child = fork();
    if (child == 0) {
        const int fd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int null = open("/dev/null", O_WRONLY);
        if (fd < 0 || null < 0 || dup2(fd, 1) < 0 || dup2(null, 2) < 0)
            _exit(127);
        setenv("PPD", ppd.c_str(), 1);
        execl(TRV_PDFTORASTER, "pdftoraster", "1", "tester", "disc-label", "1", options.c_str(), pdf.c_str(),
              static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw std::runtime_error("pdftoraster " + options + " failed (" TRV_PDFTORASTER ")");
    return made.emplace(options, out).first->second;
}

// An open raster file, closed at the end.
class InputFile {
public:
    explicit InputFile(const std::string& path) : fd_(open(path.c_str(), O_RDONLY))
    {
        if (fd_ < 0)
            throw std::runtime_error("cannot open " + path);
    }
    ~InputFile() { close(fd_); }
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;
    int Descriptor() const { return fd_; }

private:
    int fd_;
};

// The database of the shipped driver bundle, or of the printer-information
// tests ("Test_Disc_Writer" asks for no disc clipping; "Bare_Model" has no
// default diameters). Loaded once per test program.
inline IAttributeMgr* Database(bool shipped)
{
    static std::map<bool, Owned<IAttributeMgr>> loaded;
    Owned<IAttributeMgr>& manager = loaded[shipped];
    if (!manager) {
        trvutils::SetSystemVersion(trvutils::AQVString("10.6.8"));
        manager = Owned<IAttributeMgr>(AAttributeMgr::Create(), false);
        AKorvathAttribLoadPolicy policy(AKorvathAttribLoadPolicy::kCodeBaseTessik, 1);
        const std::string folder = shipped ? SourcePath("data/Platterline.bundle/Contents/Resources/XMLData")
                                           : SourcePath("driver/printerinfo/tests/data/db");
        manager->Load(trvutils::AQVString(folder.c_str()), kLoadTypeFull, policy, trvutils::AQVString("Printers"));
    }
    return manager.Get();
}

inline Owned<IPrinterInformation> ShippedModel()
{
    return Owned<IPrinterInformation>(IPrinterInformation::Create("Varnholt Quenby", Database(true)), false);
}

inline Owned<IPrinterInformation> TestModel(const char* name)
{
    return Owned<IPrinterInformation>(IPrinterInformation::Create(name, Database(false)), false);
}

// The share of pixel (x, y) of a page that lies outside the printable ring
// about the page centre (cx, cy): in neither or both ellipses of the radii
// (rx[i], ry[i]), measured by sampling 32 x 32 points of the pixel.
struct RingGeometry {
    double cx, cy, rx[2], ry[2];

    // 1 when the pixel lies wholly inside ellipse e, 0 wholly outside, -1
    // when its edge crosses the pixel.
    int Inside(int e, double x, double y) const
    {
        if (rx[e] <= 0 || ry[e] <= 0)
            return 0;
        const double x0 = (x - cx) / rx[e], x1 = (x + 1 - cx) / rx[e];
        const double y0 = (y - cy) / ry[e], y1 = (y + 1 - cy) / ry[e];
        const double fx = std::max(std::fabs(x0), std::fabs(x1)), fy = std::max(std::fabs(y0), std::fabs(y1));
        const double nx = x0 <= 0 && x1 >= 0 ? 0 : std::min(std::fabs(x0), std::fabs(x1));
        const double ny = y0 <= 0 && y1 >= 0 ? 0 : std::min(std::fabs(y0), std::fabs(y1));
        if (fx * fx + fy * fy < 1)
            return 1;
        if (nx * nx + ny * ny >= 1)
            return 0;
        return -1;
    }
    double PaintedShare(double x, double y) const
    {
        const int a = Inside(0, x, y), b = Inside(1, x, y);
        if (a >= 0 && b >= 0)
            return a == b ? 1 : 0;
        constexpr int n = 32;
        int painted = 0;
        for (int i = 0; i < n; ++i)
            for (int j = 0; j < n; ++j) {
                const double px = x + (i + 0.5) / n - cx, py = y + (j + 0.5) / n - cy;
                const bool inA = rx[0] > 0 && px * px / (rx[0] * rx[0]) + py * py / (ry[0] * ry[0]) < 1;
                const bool inB = rx[1] > 0 && px * px / (rx[1] * rx[1]) + py * py / (ry[1] * ry[1]) < 1;
                painted += inA == inB;
            }
        return painted / double(n * n);
    }
};

} // namespace render_test

#endif
