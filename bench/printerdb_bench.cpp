// Printer-description database: load time and peak heap of one model file
// (with its include) and of a folder of 30 model files. The files are
// generated into a temporary folder when the program starts.
#include <printerdb/AAttribute.h>
#include <printerdb/DriverDatabase.h>
#include <printerdb/IAttributeMgr.h>

#include <trvutils/SystemVersion.h>

#include <benchmark/benchmark.h>

#include <malloc.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <new>
#include <string>

// Heap accounting: every allocation through operator new (the tree, its
// strings and the Core Foundation objects) is counted with its usable size.
namespace {
// Times the loading of generated XML descriptions and measures their heap use through replaced
// global new and delete operators. These keep the bytes now held in gHeapNow and the highest level
// in gHeapPeak. Each benchmark goes through LoadAndQuery, which lowers the peak to the current
// level, loads, reads one node, releases the manager and reports the rise. The files come from
// GeneratedDatabase, built on first use, or from BM_LoadElements itself.
std::atomic<long long> gHeapNow{0};
// CountedAlloc only raises it; LoadAndQuery sets it back at the start of each iteration.
std::atomic<long long> gHeapPeak{0};

void* CountedAlloc(std::size_t size)
{
    // malloc(0) may return null, which would look like exhausted memory here, so an empty request
    // takes one byte.
    void* p = std::malloc(size == 0 ? 1 : size);
    if (p == nullptr)
        throw std::bad_alloc();
    // fetch_add returns the old total, so the size is added once more to get the new one: 1000
    // held and a block of 24 give 1024. The usable size is counted, not the requested one, because
    // CountedFree can ask for the same figure again.
    long long now = gHeapNow.fetch_add(static_cast<long long>(malloc_usable_size(p))) +
        static_cast<long long>(malloc_usable_size(p));
    long long peak = gHeapPeak.load();
    // A failed exchange reloads peak, so the loop ends once this total is stored or another thread
    // has stored one at least as high.
    while (now > peak && !gHeapPeak.compare_exchange_weak(peak, now)) {
    }
    return p;
}

void CountedFree(void* p) noexcept
{
    if (p == nullptr)
        return;
    // The size must be read before the block is freed.
    gHeapNow.fetch_sub(static_cast<long long>(malloc_usable_size(p)));
    std::free(p);
}
}  // namespace

void* operator new(std::size_t size)
{
    return CountedAlloc(size);
}
void* operator new[](std::size_t size)
{
    return CountedAlloc(size);
}
void* operator new(std::size_t size, std::nothrow_t const&) noexcept
{
    // An exception leaving a noexcept function would end the program; this form reports failure as
    // null.
    try {
        return CountedAlloc(size);
    } catch (...) {
        return nullptr;
    }
}
void* operator new[](std::size_t size, std::nothrow_t const&) noexcept
{
    try {
        return CountedAlloc(size);
    } catch (...) {
        return nullptr;
    }
}
void operator delete(void* p) noexcept
{
    CountedFree(p);
}
void operator delete[](void* p) noexcept
{
    CountedFree(p);
}
// The size passed in is ignored: subtracting it instead of the usable size would let gHeapNow
// drift upwards.
void operator delete(void* p, std::size_t) noexcept
{
    CountedFree(p);
}
void operator delete[](void* p, std::size_t) noexcept
{
    CountedFree(p);
}

