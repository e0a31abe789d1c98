// Speed of the foundation types on the driver's hot paths: strings made
// from text, converted back and compared; buffers grown by appending.
#include <trvutils/ABuffer.h>
#include <trvutils/AQVString.h>

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

namespace tu = trvutils;

namespace {

// Construct from zero-terminated text, take the text back, compare.
void BM_StringRoundTrip(benchmark::State& state)
{
    char const* const texts[] = {"QVPaperType", "TRVColorMode", "com.example.printer.model-name",
                                 "caf\xC3\xA9 cr\xC3\xA8me", "QVPrintQuality"};
    tu::AQVString const reference("QVPrintQuality");
    std::size_t bytes = 0;
    for (auto _ : state) {
        for (char const* text : texts) {
            tu::AQVString s(text);
            char const* back = s.GetCString();
            bytes += std::strlen(back);
            benchmark::DoNotOptimize(s.Compare(reference));
        }
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * 5);
    benchmark::DoNotOptimize(bytes);
}
BENCHMARK(BM_StringRoundTrip);

// Appending 4 MB in 200-byte pieces to an empty buffer: the storage doubles
// when it runs out, so only a few dozen appends reallocate.
void BM_BufferAppend4MB(benchmark::State& state)
{
    constexpr std::size_t kTotal = 4u << 20;
    constexpr std::size_t kPiece = 200;
    std::vector<unsigned char> piece(kPiece, 0x5A);
    for (auto _ : state) {
        tu::ABuffer buffer;
        for (std::size_t done = 0; done < kTotal; done += kPiece)
            buffer.append(tu::ABufferRef(piece.data(), kPiece));
        benchmark::DoNotOptimize(buffer.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(kTotal));
}
BENCHMARK(BM_BufferAppend4MB)->Unit(benchmark::kMillisecond);

// The same appends into a buffer sized once up front: shrinking keeps the
// capacity, so no append reallocates.
void BM_BufferAppend4MBPresized(benchmark::State& state)
{
    constexpr std::size_t kTotal = 4u << 20;
    constexpr std::size_t kPiece = 200;
    std::vector<unsigned char> piece(kPiece, 0x5A);
    for (auto _ : state) {
        tu::ABuffer buffer(kTotal + kPiece);
        buffer.resize(1, false);
        for (std::size_t done = 0; done < kTotal; done += kPiece)
            buffer.append(tu::ABufferRef(piece.data(), kPiece));
        benchmark::DoNotOptimize(buffer.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(kTotal));
}
BENCHMARK(BM_BufferAppend4MBPresized)->Unit(benchmark::kMillisecond);

}  // namespace
