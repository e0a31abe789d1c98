// The QLM raster generator on bands of a 120 mm disc at 600 and 1200 dpi
// (2835 and 5670 pixels a row): rows through both encoders, the pool and the
// command pieces, into a provider that keeps the last rows in flight as the
// command sender would. Reports the time per row and the time a whole disc
// of such rows takes (a disc has as many rows as a row has pixels).
#include <render/AQLMPDLGenerator.h>

#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <random>
#include <vector>

namespace {

class InFlightProvider : public IPDLCommandProvider {
public:
    trvutils::ABuffer GetCommand(trvutils::AQVString const&) override { return trvutils::ABuffer("\x1B*b", 3); }
    void SendBuffer(trvutils::AQVString const&, trvutils::ABuffer const& bytes, std::int32_t kind) override
    {
        if (kind == kCommandEnd)
            inFlight_[next_++ % inFlight_.size()] = bytes;
    }
    void SendBytes(trvutils::AQVString const&, void const*, std::uint64_t, std::int32_t) override {}
    bool IsCancelled() override { return false; }

private:
    std::array<trvutils::ABuffer, 24> inFlight_;
    std::size_t next_ = 0;
};

void BM_GeneratorBand(benchmark::State& state)
{
    std::size_t const pixels = static_cast<std::size_t>(state.range(0));
    std::size_t const rows = 128;
    std::vector<std::uint8_t> colour(3 * pixels * rows);
    std::vector<std::uint8_t> black((pixels + 7) / 8 * rows);
    std::mt19937 random(5);
    for (std::size_t y = 0; y < rows; ++y)
        for (std::size_t x = 0; x < 3 * pixels; ++x)
            colour[y * 3 * pixels + x] = static_cast<std::uint8_t>(128 + 90 * std::sin(x / 120.0 + y / 25.0) +
                                                                   static_cast<int>(random() % 5) - 2);
    for (auto& b : black)
        b = random() % 8 == 0 ? static_cast<std::uint8_t>(random()) : 0;
    ARasterBandRef band;
    band.rows = rows;
    band.rowBytes = 3 * pixels;
    band.bytes = APlaneBytes(colour.data(), colour.size());
    band.secondaryRowBytes = (pixels + 7) / 8;
    band.secondaryBytes = APlaneBytes(black.data(), black.size());
    InFlightProvider provider;
    AQLMPDLGenerator generator(&provider);
    generator.StartPage();
    ABucket const parameters;
    for (auto _ : state)
        generator.ConsumeBand(band, parameters);
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * rows));
    // Time per row and per disc (as many rows as pixels in a row).
    auto const rowsDone = static_cast<double>(state.iterations() * rows);
    state.counters["per_row"] = benchmark::Counter(rowsDone, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["per_disc"] = benchmark::Counter(rowsDone / static_cast<double>(pixels),
                                                    benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_GeneratorBand)->Arg(2835)->Arg(5670)->Unit(benchmark::kMillisecond);

}  // namespace
