// Speed of the job-settings engine's hot paths: matching the current values
// against a value reference map (one walk per level when every value is
// known), rebuilding a stored value, and ordering a dependency graph.
#include <jobsettings/AAdjacencyListGraph.h>
#include "../tests/SettingStubs.h"

#include <jobsettings/IJobSettings.h>
#include <jobsettings/ISetting.h>
#include <jobsettings/ISettingValue.h>
#include <jobsettings/SettingValueFactory.h>
#include <jobsettings/ValueRefMap.h>
#include <CoreFoundation/TRVCFOwner.h>
#include <trvutils/ADictionary.h>
#include <trvutils/ASharedObject.h>

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace trv = com_trv_cups_disc_printer_util_1_0_0;

namespace {

class Setting : public test_support::NamedStubSetting {
public:
    explicit Setting(std::string const& name) : NamedStubSetting(name.c_str()) {}
};

// References run from 1 to 8 on each level, so four levels give 8 * 8 * 8 * 8 = 4096 combinations,
// and kRefs + 1 is a value that no combination contains.
constexpr unsigned kRefs = 8;

// An owner with four dependencies and every combination of refs 1 to 8.
struct FullMap {
    // The map is given pointers to owner and levels, so both are declared before it and destroyed
    // after it. The vector must not grow once the pointers are taken, as its elements would move.
    Setting owner{"QVOwner"};
    std::vector<Setting> levels{Setting("QVA"), Setting("QVB"), Setting("QVC"), Setting("QVD")};
    trv::ValueRefMap map;

    FullMap()
    {
        for (Setting& level : levels) {
            owner.dependencies.push_back(&level);
        }
        // The dependencies are filled in first, so that Init sees an owner that already has its
        // four levels.
        map.Init(&owner);
        trv::ValueRefMap::Combination combination;
        // Reads n as a number of four base-8 digits, lowest digit first, and adds 1 to each. For n
        // = 10 the digits are 2, 1, 0, 0 and the references 3, 2, 1, 1. Each round overwrites all
        // four entries, so the combination can be reused.
        for (unsigned n = 0; n < kRefs * kRefs * kRefs * kRefs; ++n) {
            unsigned rest = n;
            for (Setting& level : levels) {
                combination[&level] = 1 + rest % kRefs;
                rest /= kRefs;
            }
            map.Add(combination);
        }
    }
};

void BM_RefMapMatchKnownValues(benchmark::State& state)
{
    FullMap f;
    trv::ValueRefMap::Combination current;
    for (Setting& level : f.levels) {
        current[&level] = 3;
    }
    // Replaces the 3 set in the loop. The first three levels still match, so the mismatch shows
    // only at the deepest one.
    current[&f.levels.back()] = kRefs + 1;  // no path: every level is still walked once
    for (auto _ : state) {
        // Keeps the compiler from dropping a call whose result is not used.
        benchmark::DoNotOptimize(f.map.Matches(current));
    }
}
BENCHMARK(BM_RefMapMatchKnownValues);

void BM_RefMapMatchUnknownValues(benchmark::State& state)
{
    FullMap f;
    trv::ValueRefMap::Combination current;
    // With three levels open there are 8 * 8 * 8 = 512 ways down to the last level, and the value
    // there matches none of them, so no early match can end the search.
    current[&f.levels.back()] = kRefs + 1;  // the others unknown: the whole tree is walked
    for (auto _ : state) {
        benchmark::DoNotOptimize(f.map.Matches(current));
    }
}
BENCHMARK(BM_RefMapMatchUnknownValues);

void BM_PaperSizeFromStoredForm(benchmark::State& state)
{
    trv::ADictionary coded;
    coded.SetData(trv::AQVString("code-name"), trv::AQVString("cd120"));
    coded.SetData(trv::AQVString("margin-information Left-Margin"), 100);
    coded.SetData(trv::AQVString("margin-information Right-Margin"), 100);
    coded.SetData(trv::AQVString("size-information Physical-Width"), 20400);
    coded.SetData(trv::AQVString("size-information Physical-Length"), 26400);
    // Built once outside the loop, like the dictionary, so that the timing covers the making of
    // the value and not of its input.
    trv::AQVString const className("APaperSize");
    for (auto _ : state) {
        // The pointer lives for one round, so values do not pile up over the run.
        ASharedObjectPtr<trv::ISettingValue> const value(
            trv::SettingValueFactory::CreateFromCFRepresentation(className, coded.Get()), false);
        benchmark::DoNotOptimize(value.Get());
    }
}
BENCHMARK(BM_PaperSizeFromStoredForm);

void BM_TopologicalSortOfSettingsGraph(benchmark::State& state)
{
    auto const count = static_cast<std::size_t>(state.range(0));
    trv::AAdjacencyListGraph graph(count, true, false);
    // Vertices are numbered from 1 to count. Each edge leads from a lower number to a higher one,
    // so the graph has no cycle and can be sorted; the test against count keeps i + 7 in range.
    // For 100 vertices this makes 99 + 93 = 192 edges.
    for (std::size_t i = 1; i < count; ++i) {
        graph.AddEdge(graph.GetVertex(i), graph.GetVertex(i + 1));
        if (i + 7 <= count) {
            graph.AddEdge(graph.GetVertex(i), graph.GetVertex(i + 7));
        }
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(graph.TopologicalSort());
    }
    // Gives the library the graph size of each run, from which Complexity estimates how the time
    // grows between 100 and 1000 vertices.
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_TopologicalSortOfSettingsGraph)->Arg(100)->Arg(1000)->Complexity();

}  // namespace
