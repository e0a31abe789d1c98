// trv-classic-render REPOSITORY MODEL RASTER-FILE STREAM: renders every page
// of a CUPS raster file through the renderer that the model's description
// names, with the older build's renderers registered, into a command
// stream: the disc clipper takes the page's bands first, then the data
// source hands them to the renderer.
#include "JobBands.h"
#include "RenderStream.h"

#include <legacyrender/ClassicRenderers.h>
#include <modeljob/ModelJob.h>
#include <rasterjob/ModelPageSetup.h>
#include <render/ARasterDataSourceImplCUPS.h>

#include <trvutils/ABundle.h>
#include <trvutils/AUrl.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <exception>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

using trvutils::AQVString;

namespace {

char const kUsage[] = "usage: trv-classic-render [--set SETTING=VALUE]... REPOSITORY MODEL RASTER-FILE STREAM\n"
                      "  REPOSITORY  an XMLData folder (its description files in REPOSITORY/Printers)\n"
                      "  MODEL       the model whose description names the renderer\n"
                      "  --set       chooses a job setting's value by code name\n";

// Returns 2 rather than printing alone, so main can leave with "return Usage(...)". A wrong
// command line thus gives exit status 2, while a job that fails gives 1 through Fail.
int Usage(std::string const& message)
{
    std::fprintf(stderr, "trv-classic-render: %s\n%s", message.c_str(), kUsage);
    return 2;
}

// Flushes standard output first, so that anything already printed comes before the error when both
// streams go to the same place.
int Fail(std::string const& message)
{
    std::fflush(stdout);
    std::fprintf(stderr, "trv-classic-render: %s\n", message.c_str());
    return 1;
}

// The bundle that holds the repository (BUNDLE/Contents/Resources/XMLData),
// where the clipper and the output look for their files; none otherwise.
std::string BundleOf(std::string const& repository)
{
    // Works on the path's text alone: symbolic links are not resolved. A trailing slash leaves an
    // empty last component, so "/B/Contents/Resources/XMLData/" first steps up to ".../XMLData";
    // three more steps up then give "/B". The folder names are compared exactly, and one mismatch
    // yields the empty string.
    std::filesystem::path const path = std::filesystem::absolute(repository).lexically_normal();
    std::filesystem::path const folder = path.filename().empty() ? path.parent_path() : path;
    std::filesystem::path const bundle = folder.parent_path().parent_path().parent_path();
    if (folder.filename() == "XMLData" && folder.parent_path().filename() == "Resources" &&
        folder.parent_path().parent_path().filename() == "Contents")
        return bundle.string();
    return std::string();
}

}  // namespace

int main(int argc, char** argv)
{
    std::vector<std::pair<std::string, std::string>> choices;
    std::vector<std::string> arguments;
    for (int i = 1; i < argc; ++i) {
        std::string const arg = argv[i];
        if (arg == "--set") {
            if (i + 1 >= argc)
                return Usage("--set needs a value");
            std::string const value = argv[++i];
            // Splits at the first equals sign only, so "A=b=c" sets A to "b=c". An empty value
            // ("A=") is accepted, an empty setting name is not.
            std::size_t const equal = value.find('=');
            if (equal == std::string::npos || equal == 0)
                return Usage("--set needs SETTING=VALUE, not " + value);
            choices.emplace_back(value.substr(0, equal), value.substr(equal + 1));
        } else if (arg.size() > 1 && arg[0] == '-') {
            // Options may stand before, between or after the four arguments. A lone "-" is one
            // character long and so counts as an argument, not an option.
            return Usage("unknown option " + arg);
        } else {
            arguments.push_back(arg);
        }
    }
    if (arguments.size() != 4)
        return Usage("four arguments are needed");
    std::string const& repository = arguments[0];
    std::string const& model = arguments[1];
    std::string const& file = arguments[2];
    std::string const& stream = arguments[3];

    // Registration has to come before the model's renderer is looked up by name, so it is done
    // ahead of all job work.
    if (!classic::RegisterClassicRenderers())
        return Fail("the older build's renderers cannot be registered");
    try {
        std::string problem;
        // A failed load can be reported through the problem text as well as by an exception, so
        // the text is checked before job.info and job.settings are dereferenced.
        ModelJob const job = LoadRepositoryModelJob(repository, model.c_str(), choices, problem);
        if (!problem.empty())
            return Fail(problem);
        ASharedObjectPtr<IRasterFormat> deviceFormat;
        ARasterPageSetup const setup = ModelPageSetup(*job.info, *job.settings, deviceFormat);

        int const in = open(file.c_str(), O_RDONLY | O_CLOEXEC);
        if (in < 0)
            return Fail(file + ": cannot open");
        ARasterPage page;
        // The page reads from this descriptor while rendering, so it stays open until RenderStream
        // has returned or thrown.
        page.Init(setup, in);
        if (!page.OpenRaster()) {
            close(in);
            return Fail(file + ": not a CUPS raster stream");
        }
        std::string const bundlePath = BundleOf(repository);
        trvutils::ABundle const bundle = bundlePath.empty()
            ? trvutils::ABundle()
            : trvutils::ABundle(trvutils::AUrl(AQVString(bundlePath.c_str()), true, kCFURLPOSIXPathStyle));
        ACupsOptions options;
        // The source points at the bands, which are built on the page; all three must outlive the
        // RenderStream call. The options are left empty: the job's choices came in through --set.
        JobBands bands(page, options, *job.info, AQVString(bundlePath.c_str()));
        ARasterDataSourceImplCUPS source(&bands);

        // Opened only after the input has proved to be a raster stream, because O_TRUNC empties an
        // existing file: a wrong input leaves an earlier stream untouched.
        int const out = open(stream.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (out < 0) {
            close(in);
            return Fail(stream + ": cannot write");
        }
        std::uint64_t pages = 0;
        // The descriptors are plain integers that no destructor closes, so this inner block closes
        // both and passes the exception on to the outer handler, which prints it.
        try {
            pages = RenderStream(*job.info, *job.settings, bundle, 2, source, page, out);
        } catch (...) {
            close(out);
            close(in);
            throw;
        }
        close(in);
        // A write error may surface only when the file is closed, so success is not reported
        // before this check.
        if (close(out) != 0)
            return Fail(stream + ": cannot write");
        // Known only after rendering, since the page headers are read on the way; the output file
        // already exists by then.
        if (page.GetPageNumber() == 0)
            return Fail(file + ": no page header reads");
        std::printf("%llu page%s rendered into %s\n", static_cast<unsigned long long>(pages), pages == 1 ? "" : "s",
                    stream.c_str());
    } catch (std::exception const& e) {
        return Fail(file + ": " + e.what());
    }
    return 0;
}