namespace {

namespace fs = std::filesystem;

// One model description: identity, 40 settings of 6 values each, a linked
// feature block, an array, a pick and a matrix.
std::string ModelFile(int model)
{
    std::string m = "model-" + std::to_string(model);
    std::string x = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<tamsel>\n"
                    "  <include-common File=\"Common/common.xml\"></include-common>\n"
                    "  <printers>\n    <" +
        m +
        " Platform=\"OSX GE 10.5\">\n"
        "      <identity><product Type=\"STRING\">Disc Printer " +
        std::to_string(model) + "</product><usb-id Type=\"INTEGER\">" + std::to_string(4096 + model) +
        "</usb-id></identity>\n"
        "      <features Link=\"tamsel common-features\"><speed Type=\"INTEGER\">25</speed></features>\n"
        "      <settings>\n";
    for (int s = 0; s < 40; ++s) {
        x += "        <setting-" + std::to_string(s) + " Type=\"PICK\">\n";
        for (int v = 0; v < 6; ++v)
            x += "          <value Type=\"STRING\">value " + std::to_string(v) + " of setting " + std::to_string(s) +
                "</value>\n";
        // A seventh value repeats the text of the first, so each pick holds one duplicate.
        x += "          <value Type=\"STRING\">value 0 of setting " + std::to_string(s) + "</value>\n";
        x += "        </setting-" + std::to_string(s) + ">\n";
    }
    x += "      </settings>\n      <resolutions Type=\"ARRAY\">";
    for (int r = 1; r <= 4; ++r)
        x += "<r Type=\"INTEGER\">" + std::to_string(r * 300) + "</r>";
    x += "</resolutions>\n      <ink-limit Type=\"MATRIX\" Axes=\"resolution, media\">";
    // Each cell name joins a resolution and a medium with a dot: r = 2 and k = 3 give r600.media3
    // with the value 0.23.
    for (int r = 1; r <= 4; ++r)
        for (int k = 0; k < 5; ++k)
            x += "<r" + std::to_string(r * 300) + ".media" + std::to_string(k) + " Type=\"FLOAT\">0." +
                std::to_string(r * 10 + k) + "</r" + std::to_string(r * 300) + ".media" + std::to_string(k) + ">";
    // The doubled backslashes put \x1B into the file as four plain characters, since XML 1.0 does
    // not allow the control character itself.
    x += "<_ANY_._ANY_ Type=\"FLOAT\">1.0</_ANY_._ANY_></ink-limit>\n"
         "      <init Type=\"DATA\">\\x1BE\\x1B%-12345X@PJL</init>\n"
         "    </" +
        m + ">\n  </printers>\n</tamsel>\n";
    return x;
}

// The path tamsel common-features must match the Link attribute that ModelFile writes.
std::string CommonFile()
{
    std::string x = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<tamsel>\n  <common-features>\n";
    for (int f = 0; f < 30; ++f)
        x += "    <feature-" + std::to_string(f) + " Type=\"BOOLEAN\">Y</feature-" + std::to_string(f) + ">\n";
    return x + "  </common-features>\n</tamsel>\n";
}

struct GeneratedDatabase {
    GeneratedDatabase()
    {
        root = fs::temp_directory_path() / ("printerdb-bench-" + std::to_string(::getpid()));
        fs::create_directories(root / "Printers");
        fs::create_directories(root / "Common");
        // The temporary stream closes at the end of the statement, so the file is complete before
        // any load.
        std::ofstream(root / "Common/common.xml") << CommonFile();
        for (int model = 0; model < 30; ++model)
            std::ofstream(root / "Printers" / ("model-" + std::to_string(model) + ".xml")) << ModelFile(model);
        // Each model element is marked OSX GE 10.5, and 10.6.8 is above that.
        trvutils::SetSystemVersion(trvutils::AQVString("10.6.8"));
    }
    ~GeneratedDatabase() { fs::remove_all(root); }
    fs::path root;
};

GeneratedDatabase& Database()
{
    // Built at the first call, outside the timed loops, and destroyed at exit, which deletes the
    // folder.
    static GeneratedDatabase database;
    return database;
}

// Loads the generated database (its "Printers" folder's files) or one file
// of it, as LoadDatabase reads either, and reads the node at `node`: the
// files read and the peak heap of a load.
void LoadAndQuery(benchmark::State& state, fs::path const& source, char const* node)
{
    trvutils::AQVString path(source.c_str());
    long long peak = 0;
    unsigned long files = 0;
    for (auto _ : state) {
        // Taken anew each time, so memory held before the load does not count: a base of 1,000,000
        // and a peak of 1,500,000 bytes report 488.3 KiB.
        long long base = gHeapNow.load();
        gHeapPeak.store(base);
        IAttributeMgr* manager = nullptr;
        try {
            manager = LoadDatabase(path);
        } catch (std::exception const& e) {
            state.SkipWithError(e.what());
            break;
        }
        AAttribute* found = manager->GetAttribute(AAttributePath(node));
        if (found == nullptr) {
            state.SkipWithError("the description does not load");
            // The manager is a plain pointer, so this early way out has to release it too.
            manager->Release();
            break;
        }
        benchmark::DoNotOptimize(found->GetValue(true));
        files = manager->GetLoadedFileCount();
        // Released inside the loop, so freeing the tree is timed and the next base does not
        // include it.
        manager->Release();
        peak = gHeapPeak.load() - base;
    }
    state.counters["files"] = static_cast<double>(files);
    state.counters["peak_heap_KiB"] = static_cast<double>(peak) / 1024.0;
}

void BM_LoadOneModelFile(benchmark::State& state)
{
    LoadAndQuery(state, Database().root / "Printers/model-0.xml", "tamsel printers model-0 settings setting-39");
}
void BM_LoadFolderOf30Files(benchmark::State& state)
{
    LoadAndQuery(state, Database().root, "tamsel printers model-0 settings setting-39");
}

// A description of N elements, groups of 100 strings (as settings hold
// values), loaded whole: the load is linear in the elements. (A description
// of more than 50,000 elements is refused.)
void BM_LoadElements(benchmark::State& state)
{
    std::int64_t const count = state.range(0);
    fs::path const file = Database().root / ("elements-" + std::to_string(count) + ".xml");
    {
        std::ofstream out(file);
        out << "<?xml version=\"1.0\"?>\n<tamsel>\n<many>\n";
        // One group element and its 99 strings make 100, so 6000 gives 60 groups and, with tamsel
        // and many, 6002 elements. Counts should be multiples of 100, as the division drops any
        // rest.
        for (std::int64_t g = 0; g < count / 100; ++g) {
            out << "<g" << g << ">\n";
            for (std::int64_t k = 0; k < 99; ++k)
                out << "<n" << k << " Type=\"STRING\">value " << g * 100 + k << "</n" << k << ">\n";
            out << "</g" << g << ">\n";
        }
        out << "</many>\n</tamsel>\n";
    }
    LoadAndQuery(state, file, "tamsel many g0 n0");
    // The library may call this function several times for one size; each call writes the file
    // again, outside the timed loop.
    fs::remove(file);
    state.SetComplexityN(count);
}

// The largest size makes 48,002 elements, still under the limit of 50,000.
BENCHMARK(BM_LoadElements)
    ->Arg(6000)
    ->Arg(12000)
    ->Arg(24000)
    ->Arg(48000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);
BENCHMARK(BM_LoadOneModelFile)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadFolderOf30Files)->Unit(benchmark::kMillisecond);

}  // namespace
