// The print-queue view's information dictionaries of 50 queues against the
// same request made directly with libcups, in one run, rounds alternating:
// the view at most 1.5 times the direct request's time. The queues' address
// lists (PPD files of the file: queues) are read at the view's first call
// and kept; the rounds measure the calls after it.
//
// Run as root: BM_QueueView starts bench/selection/queue-view.sh (a private
// scheduler on 127.0.0.1:631 in namespaces of its own), which runs this
// program's BM_QueueViewInside inside them.
#include "Brannock.h"

#include <testsupport/TreePaths.h>

#include <benchmark/benchmark.h>
#include <testsupport/SmokeIterations.h>
#include <cups/cups.h>

#include <unistd.h>

#include <chrono>
#include <clocale>
#include <cstdlib>
#include <stdexcept>
#include <ctime>
#include <string>

namespace {

double CpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

// CUPS-Get-Printers to the local server, every value read: what the view
// asks, without its dictionaries.
size_t DirectRequest()
{
    http_t* http = httpConnect2("127.0.0.1", 631, nullptr, AF_UNSPEC, HTTP_ENCRYPTION_IF_REQUESTED, 1, 30000, nullptr);
    if (http == nullptr)
        return 0;
    ipp_t* request = ippNewRequest(IPP_OP_CUPS_GET_PRINTERS);
    ippSetRequestId(request, 69);
    std::setlocale(LC_ALL, "");
    cups_lang_t* language = cupsLangGet(nullptr);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_CHARSET, "attributes-charset", nullptr,
                 cupsLangEncoding(language));
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_LANGUAGE, "attributes-natural-language", nullptr,
                 language ? language->language : "en");
    cupsLangFree(language);
    ipp_t* response = cupsDoFileRequest(http, request, "/admin/", nullptr);
    size_t queues = 0, bytes = 0;
    for (ipp_attribute_t* a = response ? ippFirstAttribute(response) : nullptr; a; a = ippNextAttribute(response)) {
        const char* name = ippGetName(a);
        if (name == nullptr) {
            ++queues;
            continue;
        }
        const char* text = ippGetString(a, 0, nullptr);
        bytes += std::char_traits<char>::length(name) + (text ? std::char_traits<char>::length(text) : 0);
    }
    benchmark::DoNotOptimize(bytes);
    ippDelete(response);
    httpClose(http);
    return queues + 1;
}

void BM_QueueViewInside(benchmark::State& state)
{
    if (std::getenv("QUEUE_VIEW_BENCH_INSIDE") == nullptr) {
        state.SkipWithError("runs inside bench/selection/queue-view.sh");
        return;
    }
    auto* view = new brannock::Brannock();
    CFDictionaryRef first = view->getPrinterInfoDict();
    CFIndex listed = CFDictionaryGetCount(first);
    CFRelease(first);
    if (listed != 50 || DirectRequest() != 50) {
        state.SkipWithError("the scheduler does not list 50 queues");
        return;
    }
    double viewWall = 0, directWall = 0, viewCpu = 0, directCpu = 0;
    using Clock = std::chrono::steady_clock;
    for (auto _ : state) {
        Clock::time_point t0 = Clock::now();
        double c0 = CpuSeconds();
        benchmark::DoNotOptimize(DirectRequest());
        Clock::time_point t1 = Clock::now();
        double c1 = CpuSeconds();
        CFDictionaryRef info = view->getPrinterInfoDict();
        benchmark::DoNotOptimize(info);
        CFRelease(info);
        Clock::time_point t2 = Clock::now();
        double c2 = CpuSeconds();
        directWall += std::chrono::duration<double>(t1 - t0).count();
        viewWall += std::chrono::duration<double>(t2 - t1).count();
        directCpu += c1 - c0;
        viewCpu += c2 - c1;
    }
    double n = static_cast<double>(state.iterations());
    state.counters["view_ms"] = viewWall / n * 1e3;
    state.counters["libcups_ms"] = directWall / n * 1e3;
    state.counters["view_per_libcups"] = viewWall / directWall;  // target: at most 1.5
    state.counters["view_cpu_ms"] = viewCpu / n * 1e3;
    state.counters["libcups_cpu_ms"] = directCpu / n * 1e3;
    view->release();
}
BENCHMARK(BM_QueueViewInside)->Iterations(testsupport::SmokeIterations(200))->Unit(benchmark::kMillisecond);

void BM_QueueView(benchmark::State& state)
{
    if (std::getenv("QUEUE_VIEW_BENCH_INSIDE") != nullptr) {
        state.SkipWithError("already inside");
        return;
    }
    if (geteuid() != 0) {
        state.SkipWithError("the view runs beside a private cupsd on port 631: needs root");
        return;
    }
    char self[4096];
    ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0) {
        state.SkipWithError("cannot find this program");
        return;
    }
    std::string script;
    try {
        script = testsupport::SourcePath("bench/selection/queue-view.sh");
    } catch (const std::exception& e) {
        state.SkipWithError(e.what());
        return;
    }
    std::string command =
        "sh '" + script + "' '" + std::string(self, static_cast<size_t>(n)) + "' --benchmark_filter=BM_QueueViewInside";
    for (auto _ : state) {
        if (std::system(command.c_str()) != 0)
            state.SkipWithError("queue-view.sh failed");
    }
}
BENCHMARK(BM_QueueView)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
