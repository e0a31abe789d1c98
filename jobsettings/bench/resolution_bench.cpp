// Speed of making job settings valid: a model of 100 settings of 20 values
// each, every setting's valid values a window that follows its parent.
#include "../tests/SettingModel.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

using namespace test_support;

constexpr int kSettings = 100;
constexpr int kValues = 20;
constexpr int kWindow = 10;

std::string SettingName(int i)
{
    return "S" + std::to_string(100 + i);
}

std::string ValueName(int k)
{
    return "v" + std::to_string(k % kValues);
}

// S100 is free; every later setting depends on the one before (and every
// fifth also on the one five back), and its valid values are the ten values
// starting at its parent's value.
struct Chain : Model {
    Chain()
    {
        std::vector<std::string> all;
        for (int k = 0; k < kValues; ++k) {
            all.push_back(ValueName(k));
        }
        for (int i = 0; i < kSettings; ++i) {
            Add(SettingName(i), all, ValueName(0));
        }
        for (int i = 1; i < kSettings; ++i) {
            for (int k = 0; k < kValues; ++k) {
                std::vector<std::string> window;
                for (int w = 0; w < kWindow; ++w) {
                    window.push_back(ValueName(k + w));
                }
                std::map<std::string, std::string> when{{SettingName(i - 1), ValueName(k)}};
                if (i % 5 == 0) {
                    when[SettingName(i - 5)] = ValueName(0);
                    Rule(SettingName(i), when, window, ValueName(k));
                }
                Rule(SettingName(i), {{SettingName(i - 1), ValueName(k)}}, window, ValueName(k));
            }
        }
        Job()->SetImmutable();
    }
};

void BM_MakeValidAfterOneChange(benchmark::State& state)
{
    Chain model;
    int round = 0;
    for (auto _ : state) {
        // Moving the first setting by more than the window makes the next
        // one invalid, and so on down the chain.
        round = (round + 11) % kValues;
        model.Set(SettingName(0), ValueName(round));
        model.S(SettingName(0))->SetWeight(100);
        if (!model.Job()->MakeValid(true, true, nullptr) || !model.Job()->IsValid()) {
            state.SkipWithError("not made valid");
            break;
        }
    }
}
BENCHMARK(BM_MakeValidAfterOneChange)->Unit(benchmark::kMillisecond);

void BM_IsValidWhenValid(benchmark::State& state)
{
    Chain model;
    model.Job()->MakeValid(true, true, nullptr);
    for (auto _ : state) {
        benchmark::DoNotOptimize(model.Job()->IsValid());
    }
}
BENCHMARK(BM_IsValidWhenValid)->Unit(benchmark::kMicrosecond);

}  // namespace
