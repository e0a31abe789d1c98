// The print path of a label, one run of each side by side:
// - the raster to stream half: BM_RenderLabelBesidePeer, the benchmark of
//   tools/trv-raster/bench compiled into this program (the pages made once
//   by pdftoraster at 600 and 1200 dpi, the page loop against the peer
//   filter; target: ours at most 0.10 of the peer's CPU at 600 dpi, 0.06 at
//   1200 dpi; ours_page_cpu_per_peer_* holds the same targets proposed for
//   the page work alone, each side's set-up floor taken off);
// - the whole job: bench/rasterjob/print-job.sh on the driver as the
//   package installs it (its colour profiles where the queue's PPD names
//   them), beside a private cupsd on port 8705 (the job reads the queue's
//   PPD from it), so it needs root: the queue's filter (the start program,
//   which runs the job program) fed the PDF as the scheduler runs a
//   queue's filters, its stream drained at full speed and at a printer's 5
//   MB/s, against pdftoraster alone, for the sample label, a photo-like
//   label and 10 pages of each at normal and best quality. Its counters,
//   per case: the job's time per pdftoraster's (targets at full speed: one
//   label at most 1.10 normal, 1.05 best; 10 pages at most 1.15), the
//   driver's peak memory in MiB (at most 16 normal,
//   20 best, flat in pages and readers), its heap and stacks at that peak
//   (driver_heap_MiB: the part that is the driver's own work, the rest being
//   mapped program and library pages; proposed targets at most 8 normal,
//   12.5 best, against the peer filter's whole process of about 10), the
//   job's, and the driver's CPU against the slow reader per its CPU against
//   the fast one (at most 1.1). Beside them the peer's whole chain
//   (pdftoraster's CMYK into rastertoescpx) on the same document:
//   job_per_peer_chain and job_cpu_per_peer_chain, the job's time and CPU
//   per the chain's (proposed, for one label: CPU at most 0.80 normal and
//   0.75 best; the job pays the driver's start-up of about 0.15 s CPU that
//   cannot overlap the rendering, as the rasterizer's options come from the
//   model and the printer must be ready first);
// - the older build's job beside the driver's: BM_OlderJobBesideNewer.
#include <testsupport/TreePaths.h>

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>

namespace {

std::string Quote(const std::string& s)
{
    std::string q = "'";
    for (char c : s)
        q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

// Runs print-job.sh on the driver as the package installs it, beside a
// private cupsd (bench/rasterjob/installed-job.sh), with `environment`
// (shell assignments) before it; its counters go into the state's. False,
// with the state skipped, when it cannot run or fails.
bool RunPrintJob(benchmark::State& state, std::string const& environment)
{
    if (geteuid() != 0) {
        state.SkipWithError("the whole job runs beside a private cupsd: needs root");
        return false;
    }
    using testsupport::SourcePath;
    const std::string command = environment + " " + Quote(SourcePath("bench/rasterjob/installed-job.sh")) + " " +
        Quote(testsupport::BuildPath(".")) + " " + Quote(SourcePath("bench/rasterjob/print-job.sh")) + " " +
        Quote(testsupport::BuildPath(TRV_JOB_METER)) + " " + Quote(SourcePath("data/samples/disc-label.pdf")) + " 2>&1";
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    if (!pipe) {
        state.SkipWithError("cannot run print-job.sh");
        return false;
    }
    std::string output;
    char line[512];
    while (std::fgets(line, sizeof line, pipe.get())) {
        char name[200];
        double value = 0;
        if (std::sscanf(line, "counter %199s %lf", name, &value) == 2)
            state.counters[name] = value;
        else
            output += line;
    }
    std::fputs(output.c_str(), stdout);
    if (pclose(pipe.release()) != 0) {
        state.SkipWithError("print-job.sh failed");
        return false;
    }
    return true;
}

void BM_WholeJobBesidePdftoraster(benchmark::State& state)
{
    for (auto _ : state) {
        if (!RunPrintJob(state, ""))
            return;
    }
}
BENCHMARK(BM_WholeJobBesidePdftoraster)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

// The older build's job (platterline-classic) beside the driver's on the
// same label and options, each round running both in turn (the driver's
// readers "fast" and "slow", the older job's "fast0" and "slow0"): its
// time per the driver's at full speed (target: at most 1.2) and its peak
// memory (target: at most 32 MiB), at normal and best quality.
void BM_OlderJobBesideNewer(benchmark::State& state)
{
    // The older build as installed beside the driver.
    const std::string older = TRV_INSTALLED_OLDER_PROGRAM;
    for (auto _ : state) {
        if (!RunPrintJob(state, "TRV_BENCH_PAGE_ROUNDS=0 TRV_BENCH_BASELINE=" + Quote(older)))
            return;
    }
    for (char const* quality : {"normal", "best"}) {
        std::string const key = std::string("label_") + quality;
        double const newer = state.counters[key + "_fast_job_per_pdftoraster"];
        if (newer > 0)
            state.counters[key + "_older_per_newer"] = state.counters[key + "_fast0_job_per_pdftoraster"] / newer;
    }
}
BENCHMARK(BM_OlderJobBesideNewer)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace
