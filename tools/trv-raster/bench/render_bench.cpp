// The page loop from raster file to command stream, one run: trv-raster
// --render renders the sample label's normal (RGB, 600 dpi) and best (RGBW,
// 1200 dpi) pages onto /dev/null, each in a child that loads the model and
// the job settings from the bundle. Beside it, as the peer, cups-filters'
// rastertoescpx renders pdftoraster's 8-bit CMYK page of the same label at
// the same two resolutions through a minimal PPD of ours. Counters: the
// seconds of each side (both pages), our share of the peer's time (target
// at most 0.25) and the peak resident memory of a child rendering one page
// in MB (target for ours: at most 32).
#include <testsupport/TempFolder.h>

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

struct ChildRun {
    double seconds = 0;
    double peakMB = 0;
};

// Runs a program with stdin from `in` (or none), stdout into `out` and
// stderr into /dev/null; raises unless it exits with 0.
ChildRun Run(const std::vector<std::string>& args, const std::string& out, const std::string& ppd = {},
             const std::string& in = {})
{
    const auto start = std::chrono::steady_clock::now();
    const pid_t child = fork();
    if (child == 0) {
        const int fd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int null = open("/dev/null", O_RDWR);
        const int input = in.empty() ? null : open(in.c_str(), O_RDONLY);
        if (fd < 0 || null < 0 || input < 0 || dup2(input, 0) < 0 || dup2(fd, 1) < 0 || dup2(null, 2) < 0)
            _exit(127);
        if (!ppd.empty())
            setenv("PPD", ppd.c_str(), 1);
        std::vector<char*> argv;
        for (const std::string& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    if (child < 0 || wait4(child, &status, 0, &usage) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw std::runtime_error(args[0] + " failed");
    ChildRun r;
    r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    r.peakMB = static_cast<double>(usage.ru_maxrss) / 1024.0;  // kilobytes on Linux
    return r;
}

const char kPdf[] = TRV_SOURCE_DIR "/data/samples/disc-label.pdf";

std::string Raster(const testsupport::TempFolder& work, const std::string& name, const std::string& ppd,
                   const std::string& options)
{
    const std::string out = work / name;
    Run({TRV_PDFTORASTER, "1", "bench", "disc-label", "1", options, kPdf}, out, ppd);
    return out;
}

void BM_RenderLabelBesidePeer(benchmark::State& state)
{
    testsupport::TempFolder work;
    const std::string ours = TRV_SOURCE_DIR "/driver/render/tests/data/disc-label.ppd";
    const std::string peer = TRV_SOURCE_DIR "/tools/trv-raster/bench/peer-inkjet.ppd";
    struct Page {
        const char* quality;
        std::string ourRaster, peerRaster;
    };
    std::vector<Page> pages{
        {"normal", Raster(work, "normal.ras", ours, "Resolution=600dpi ColorModel=RGB"),
         Raster(work, "peer600.ras", peer, "Resolution=600dpi ColorModel=CMYK")},
        {"best", Raster(work, "best.ras", ours, "Resolution=1200dpi ColorModel=RGBW"),
         Raster(work, "peer1200.ras", peer, "Resolution=1200dpi ColorModel=CMYK")},
    };
    double ourSeconds = 0, peerSeconds = 0, ourPeak = 0, peerPeak = 0;
    for (auto _ : state) {
        for (const Page& p : pages) {
            const ChildRun o = Run({TRV_RASTER_TOOL, "--set", std::string("QVPrintQuality=") + p.quality, "--render",
                                    "/dev/null", p.ourRaster},
                                   "/dev/null");
            const ChildRun q = Run({TRV_PEER_FILTER, "1", "bench", "disc-label", "1", "", p.peerRaster}, "/dev/null", peer);
            ourSeconds += o.seconds;
            peerSeconds += q.seconds;
            ourPeak = std::max(ourPeak, o.peakMB);
            peerPeak = std::max(peerPeak, q.peakMB);
            state.counters[std::string("ours_s_") + p.quality] = o.seconds;
            state.counters[std::string("peer_s_") + p.quality] = q.seconds;
            state.counters[std::string("ours_peak_MB_") + p.quality] = o.peakMB;
        }
    }
    state.counters["ours_s"] = ourSeconds;
    state.counters["peer_s"] = peerSeconds;
    state.counters["ours_per_peer"] = ourSeconds / peerSeconds;  // target <= 0.25
    state.counters["ours_peak_MB"] = ourPeak;                    // target <= 32
    state.counters["peer_peak_MB"] = peerPeak;
}
BENCHMARK(BM_RenderLabelBesidePeer)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace
