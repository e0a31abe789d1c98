// The page loop from raster file to command stream, one run: trv-raster
// --render renders the sample label's normal (RGB, 600 dpi) and best (RGBW,
// 1200 dpi) pages onto /dev/null, each in a child that loads the model and
// the job settings from the bundle. Beside it, as the peer, cups-filters'
// rastertoescpx renders pdftoraster's 8-bit CMYK page of the same label at
// the same two resolutions through a minimal PPD of ours. Counters: the
// seconds of each side (both pages), our share of the peer's time (targets:
// at most 0.10 at 600 dpi, 0.06 at 1200 dpi) and the peak resident memory of a child rendering one page
// in MB (target for ours: at most 32).
#include "../ChildRun.h"

#include <testsupport/TempFolder.h>
#include <testsupport/TreePaths.h>

#include <benchmark/benchmark.h>


#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// Raises unless the child exits with 0.
ChildRun Run(const std::vector<std::string>& args, const std::string& out, const std::string& ppd = {})
{
    const ChildRun r = RunChild(args, out, ppd);
    if (r.exitCode != 0)
        throw std::runtime_error(args[0] + " failed");
    return r;
}

std::string const kPdf = testsupport::SourcePath("data/samples/disc-label.pdf");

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
    const std::string ours = testsupport::SourcePath("driver/render/tests/data/disc-label.ppd");
    const std::string peer = testsupport::SourcePath("tools/trv-raster/bench/peer-inkjet.ppd");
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
            const ChildRun o = Run({testsupport::BuildPath(TRV_RASTER_TOOL), "--set", std::string("QVPrintQuality=") + p.quality, "--render",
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
            state.counters[std::string("ours_per_peer_") + p.quality] = o.seconds / q.seconds;
        }
    }
    state.counters["ours_s"] = ourSeconds;
    state.counters["peer_s"] = peerSeconds;
    state.counters["ours_per_peer"] = ourSeconds / peerSeconds;
    state.counters["ours_peak_MB"] = ourPeak;                    // target <= 32
    state.counters["peer_peak_MB"] = peerPeak;
}
BENCHMARK(BM_RenderLabelBesidePeer)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace
