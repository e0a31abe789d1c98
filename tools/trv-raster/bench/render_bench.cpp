// The page loop from raster file to command stream: trv-raster --render
// renders the normal (600 dpi) and best (1200 dpi) pages of the sample label
// and of a photo-like label (bench/rasterjob/make-photo-label.py) onto
// /dev/null, each in a child that loads the model and the job settings from
// the bundle and converts the rows through the colour profile the queue's
// PPD names for the quality (the bundle's "Quenby Printable Disc Matte"),
// as a job does. Both pages are asked of pdftoraster as RGB, as the job
// asks: the best page gets its W channel in the driver. Beside it, as the
// peer, cups-filters' rastertoescpx renders pdftoraster's 8-bit CMYK page of
// the same label at the same two resolutions through a minimal PPD of ours. Each round runs
// every side once in turn (paired runs) and the counters are medians of
// TRV_BENCH_ROUNDS rounds (default 5): the CPU seconds (user and system) of
// each side, which a loaded machine disturbs far less than wall time, our
// share of the peer's CPU (targets: at most 0.10 at 600 dpi, 0.06 at 1200
// dpi), the same share of wall time, and the peak resident memory of a child
// rendering one page in MB (target for ours: at most 32). The set-up
// floor: each side run on a stream without pages (ours loads the model and
// the job settings, then finds no page), and the page work, each side's CPU
// less its floor, with our share of the peer's (ours_page_cpu_per_peer_*,
// proposed targets: 0.10 at 600 dpi, 0.06 at 1200 dpi). With
// TRV_BENCH_BASELINE_RASTER naming another build of trv-raster, each round
// runs it too and ours_cpu_per_base_<quality> compares the two.
#include "../ChildRun.h"

#include <testsupport/TempFolder.h>
#include <testsupport/TreePaths.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <utility>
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

std::string Raster(const testsupport::TempFolder& work, const std::string& pdf, const std::string& name,
                   const std::string& ppd, const std::string& options)
{
    const std::string out = work / name;
    Run({TRV_PDFTORASTER, "1", "bench", "disc-label", "1", options, pdf}, out, ppd);
    return out;
}

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n == 0 ? 0 : n % 2 != 0 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

int Rounds()
{
    const char* text = std::getenv("TRV_BENCH_ROUNDS");
    const int n = text != nullptr ? std::atoi(text) : 5;
    return std::clamp(n, 1, 100);
}

