// The model database's lookups of one model whose file extends a family
// file that extends a default file (property lists, then XML):
// - the first lookup: read, decipher, parse and merge the three files;
// - the same three clear files parsed alone;
// - a lookup once the model's tree is kept;
// - the first lookup and the clear parse paired in each round, so that both
//   meet the same heap (the process keeps every tree it built, and the
//   setup of each round frees its buffers in between), with a third peer:
//   the stored files read and the clear ones parsed, and the clear parse
//   once more right after a parse (warm: the same heap and caches as the
//   loop of the parse alone). Their medians, the ratios of the medians and
//   the minor page faults each took are reported as counters;
// - the first lookup and the first parse of a process (cold), each in a
//   fresh process of this program, in turn, with the second parse of the
//   parsing process (warm) beside them.
// The times differ between these designs mostly by the fresh pages each
// side touches (a first lookup keeps its trees; the warm parse reuses the
// memory it freed), and a first touch costs tens of microseconds in a
// virtual machine: the faults counters show it. The work itself, free of
// the heap's state and of the load, is the count of instructions, e.g.
//   valgrind --tool=callgrind --toggle-collect='ADMModelInfoImp::newInfoFromTable*'
//     bench/modeldb_bench --benchmark_filter=BM_FirstLookup/xml
// (divided by the 300 lookups) against the same with
// --toggle-collect='*ParseAll*' on BM_ParseClearFilesAlone/xml with
// --benchmark_min_time=0.01 (one parse).
#include <Core/DMModelDatabase.h>
#include <Core/DMModelInfo.h>
#include <Core/DMXML.h>

#include "xml/ADMXMLNodeImp.h"

#include <testsupport/TempFolder.h>

#include <benchmark/benchmark.h>
#include <testsupport/SmokeIterations.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct File {
    std::string name, clear;
};

std::string Plist(const std::string& body)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>" + body + "</dict></plist>\n";
}
std::string Entries(const std::string& prefix, int n)
{
    std::string out;
    for (int k = 0; k < n; ++k)
        out += "<key>" + prefix + std::to_string(k) + "</key><string>value " + std::to_string(k) + "</string>";
    return out;
}
std::string Elements(const std::string& prefix, int n)
{
    std::string out;
    for (int k = 0; k < n; ++k)
        out +=
            "<" + prefix + std::to_string(k) + ">value " + std::to_string(k) + "</" + prefix + std::to_string(k) + ">";
    return out;
}

// Three files of about 2 KB each, like the shipped ones.
std::vector<File> Chain(bool xml)
{
    if (!xml) {
        return {{"Bench",
                 Plist("<key>Parent</key><string>Family</string><key>Information</key><dict>" + Entries("Own", 30) +
                       "</dict>")},
                {"Family",
                 Plist("<key>Parent</key><string>Base</string><key>Information</key><dict>" + Entries("Family", 30) +
                       "</dict><key>DeviceClass</key><dict>" + Entries("Class", 10) + "</dict>")},
                {"Base", Plist("<key>Information</key><dict>" + Entries("Base", 40) + "</dict>")}};
    }
    const std::string head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Model>";
    return {{"Bench", head + "<Parent>Family</Parent><Information>" + Elements("Own", 30) + "</Information></Model>"},
            {"Family",
             head + "<Parent>Base</Parent><Information>" + Elements("Family", 30) +
                 "</Information><DeviceClass name=\"printer\">" + Elements("Class", 10) + "</DeviceClass></Model>"},
            {"Base", head + "<Information>" + Elements("Base", 40) + "</Information></Model>"}};
}

CFStringRef Str(const std::string& s)
{
    return CFStringCreateWithCString(nullptr, s.c_str(), kCFStringEncodingUTF8);
}

// Enciphers the chain into folder/table; the paths of the stored files.
std::vector<std::string> StoreTable(const std::string& folder, const std::string& table, const std::vector<File>& files)
{
    std::vector<std::string> paths;
    ADMPrivateModelInfoManager* manager = ADMPrivateModelInfoManager::sharedManager();
    for (const File& file : files) {
        CFStringRef name = Str(file.name);
        CFStringRef real = manager->infoFileManager()->copyRealFileNameForFile(name);
        CFRelease(name);
        CFDataRef clear = CFDataCreate(nullptr, reinterpret_cast<const UInt8*>(file.clear.data()),
                                       static_cast<CFIndex>(file.clear.size()));
        CFDataRef secret = manager->secureData()->encryptData(clear, ADMSecureData::kContentsCipher);
        CFRelease(clear);
        char path[4096];
        CFStringGetCString(real, path, sizeof path, kCFStringEncodingUTF8);
        paths.push_back(folder + "/" + table + "/" + path);
        testsupport::WriteFile(paths.back(),
                               std::string(reinterpret_cast<const char*>(CFDataGetBytePtr(secret)),
                                           static_cast<std::size_t>(CFDataGetLength(secret))));
        CFRelease(secret);
        CFRelease(real);
    }
    return paths;
}

void ParseAll(const std::vector<CFDataRef>& data, ADMXMLParser* parser)
{
    for (CFDataRef bytes : data) {
        if (parser) {
            ADMXMLElementImp* element = parser->newRootFromData(bytes, nullptr);
            benchmark::DoNotOptimize(element);
            if (element)
                element->release();
        } else {
            CFPropertyListRef plist =
                CFPropertyListCreateWithData(nullptr, bytes, kCFPropertyListMutableContainers, nullptr, nullptr);
            benchmark::DoNotOptimize(plist);
            if (plist)
                CFRelease(plist);
        }
    }
}

std::vector<CFDataRef> ClearData(const std::vector<File>& files)
{
    std::vector<CFDataRef> data;
    for (const File& file : files) {
        data.push_back(CFDataCreate(nullptr, reinterpret_cast<const UInt8*>(file.clear.data()),
                                    static_cast<CFIndex>(file.clear.size())));
    }
    return data;
}

// The peer of a first lookup: the same stored files read with plain system
// calls (their bytes are dropped), then the clear files parsed.
void ReadAll(const std::vector<std::string>& paths)
{
    char buffer[8192];
    for (const std::string& path : paths) {
        const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            continue;
        struct stat st;
        if (fstat(fd, &st) == 0) {
            while (read(fd, buffer, sizeof buffer) > 0) {
            }
        }
        close(fd);
    }
}

double Median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::nth_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2), values.end());
    return values[values.size() / 2];
}

// Each iteration registers a table of its own, so every lookup is a first one.
// What a first lookup builds: the table's merged tree and one leaf of it,
// released when it goes.
struct MergedLookup {
    MergedLookup(ADMModelInfoImp* info, CFStringRef table)
        : tree(info->newInfoFromTable(table)), leaf(tree ? tree->newInfoForPath(CFSTR("Information/Base39")) : nullptr)
    {
    }
    ~MergedLookup()
    {
        if (leaf)
            leaf->release();
        if (tree)
            tree->release();
    }
    MergedLookup(const MergedLookup&) = delete;
    MergedLookup& operator=(const MergedLookup&) = delete;

    ADMInfo* const tree;
    ADMInfo* const leaf;
};

void BM_FirstLookup(benchmark::State& state, bool xml)
{
    testsupport::TempFolder root;
    const std::vector<File> files = Chain(xml);
    CFStringRef folder = Str(root.Path());
    static int n = 0;  // table names stay unique over repetitions: the manager keeps every tree
    for (auto _ : state) {
        state.PauseTiming();
        const std::string table = (xml ? "X" : "P") + std::to_string(n++);
        StoreTable(root.Path(), table, files);
        CFStringRef t = Str(table);
        ADMModelInfoManager::registerTable(t, folder);
        ADMModelInfoImp* info = ADMModelInfoManager::newModelInfoWithModelName(CFSTR("Bench"));
        state.ResumeTiming();
        {
            const MergedLookup lookup(info, t);
            if (!lookup.leaf)
                state.SkipWithError("no merged tree");
            state.PauseTiming();
        }
        info->release();
        CFRelease(t);
        state.ResumeTiming();
    }
    CFRelease(folder);
}
BENCHMARK_CAPTURE(BM_FirstLookup, plist, false)->Iterations(testsupport::SmokeIterations(300));
BENCHMARK_CAPTURE(BM_FirstLookup, xml, true)->Iterations(testsupport::SmokeIterations(300));

void BM_ParseClearFilesAlone(benchmark::State& state, bool xml)
{
    const std::vector<CFDataRef> data = ClearData(Chain(xml));
    ADMXMLParser* parser = xml ? ADMXMLParserFactory::defaultFactory()->newDefaultParser() : nullptr;
    for (auto _ : state)
        ParseAll(data, parser);
    if (parser)
        parser->release();
    for (CFDataRef bytes : data)
        CFRelease(bytes);
}
BENCHMARK_CAPTURE(BM_ParseClearFilesAlone, plist, false);
BENCHMARK_CAPTURE(BM_ParseClearFilesAlone, xml, true);

// The thread's CPU time (user and system), so that the neighbours' load on
// a shared machine weighs less on the pairs.
double ThreadSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// The minor page faults the thread has taken: memory the heap touches for
// the first time.
double ThreadFaults()
{
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    return static_cast<double>(usage.ru_minflt);
}

