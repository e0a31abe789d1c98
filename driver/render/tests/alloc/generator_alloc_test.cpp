// The generator allocates nothing per row once its pool and seeds are warm:
// this program counts every operator new, so it runs apart from the other
// tests.
#include <render/AQLMPDLGenerator.h>

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cstdlib>
#include <new>
#include <random>
#include <vector>

namespace {
// Raised by the two operator new forms that call malloc themselves. The array forms go through
// them, so each request counts once.
std::atomic<long> allocations{0};
}

void* operator new(std::size_t size)
{
    allocations.fetch_add(1, std::memory_order_relaxed);
    // malloc(0) may return null, which would look like a failed allocation here, so a request for
    // zero bytes asks for one.
    if (void* p = std::malloc(size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size)
{
    return operator new(size);
}
void* operator new(std::size_t size, std::nothrow_t const&) noexcept
{
    // Counted like the throwing form, so a nothrow request cannot slip past the test. A failure
    // comes back as null instead of an exception.
    allocations.fetch_add(1, std::memory_order_relaxed);
    return std::malloc(size == 0 ? 1 : size);
}
void* operator new[](std::size_t size, std::nothrow_t const& tag) noexcept
{
    return operator new(size, tag);
}
void operator delete(void* p) noexcept
{
    // Replaced together with operator new: memory that came from malloc has to go back through
    // free.
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept
{
    std::free(p);
}
void operator delete[](void* p) noexcept
{
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept
{
    std::free(p);
}

namespace {

// Keeps the last few row buffers "in flight" the way the command sender
// does, without allocating itself.
class InFlightProvider : public IPDLCommandProvider {
public:
    trvutils::ABuffer GetCommand(trvutils::AQVString const&) override { return trvutils::ABuffer("<x>", 3); }
    void SendBuffer(trvutils::AQVString const&, trvutils::ABuffer const& bytes, std::int32_t kind) override
    {
        bytes_ += bytes.size();
        // Only the piece that ends a command is kept. The twelve slots form a ring, so the
        // thirteenth such buffer overwrites the first.
        if (kind == kCommandEnd)
            inFlight_[next_++ % inFlight_.size()] = bytes;
    }
    void SendBytes(trvutils::AQVString const&, void const*, std::uint64_t length, std::int32_t) override
    {
        bytes_ += length;
    }
    bool IsCancelled() override { return false; }
    std::uint64_t Bytes() const { return bytes_; }

private:
    std::array<trvutils::ABuffer, 12> inFlight_;
    std::size_t next_ = 0;
    std::uint64_t bytes_ = 0;
};

TEST(AQLMPDLGenerator, AllocatesNothingPerRowInTheSteadyState)
{
    std::size_t const width = 600;
    std::size_t const rows = 64;
    std::mt19937 random(3);
    std::vector<std::uint8_t> colour(3 * width * rows);
    // A black row is padded to whole bytes: (600 + 7) / 8 = 75 bytes, 4800 for the 64 rows.
    std::vector<std::uint8_t> black((width + 7) / 8 * rows);
    for (auto& b : colour)
        b = static_cast<std::uint8_t>(random());
    for (auto& b : black)
        b = static_cast<std::uint8_t>(random());
    ARasterBandRef band;
    band.rows = rows;
    band.width = width;
    band.rowBytes = 3 * width;
    band.bytes = APlaneBytes(colour.data(), colour.size());
    band.secondaryRowBytes = (width + 7) / 8;
    band.secondaryBytes = APlaneBytes(black.data(), black.size());
    ABucket parameters;
    ABucket skip;
    // Filled before the count starts, so that building the bucket is not charged to the generator.
    skip.Set("band height", std::uint64_t{40});

    InFlightProvider provider;
    AQLMPDLGenerator generator(&provider);
    generator.StartPage();
    generator.ConsumeBand(band, parameters);  // warms the pool and the seeds

    // Everything up to here, the vectors and the warm-up band included, is left out by taking a
    // difference.
    long const before = allocations.load();
    for (int i = 0; i < 20; ++i) {
        // True for i = 0, 5, 10 and 15, so starting a page has to be free of allocations as well.
        if (i % 5 == 0)
            generator.StartPage();
        generator.ConsumeBand(band, parameters);
        generator.SkipRows(skip);
    }
    // Read before the expectations, whose messages may allocate.
    long const during = allocations.load() - before;
    EXPECT_EQ(during, 0) << "allocations over " << 20 * rows << " rows";
    // Guards against a pass in which the generator sent nothing at all.
    EXPECT_GT(provider.Bytes(), 0u);
    EXPECT_LE(generator.Pool().Count(), 32u);
}

}  // namespace