void BM_RenderLabelBesidePeer(benchmark::State& state)
{
    testsupport::TempFolder work;
    const std::string ours = testsupport::SourcePath("driver/render/tests/data/disc-label.ppd");
    const std::string peer = testsupport::SourcePath("tools/trv-raster/bench/peer-inkjet.ppd");
    const char* baselineTool = std::getenv("TRV_BENCH_BASELINE_RASTER");
    const std::string baseline = baselineTool != nullptr ? baselineTool : "";
    const std::string label = testsupport::SourcePath("data/samples/disc-label.pdf");
    const std::string photo = work / "photo.pdf";
    Run({"/usr/bin/python3", testsupport::SourcePath("bench/rasterjob/make-photo-label.py"), photo}, "/dev/null");
    const std::string profile =
        testsupport::BuildPath("Platterline.bundle/Contents/Resources/ICCProfiles/QuenbyDiscMatte.icc");
    struct Page {
        std::string name;  // the counters' suffix
        const char* quality;
        std::string ourRaster, peerRaster;
    };
    std::vector<Page> pages;
    // A smoke run (bench/smoke.sh) takes the normal pages only.
    const bool smoke = std::getenv("TRV_BENCH_SMOKE") != nullptr;
    for (const auto& [prefix, pdf] : {std::pair<std::string, std::string>{"", label}, {"photo_", photo}})
        for (const auto& [quality, dpi] : {std::pair<const char*, const char*>{"normal", "600"}, {"best", "1200"}}) {
            if (smoke && std::string(quality) == "best")
                continue;
            pages.push_back({prefix + quality, quality,
                             Raster(work, pdf, prefix + quality + ".ras", ours,
                                    std::string("Resolution=") + dpi + "dpi ColorModel=RGB"),
                             Raster(work, pdf, prefix + "peer" + dpi + ".ras", peer,
                                    std::string("Resolution=") + dpi + "dpi ColorModel=CMYK")});
        }
    // Per quality and side: the figures of every round.
    struct Series {
        std::vector<double> seconds, cpu, peak, cpuShare, wallShare, baseCpu, baseShare;
    };
    std::vector<Series> ourSeries(pages.size()), peerSeries(pages.size());
    // A stream of no page: the sync word alone.
    const std::string noPages = work / "no-pages.ras";
    testsupport::WriteFile(noPages, "RaS2");
    std::vector<double> ourFloor, peerFloor;
    std::vector<std::vector<double>> pageShare(pages.size());
    const auto render = [&](const std::string& tool, const Page& p) {
        return Run({tool, "--set", std::string("QVPrintQuality=") + p.quality, "--profile", profile, "--render",
                    "/dev/null", p.ourRaster},
                   "/dev/null");
    };
    for (auto _ : state) {
        for (int round = 0; round < Rounds(); ++round) {
            // Without pages both sides end with an error: only their CPU counts.
            const double ourEmpty =
                RunChild({testsupport::BuildPath(TRV_RASTER_TOOL), "--render", "/dev/null", noPages}).cpuSeconds;
            const double peerEmpty =
                RunChild({TRV_PEER_FILTER, "1", "bench", "disc-label", "1", "", noPages}, "/dev/null", peer).cpuSeconds;
            ourFloor.push_back(ourEmpty);
            peerFloor.push_back(peerEmpty);
            for (std::size_t i = 0; i < pages.size(); ++i) {
                const Page& p = pages[i];
                const ChildRun o = render(testsupport::BuildPath(TRV_RASTER_TOOL), p);
                const ChildRun q =
                    Run({TRV_PEER_FILTER, "1", "bench", "disc-label", "1", "", p.peerRaster}, "/dev/null", peer);
                Series& s = ourSeries[i];
                s.seconds.push_back(o.seconds);
                s.cpu.push_back(o.cpuSeconds);
                s.peak.push_back(o.peakMB);
                s.cpuShare.push_back(o.cpuSeconds / q.cpuSeconds);
                s.wallShare.push_back(o.seconds / q.seconds);
                pageShare[i].push_back((o.cpuSeconds - ourEmpty) / (q.cpuSeconds - peerEmpty));
                peerSeries[i].seconds.push_back(q.seconds);
                peerSeries[i].cpu.push_back(q.cpuSeconds);
                peerSeries[i].peak.push_back(q.peakMB);
                if (!baseline.empty()) {
                    const ChildRun b = render(baseline, p);
                    s.baseCpu.push_back(b.cpuSeconds);
                    s.baseShare.push_back(o.cpuSeconds / b.cpuSeconds);
                }
            }
        }
    }
    double ourPeak = 0, peerPeak = 0;
    for (std::size_t i = 0; i < pages.size(); ++i) {
        const std::string q = pages[i].name;
        const Series& s = ourSeries[i];
        state.counters["ours_s_" + q] = Median(s.seconds);
        state.counters["peer_s_" + q] = Median(peerSeries[i].seconds);
        state.counters["ours_cpu_s_" + q] = Median(s.cpu);
        state.counters["peer_cpu_s_" + q] = Median(peerSeries[i].cpu);
        state.counters["ours_peak_MB_" + q] = Median(s.peak);
        state.counters["peer_peak_MB_" + q] = Median(peerSeries[i].peak);
        // Targets: normal (600 dpi) at most 0.10, best (1200 dpi) 0.06, for
        // either label.
        state.counters["ours_cpu_per_peer_" + q] = Median(s.cpuShare);
        state.counters["ours_per_peer_" + q] = Median(s.wallShare);
        state.counters["ours_page_cpu_per_peer_" + q] = Median(pageShare[i]);
        if (!baseline.empty()) {
            state.counters["base_cpu_s_" + q] = Median(s.baseCpu);
            state.counters["ours_cpu_per_base_" + q] = Median(s.baseShare);
        }
        ourPeak = std::max(ourPeak, Median(s.peak));
        peerPeak = std::max(peerPeak, Median(peerSeries[i].peak));
    }
    state.counters["ours_setup_cpu_s"] = Median(ourFloor);
    state.counters["peer_setup_cpu_s"] = Median(peerFloor);
    state.counters["ours_peak_MB"] = ourPeak;  // target <= 32
    state.counters["peer_peak_MB"] = peerPeak;
}
BENCHMARK(BM_RenderLabelBesidePeer)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace
