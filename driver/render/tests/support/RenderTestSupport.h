// Raster input for the page-pipeline tests: pages written with libcups's
// raster writer, the sample disc label made into raster by the system's
// pdftoraster (once per test program and option set), and the printer
// information of the shipped model and of the test models.
#ifndef RENDER_TESTS_RENDERTESTSUPPORT_H
#define RENDER_TESTS_RENDERTESTSUPPORT_H

#include <raster/ARasterPage.h>
#include <printerdb/AAttribLoadPolicy.h>
#include <printerdb/AAttributeMgr.h>
#include <printerdb/IAttributeMgr.h>
#include <printerinfo/IPrinterInformation.h>

#include <testsupport/DiscRingGeometry.h>
#include <testsupport/RasterStream.h>
#include <testsupport/TempFolder.h>
#include <trvutils/AQVString.h>
#include <trvutils/ASharedObject.h>
#include <trvutils/SystemVersion.h>
#include <testsupport/TestDatabase.h>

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

using testsupport::RasterHeader;

// A raster stream in a temporary file, written with libcups's writer. Every
// byte of row y of page p is (y * 7 + p * 31 + x) % 251: never white.
class RasterFile : public testsupport::RasterFile {
public:
    explicit RasterFile(const std::vector<cups_page_header2_t>& pages)
        : testsupport::RasterFile(pages,
                                  [](const cups_page_header2_t&, unsigned p, unsigned y, std::span<unsigned char> row) {
                                      for (std::size_t x = 0; x < row.size(); ++x)
                                          row[x] = static_cast<unsigned char>((y * 7 + p * 31 + x) % 251);
                                  })
    {
    }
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
        const std::string folder = shipped ? SourcePath("data/Platterline.bundle/Contents/Resources/XMLData")
                                           : SourcePath("driver/printerinfo/tests/data/db");
        manager = testsupport::LoadDatabase(trvutils::AQVString(folder.c_str()));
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

using RingGeometry = testsupport::DiscRingGeometry;

}  // namespace render_test

#endif