// Rounds turn which of the three goes first. The iteration's time is the
// first lookup's.
void BM_FirstLookupPaired(benchmark::State& state, bool xml)
{
    testsupport::TempFolder root;
    const std::vector<File> files = Chain(xml);
    const std::vector<CFDataRef> data = ClearData(files);
    ADMXMLParser* parser = xml ? ADMXMLParserFactory::defaultFactory()->newDefaultParser() : nullptr;
    CFStringRef folder = Str(root.Path());
    static int n = 0;
    std::vector<double> lookups, parses, peers, warms, lookupFaults, parseFaults, warmFaults;
    for (auto _ : state) {
        const std::string table = (xml ? "PX" : "PP") + std::to_string(n++);
        const std::vector<std::string> paths = StoreTable(root.Path(), table, files);
        CFStringRef t = Str(table);
        ADMModelInfoManager::registerTable(t, folder);
        ADMModelInfoImp* info = ADMModelInfoManager::newModelInfoWithModelName(CFSTR("Bench"));
        double lookup = 0, parse = 0, peer = 0;
        for (int turn = 0; turn < 3; ++turn) {
            const double start = ThreadSeconds(), faults = ThreadFaults();
            switch ((turn + n) % 3) {
            case 0: {
                const MergedLookup merged(info, t);
                lookup = ThreadSeconds() - start;
                lookupFaults.push_back(ThreadFaults() - faults);
                if (!merged.leaf)
                    state.SkipWithError("no merged tree");
                break;
            }
            case 1: {
                ParseAll(data, parser);
                parse = ThreadSeconds() - start;
                parseFaults.push_back(ThreadFaults() - faults);
                // The same parse again at once: what the loop of the parse alone sees.
                const double again = ThreadSeconds(), againFaults = ThreadFaults();
                ParseAll(data, parser);
                warms.push_back(ThreadSeconds() - again);
                warmFaults.push_back(ThreadFaults() - againFaults);
                break;
            }
            default:
                ReadAll(paths);
                ParseAll(data, parser);
                peer = ThreadSeconds() - start;
                break;
            }
        }
        state.SetIterationTime(lookup);
        lookups.push_back(lookup);
        parses.push_back(parse);
        peers.push_back(peer);
        info->release();
        CFRelease(t);
    }
    const double first = Median(lookups), alone = Median(parses), readParse = Median(peers);
    state.counters["first_us"] = first * 1e6;
    state.counters["parse_us"] = alone * 1e6;
    state.counters["read_parse_us"] = readParse * 1e6;
    state.counters["ratio"] = alone > 0 ? first / alone : 0;
    state.counters["ratio_read"] = readParse > 0 ? first / readParse : 0;
    const double warm = Median(warms);
    state.counters["warm_parse_us"] = warm * 1e6;
    state.counters["ratio_warm"] = warm > 0 ? first / warm : 0;
    state.counters["first_faults"] = Median(lookupFaults);
    state.counters["parse_faults"] = Median(parseFaults);
    state.counters["warm_faults"] = Median(warmFaults);
    if (parser)
        parser->release();
    for (CFDataRef bytes : data)
        CFRelease(bytes);
    CFRelease(folder);
}
BENCHMARK_CAPTURE(BM_FirstLookupPaired, plist, false)->Iterations(testsupport::SmokeIterations(300))->UseManualTime();
BENCHMARK_CAPTURE(BM_FirstLookupPaired, xml, true)->Iterations(testsupport::SmokeIterations(300))->UseManualTime();

void BM_CachedLookup(benchmark::State& state, bool xml)
{
    testsupport::TempFolder root;
    const std::string table = xml ? "CachedX" : "CachedP";
    StoreTable(root.Path(), table, Chain(xml));
    CFStringRef folder = Str(root.Path()), t = Str(table);
    ADMModelInfoManager::registerTable(t, folder);
    ADMModelInfoImp* info = ADMModelInfoManager::newModelInfoWithModelName(CFSTR("Bench"));
    for (auto _ : state) {
        const MergedLookup lookup(info, t);
        if (!lookup.leaf)
            state.SkipWithError("no merged tree");
    }
    info->release();
    CFRelease(folder);
    CFRelease(t);
}
BENCHMARK_CAPTURE(BM_CachedLookup, plist, false);
BENCHMARK_CAPTURE(BM_CachedLookup, xml, true);

// Cold runs: this program started again with TRV_MODELDB_COLD set does one
// thing before its benchmarks would start and prints its figures:
// "lookup xml|plist FOLDER TABLE" looks the model up in the stored table
// once, after the database manager, the table and the XML parser are set
// up; "parse xml|plist" parses the clear files twice, the first the first
// parse of the process (XML: once the parser is loaded, whose bundle's
// property list is read as it loads).
constexpr const char* kColdVariable = "TRV_MODELDB_COLD";

