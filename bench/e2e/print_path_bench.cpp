// The print path of a label, one run of each side by side:
// - the raster to stream half: BM_RenderLabelBesidePeer, the benchmark of
//   tools/trv-raster/bench compiled into this program (the pages made once
//   by pdftoraster at 600 and 1200 dpi, the page loop against the peer
//   filter; target: ours at most 0.25 of the peer's time, peak at most 32 MB);
// - the whole job: the driver program fed the PDF, running pdftoraster into
//   its page loop as the scheduler runs a queue's filters, against
//   pdftoraster alone, at normal and best quality. It is
//   bench/rasterjob/whole-job.sh beside a private cupsd on port 8671 (the job
//   reads the queue's PPD from it), so it needs root. Counters: the ratio of
//   each quality (target at most 1.15) and the driver's peak memory in MB
//   (target at most 32).
#include <testsupport/TreePaths.h>

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>

namespace {

struct WholeJob {
    double pdftorasterSeconds = 0;
    double jobSeconds = 0;
    double peakMB = 0;
};

std::string Quote(const std::string& s)
{
    std::string q = "'";
    for (char c : s)
        q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

// One run of whole-job.sh; raises with its output unless it ends well.
WholeJob RunWholeJob(const std::string& options)
{
    using testsupport::SourcePath;
    const std::string driver = testsupport::BuildPath(TRV_DRIVER_PROGRAM);
    const std::string command = Quote(SourcePath("testsupport/cupsd/private-cupsd.sh")) + " --port 8671" +
                                " --filter " + Quote(driver) + " --ppd " +
                                Quote(SourcePath("tools/trv-ppd/varnholt-quenby.ppd")) + " -- " +
                                Quote(SourcePath("bench/rasterjob/whole-job.sh")) + " " + Quote(driver) + " " +
                                Quote(SourcePath("data/samples/disc-label.pdf")) + " " + Quote(options) + " 2>&1";
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    if (!pipe)
        throw std::runtime_error("cannot run whole-job.sh");
    WholeJob r;
    std::string output;
    char line[512];
    while (std::fgets(line, sizeof line, pipe.get())) {
        output += line;
        std::sscanf(line, "pdftoraster alone: %lf s", &r.pdftorasterSeconds);
        std::sscanf(line, "whole job: %lf s", &r.jobSeconds);
        std::sscanf(line, "driver peak RSS: %lf MB", &r.peakMB);
    }
    if (pclose(pipe.release()) != 0 || r.pdftorasterSeconds <= 0 || r.jobSeconds <= 0)
        throw std::runtime_error("whole-job.sh " + options + " failed:\n" + output);
    return r;
}

void BM_WholeJobBesidePdftoraster(benchmark::State& state)
{
    if (geteuid() != 0) {
        state.SkipWithError("the whole job runs beside a private cupsd: needs root");
        return;
    }
    double peak = 0;
    for (auto _ : state) {
        for (const char* quality : {"normal", "best"}) {
            const std::string q = quality;
            const WholeJob r = RunWholeJob(q == "best" ? "OutputMode=best" : "");
            state.counters["pdftoraster_s_" + q] = r.pdftorasterSeconds;
            state.counters["job_s_" + q] = r.jobSeconds;
            state.counters["job_per_pdftoraster_" + q] = r.jobSeconds / r.pdftorasterSeconds;  // target <= 1.15
            state.counters["job_peak_MB_" + q] = r.peakMB;
            peak = std::max(peak, r.peakMB);
        }
    }
    state.counters["job_peak_MB"] = peak;  // target <= 32
}
BENCHMARK(BM_WholeJobBesidePdftoraster)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace
