// trv-raster [-o NAME=VALUE]... [--set SETTING=VALUE]... [--profile ICC]
//            [--png FILE] [--render STREAM [--subtype N]] RASTER-FILE:
// reads a CUPS raster file as the driver does for the shipped model: the
// raster page, the disc clipper and the data source. Prints per page the
// header fields the driver uses, the clip and padding, the ring and where
// its diameters came from, and the band-reference runs handed to the
// renderer. --profile converts the pages' RGB rows through the colour
// profile ICC, as a job does with its queue's profile. --png writes the
// clipped colour plane of the first page as a picture. --render runs the job's page loop instead: the model's renderer
// and the command sender write the printer's command stream into STREAM,
// for a printer of device subtype N (default 2). A file that is not good
// raster: a message and exit code 1.
#include "JobBands.h"
#include "PngFile.h"
#include "RenderStream.h"

#include <modeljob/ModelJob.h>
#include <rasterjob/ModelPageSetup.h>

#include <frontend/ACupsOptions.h>
#include <raster/ARasterPage.h>
#include <printerdb/IJobSettingsServer.h>
#include <printerinfo/IPrinterInformation.h>
#include <raster/IRasterFormat.h>
#include <render/ARasterBandDiskClipper.h>
#include <render/ARasterDataSourceImplCUPS.h>

#include <trvutils/AQVString.h>
#include <trvutils/ASharedObject.h>
#include <trvutils/AUrl.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <exception>
#include <fcntl.h>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

using trvutils::AQVString;

namespace {

const char kUsage[] = "usage: trv-raster [-o NAME=VALUE]... [--set SETTING=VALUE]... [--profile ICC] [--png FILE]\n"
                      "                  [--render STREAM [--subtype N]] RASTER-FILE\n"
                      "  -o         a CUPS job option (such as TRVClippingDiameters=Custom)\n"
                      "  --set      chooses the value (code name) of a job setting, in the order given\n"
                      "  --profile  converts the RGB rows through the colour profile ICC, as a job does\n"
                      "  --png      writes the clipped colour plane of the first page as a PNG picture\n"
                      "  --render   writes the printer's command stream of all pages into STREAM\n"
                      "  --subtype  the printer's device subtype for --render (1 or 2; default 2)\n";

// Ends a run with a bad command line: the exit code 2 keeps it apart from the 1 that Fail gives
// for bad input or output.
int Usage(const std::string& message)
{
    std::fprintf(stderr, "trv-raster: %s\n%s", message.c_str(), kUsage);
    return 2;
}

// Standard output is flushed first so that page lines already printed come before the message when
// both streams share one destination. This returns the exit code and does not exit, so callers
// must return it and their destructors still run.
int Fail(const std::string& message)
{
    std::fflush(stdout);
    std::fprintf(stderr, "trv-raster: %s\n", message.c_str());
    return 1;
}

// The page header case leaves the switch for the shared return, so a value outside the enumeration
// gets that text too and the result is never null.
const char* SourceName(ARasterBandDiskClipper::DiameterSource source)
{
    switch (source) {
    case ARasterBandDiskClipper::DiameterSource::kPlugIn:
        return "the plug-in";
    case ARasterBandDiskClipper::DiameterSource::kModelDefaults:
        return "the model's defaults";
    case ARasterBandDiskClipper::DiameterSource::kPageHeader:
        break;
    }
    return "the page header";
}

// An enumerated header field as the stream holds it: loading a number the
// enumeration does not name as the enumeration is undefined.
template <class Enum>
unsigned Raw(const Enum& field)
{
    // The copy fills the whole of value only if both sizes agree; another size stops the build.
    static_assert(sizeof(Enum) == sizeof(std::uint32_t));
    std::uint32_t value = 0;
    std::memcpy(&value, &field, sizeof value);
    return value;
}

// Needs a page that StartPage has filled, since header, clip and padding are read from it as they
// stand.
void PrintPage(const ARasterPage& page)
{
    const cups_page_header2_t& h = page.GetHeader();
    std::printf("page %d\n", page.GetPageNumber());
    std::printf("  header: cupsWidth %u cupsHeight %u cupsBitsPerColor %u cupsBitsPerPixel %u cupsBytesPerLine %u\n",
                h.cupsWidth, h.cupsHeight, h.cupsBitsPerColor, h.cupsBitsPerPixel, h.cupsBytesPerLine);
    std::printf("  header: cupsColorOrder %u cupsColorSpace %u Duplex %u Tumble %u HWResolution %ux%u\n",
                Raw(h.cupsColorOrder), Raw(h.cupsColorSpace), Raw(h.Duplex), Raw(h.Tumble), h.HWResolution[0],
                h.HWResolution[1]);
    // The precision limits the print to the field's own size, as a string from the stream may fill
    // it without an ending zero byte.
    std::printf("  header: cupsInteger[1] %u cupsInteger[2] %u cupsString[3] \"%.*s\"\n", h.cupsInteger[1],
                h.cupsInteger[2], static_cast<int>(sizeof h.cupsString[3]), h.cupsString[3]);
    std::printf("  layout: 0x%X\n", page.GetPageLayoutCode());
    // Scaling 1 by 1 gives the resolution itself, across and then down.
    const std::array<double, 2> dpi = page.ScaleByResolution({1, 1});
    std::printf("  page resolution: %gx%g\n", dpi[0], dpi[1]);
    const ARasterRect& c = page.GetClip();
    const ARasterRect& p = page.GetPaddingSizes();
    const auto clip = page.GetClipRect({1, 1});
    const auto padding = page.GetPadding({1, 1});
    std::printf("  clip: top %d left %d bottom %d right %d (%.4f %.4f %.4f %.4f)\n", clip[0], clip[1], clip[2], clip[3],
                c.top, c.left, c.bottom, c.right);
    std::printf("  padding: top %d left %d bottom %d right %d (%.4f %.4f %.4f %.4f)\n", padding[0], padding[1],
                padding[2], padding[3], p.top, p.left, p.bottom, p.right);
}

void PrintRing(const ARasterBandDiskClipper& clipper, const ARasterPage& page)
{
    const std::array<double, 2> dpi = page.ScaleByResolution({1, 1});
    const double outer = clipper.GetOuterRadius(), inner = clipper.GetInnerRadius();
    // Radii are in millimetres, so times dpi over 25.4 gives pixels: an outer radius of 59 at 600
    // dpi prints as diameter 118.0 and radius 1393.7. Each direction uses its own resolution,
    // because the two may differ.
    std::printf("  ring: outer diameter %.1f mm, inner %.1f mm, from %s; radii %.1fx%.1f and %.1fx%.1f pixels%s\n",
                outer * 2, inner * 2, SourceName(clipper.GetDiameterSource()), outer * dpi[0] / 25.4,
                outer * dpi[1] / 25.4, inner * dpi[0] / 25.4, inner * dpi[1] / 25.4,
                clipper.IsClipping() ? "" : "; not clipping");
}

void PrintPlanes(const ARasterDataSourceImplCUPS& source)
{
    const char* names[] = {"black", "colour"};
    // The plane number is also the index into names, so the two must keep the same order. A plane
    // of width 0 counts as absent and prints nothing.
    for (std::int32_t plane : {1, 0}) {
        const ARasterInfo& info = source.GetPlaneInfo(plane);
        if (info.totalWidth == 0)
            continue;
        std::printf("  %s plane: width %llu (margins %llu + %llu), %llu bits per pixel, %llu bytes per row, "
                    "factors %llux%llu\n",
                    names[plane], static_cast<unsigned long long>(info.totalWidth),
                    static_cast<unsigned long long>(info.leftMargin), static_cast<unsigned long long>(info.rightMargin),
                    static_cast<unsigned long long>(info.bitsPerPixel), static_cast<unsigned long long>(info.rowBytes),
                    static_cast<unsigned long long>(info.horizontalFactor),
                    static_cast<unsigned long long>(info.verticalFactor));
    }
}

// The colour rows of the runs of one page, made into RGB for a picture.
class ColourPicture {
public:
    // Only the blank value is kept, so the picture does not depend on the format after
    // construction.
    explicit ColourPicture(const IRasterFormat& format) : blank_(format.GetColorBlankValue()) {}
    // Appends a run's rows at the bottom, so runs must come in page order. The first run of a
    // usable depth fixes the width. A run of another depth or width, or with fewer bytes than its
    // rows need, is left out whole, which keeps rgb_ at exactly width_ x height_ x 3 bytes.
    void Add(const ARasterBandRef& ref)
    {
        if (ref.bitsPerPixel != 24 && ref.bitsPerPixel != 32)
            return;
        // With 32 bits this is 4 and the offset below is 1, so bytes 1 to 3 of a pixel are read;
        // with 24 bits it is 3 and the offset is 0.
        const std::uint64_t bytesPerPixel = ref.bitsPerPixel / 8;
        if (width_ == 0)
            width_ = ref.width;
        if (ref.width != width_ || ref.bytes.size() < ref.rows * ref.rowBytes)
            return;
        for (std::uint64_t r = 0; r < ref.rows; ++r) {
            const std::uint8_t* row = ref.bytes.data() + r * ref.rowBytes;
            for (std::uint64_t x = 0; x < width_; ++x) {
                // Four-byte pixels have their filler first.
                const std::uint8_t* pixel = row + x * bytesPerPixel + (bytesPerPixel - 3);
                // Where blank is 0, each byte is inverted so that blank comes out white: 0 gives
                // 255 and 200 gives 55. Otherwise the bytes go through unchanged.
                for (int c = 0; c < 3; ++c)
                    rgb_.push_back(blank_ == 0 ? static_cast<std::uint8_t>(0xFF - pixel[c]) : pixel[c]);
            }
            ++height_;
        }
    }
    void Write(const std::string& path) const
    {
        WritePng(path, static_cast<std::uint32_t>(width_), static_cast<std::uint32_t>(height_), rgb_);
    }

private:
    std::uint8_t blank_;
    std::uint64_t width_ = 0, height_ = 0;
    std::vector<std::uint8_t> rgb_;
};

// The --render mode: the stream of every page into the file `stream`.
int Render(IPrinterInformation& info, IJobSettingsServer& settings, const AQVString& bundlePath, std::int32_t subtype,
           ARasterDataSourceImplCUPS& source, ARasterPage& page, const std::string& file, const std::string& stream)
{
    // O_TRUNC drops an earlier stream at once, so a render that fails later leaves an empty or
    // partial file, not the old one.
    const int fd = open(stream.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return Fail(stream + ": cannot write");
    std::uint64_t pages = 0;
    // Exceptions are caught here and not left to main so that the descriptor is closed and the
    // message names the raster file.
    try {
        const trvutils::ABundle bundle(trvutils::AUrl(bundlePath, true, kCFURLPOSIXPathStyle));
        pages = RenderStream(info, settings, bundle, subtype, source, page, fd);
    } catch (const std::exception& e) {
        close(fd);
        return Fail(file + ": " + e.what());
    }
    // Some file systems report a failed write only at close, so its result decides whether the
    // stream counts as written.
    if (close(fd) != 0)
        return Fail(stream + ": cannot write");
    // Page number 0 after the loop means that no page was started. That is an error, although the
    // stream file stays on disk.
    if (page.GetPageNumber() == 0)
        return Fail(file + ": no page header reads");
    std::printf("%llu page%s rendered into %s\n", static_cast<unsigned long long>(pages), pages == 1 ? "" : "s",
                stream.c_str());
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    // A vector of pairs keeps the order and any repeats of --set, as the usage text promises.
    std::vector<std::pair<std::string, std::string>> choices;
    ACupsOptions options;
    std::string png, stream, file, profile;
    std::int32_t subtype = 2;
    bool subtypeGiven = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // These options take the next argument whatever it looks like: in "--png --render" the
        // picture's name is "--render". If --png, --render, --profile or --subtype is repeated,
        // the last value wins.
        if (arg == "-o" || arg == "--set" || arg == "--png" || arg == "--render" || arg == "--subtype" ||
            arg == "--profile") {
            if (i + 1 >= argc)
                return Usage(arg + " needs a value");
            const std::string value = argv[++i];
            if (arg == "--png") {
                png = value;
                continue;
            }
            if (arg == "--render") {
                stream = value;
                continue;
            }
            if (arg == "--profile") {
                profile = value;
                continue;
            }
            if (arg == "--subtype") {
                // Compared as text, so "02" is refused and no number parsing is needed.
                if (value != "1" && value != "2")
                    return Usage("--subtype is 1 or 2, not " + value);
                subtype = value == "1" ? 1 : 2;
                // Remembers that the option was typed, since an explicit 2 looks the same as the
                // default.
                subtypeGiven = true;
                continue;
            }
            // Splits at the first equals sign: A=B=C is the name A with the value B=C, A= has an
            // empty value, and =B is refused for lack of a name.
            const std::size_t equal = value.find('=');
            if (equal == std::string::npos || equal == 0)
                return Usage(arg + " needs NAME=VALUE, not " + value);
            if (arg == "-o")
                options.Set(value.substr(0, equal).c_str(), value.substr(equal + 1).c_str());
            else
                choices.emplace_back(value.substr(0, equal), value.substr(equal + 1));
        } else if (arg.size() > 1 && arg[0] == '-') {
            // A lone "-" is too short to be an option and is taken as a file name, not as standard
            // input.
            return Usage("unknown option " + arg);
        } else if (file.empty()) {
            file = arg;
        } else {
            return Usage("one raster file only");
        }
    }
    if (file.empty())
        return Usage("no raster file given");
    // Combinations are checked after the loop because options may come in any order.
    if (subtypeGiven && stream.empty())
        return Usage("--subtype needs --render");
    if (!stream.empty() && !png.empty())
        return Usage("--png and --render do not go together");

    try {
        const std::filesystem::path bundle = BuildTreeBundle();
        std::string problem;
        // Failure is reported through problem, so it must be tested before model is used. The info
        // and settings pointers below are borrowed from model, which lives to the end of this
        // block.
        const ModelJob model = LoadModelJob(bundle.string(), TRV_RASTER_MODEL, choices, problem);
        if (!problem.empty())
            return Fail(problem);
        IPrinterInformation* const info = model.info.Get();
        IJobSettingsServer* const settings = model.settings.Get();
        ASharedObjectPtr<IRasterFormat> deviceFormat;
        // deviceFormat is passed by reference and declared before page, so it is destroyed after
        // page.
        ARasterPageSetup setup = ModelPageSetup(*info, *settings, deviceFormat);
        setup.colorProfile = profile;

        const int fd = open(file.c_str(), O_RDONLY);
        if (fd < 0)
            return Fail(file + ": cannot open");
        // Closes the descriptor on every way out of the block, returns and exceptions alike. Being
        // declared before page and source, it is destroyed after them, so the descriptor is still
        // open while they are torn down.
        std::unique_ptr<int, void (*)(int*)> closer(new int(fd), [](int* d) {
            close(*d);
            delete d;
        });
        ARasterPage page;
        // The order matters: Init hands over the descriptor and the setup, profile included, and
        // OpenRaster must succeed before StartPage is called.
        page.Init(setup, fd);
        if (!page.OpenRaster())
            return Fail(file + ": not a CUPS raster stream");
        std::printf("model: %s\n", TRV_RASTER_MODEL);
        std::printf("job: converter %gx%g dpi, renderer format 0x%X\n", setup.resolution[0], setup.resolution[1],
                    setup.deviceFormatCode);

        JobBands bands(page, options, *info, AQVString(bundle.c_str()));
        ARasterDataSourceImplCUPS source(&bands);
        // The source is passed on with no page started, because the loop behind RenderStream
        // starts the pages itself.
        if (!stream.empty())
            return Render(*info, *settings, AQVString(bundle.c_str()), subtype, source, page, file, stream);
        std::unique_ptr<ColourPicture> picture;
        try {
            // StartPage fills page, which the print functions then read. A false result ends the
            // loop.
            while (source.StartPage(&page)) {
                PrintPage(page);
                PrintRing(bands.Clipper(), page);
                PrintPlanes(source);
                // Only page 1 with a colour format gets a picture; otherwise the pointer stays
                // null, which is reported after the loop.
                if (!png.empty() && page.GetPageNumber() == 1 && page.GetDeviceRasterFormat() != nullptr &&
                    page.GetDeviceRasterFormat()->HasColor())
                    picture = std::make_unique<ColourPicture>(*page.GetDeviceRasterFormat());
                // Runs are counted across all bands of a page and start at 1 again on the next
                // page.
                std::uint64_t run = 0;
                while (!source.IsLastBand()) {
                    const std::vector<ARasterBandRef>* refs = source.GetBandRef();
                    if (refs == nullptr)
                        break;
                    for (const ARasterBandRef& ref : *refs) {
                        std::printf("  run %llu: %llu rows%s, %llu black rows, progress %.1f\n",
                                    static_cast<unsigned long long>(++run), static_cast<unsigned long long>(ref.rows),
                                    ref.white == 0xFF ? " blank" : "",
                                    static_cast<unsigned long long>(ref.secondaryRows), ref.progress);
                        // picture stays set after page 1, so the page number is tested again to
                        // keep later pages out of it.
                        if (picture && page.GetPageNumber() == 1)
                            picture->Add(ref);
                    }
                }
                // Reached after a null list too, so a started page is ended before the next
                // StartPage.
                source.EndPage(false);
            }
        } catch (const std::exception& e) {
            return Fail(file + ": " + e.what());
        }
        // StartPage also gives false when the first header cannot be read; the number 0 tells that
        // from a normal end.
        if (page.GetPageNumber() == 0)
            return Fail(file + ": no page header reads");
        // Written only after the page loop has ended without an exception, so damage on a later
        // page leaves no picture behind.
        if (!png.empty()) {
            if (!picture)
                return Fail("the first page has no colour plane to write");
            picture->Write(png);
        }
        return 0;
    } catch (const std::exception& e) {
        // Takes what is raised outside the page loop, such as a failed WritePng, whose message
        // already names its file.
        return Fail(e.what());
    }
}