void RunCold(const std::string& request)
{
    std::istringstream in(request);
    std::string what, kind, folder, table;
    in >> what >> kind >> folder >> table;
    const bool xml = kind == "xml";
    ADMXMLParser* parser =
        xml || what == "lookup" ? ADMXMLParserFactory::defaultFactory()->newDefaultParser() : nullptr;
    if (what == "lookup") {
        ADMPrivateModelInfoManager::sharedManager();
        CFStringRef f = Str(folder), t = Str(table);
        ADMModelInfoManager::registerTable(t, f);
        ADMModelInfoImp* info = ADMModelInfoManager::newModelInfoWithModelName(CFSTR("Bench"));
        const double start = ThreadSeconds(), faults = ThreadFaults();
        const MergedLookup lookup(info, t);
        const double seconds = ThreadSeconds() - start, faulted = ThreadFaults() - faults;
        if (!lookup.leaf)
            _exit(1);
        std::printf("%.9f %.0f\n", seconds, faulted);
    } else {
        const std::vector<CFDataRef> data = ClearData(Chain(xml));
        double seconds[2], faulted[2];
        for (int k = 0; k < 2; ++k) {
            const double start = ThreadSeconds(), faults = ThreadFaults();
            ParseAll(data, parser);
            seconds[k] = ThreadSeconds() - start;
            faulted[k] = ThreadFaults() - faults;
        }
        std::printf("%.9f %.0f %.9f %.0f\n", seconds[0], faulted[0], seconds[1], faulted[1]);
    }
    std::fflush(stdout);
    _exit(0);
}

[[maybe_unused]] const bool kColdRun = [] {
    const char* request = std::getenv(kColdVariable);
    if (request != nullptr)
        RunCold(request);
    return false;
}();

// Starts this program for one cold run; its figures, empty if it failed.
std::vector<double> ColdRun(const std::string& request)
{
    char self[4096];
    const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
    if (length <= 0)
        return {};
    self[length] = '\0';
    int out[2];
    if (pipe(out) != 0)
        return {};
    const pid_t child = fork();
    if (child == 0) {
        dup2(out[1], STDOUT_FILENO);
        close(out[0]);
        close(out[1]);
        setenv(kColdVariable, request.c_str(), 1);
        execl(self, self, static_cast<char*>(nullptr));
        _exit(127);
    }
    close(out[1]);
    std::string text;
    char buffer[256];
    ssize_t got;
    while ((got = read(out[0], buffer, sizeof buffer)) > 0)
        text.append(buffer, static_cast<std::size_t>(got));
    close(out[0]);
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return {};
    std::istringstream in(text);
    std::vector<double> figures;
    for (double v; in >> v;)
        figures.push_back(v);
    return figures;
}

int ColdRounds()
{
    const char* text = std::getenv("TRV_BENCH_ROUNDS");
    return std::clamp(text != nullptr ? std::atoi(text) : 21, 1, 1000);
}

// Each round stores a table of its own and runs a looking and a parsing
// process, in turn first.
void BM_ColdFirst(benchmark::State& state, bool xml)
{
    testsupport::TempFolder root;
    const std::vector<File> files = Chain(xml);
    const std::string kind = xml ? "xml" : "plist";
    std::vector<double> lookups, parses, warms, lookupFaults, parseFaults, warmFaults;
    for (auto _ : state) {
        for (int round = 0; round < ColdRounds(); ++round) {
            const std::string table = "C" + kind + std::to_string(round);
            StoreTable(root.Path(), table, files);
            std::vector<double> lookup, parse;
            for (int turn = 0; turn < 2; ++turn) {
                if ((turn + round) % 2 == 0)
                    lookup = ColdRun("lookup " + kind + " " + root.Path() + " " + table);
                else
                    parse = ColdRun("parse " + kind);
            }
            if (lookup.size() != 2 || parse.size() != 4) {
                state.SkipWithError("a cold run failed");
                return;
            }
            lookups.push_back(lookup[0]);
            lookupFaults.push_back(lookup[1]);
            parses.push_back(parse[0]);
            parseFaults.push_back(parse[1]);
            warms.push_back(parse[2]);
            warmFaults.push_back(parse[3]);
        }
    }
    const double first = Median(lookups), cold = Median(parses), warm = Median(warms);
    state.counters["first_us"] = first * 1e6;
    state.counters["cold_parse_us"] = cold * 1e6;
    state.counters["warm_parse_us"] = warm * 1e6;
    state.counters["ratio_cold"] = cold > 0 ? first / cold : 0;
    state.counters["ratio_warm"] = warm > 0 ? first / warm : 0;
    state.counters["first_faults"] = Median(lookupFaults);
    state.counters["cold_faults"] = Median(parseFaults);
    state.counters["warm_faults"] = Median(warmFaults);
}
BENCHMARK_CAPTURE(BM_ColdFirst, plist, false)->Iterations(1)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_ColdFirst, xml, true)->Iterations(1)->Unit(benchmark::kMicrosecond);

}  // namespace
