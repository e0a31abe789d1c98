// Blocking 64 KiB writes through a generic data channel of the test
// plug-in (connection type "IP") to a loopback listener that drops what it
// reads, beside plain socket writes of the same blocks to the same
// listener, in the same round; each reports MB/s, and the channel's share
// of the plain rate is a counter.
#include "../devicemodel/core/tests/LoopbackService.h"

#include <Core/DMDataChannel.h>

#include <benchmark/benchmark.h>
#include <testsupport/SmokeIterations.h>

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr std::size_t kBlock = 64 * 1024;
constexpr int kBlocksPerRound = 256;  // 16 MiB

// Answers the device-ID query of its first connection, then reads and drops.
class Sink {
public:
    // The descriptor and port are set before the thread starts, because Serve() polls fd_ from its
    // first turn.
    Sink()
    {
        fd_ = dmtest::ListenOnLoopback(port_);
        thread_ = std::thread([this] { Serve(); });
    }
    // Serve() sees done_ within about one 10 ms poll timeout when idle. The join comes before the
    // close, so the thread never polls a descriptor that is already closed.
    ~Sink()
    {
        done_ = true;
        thread_.join();
        close(fd_);
    }
    int port() const { return port_; }

private:
    void Serve()
    {
        int connections = 0;
        std::vector<int> peers;
        std::vector<char> buffer(1 << 20);
        while (!done_) {
            // Rebuilt each turn with the listener at index 0 and the peers from 1. A peer accepted
            // in this turn is first polled in the next.
            std::vector<pollfd> ready = {{fd_, POLLIN, 0}};
            for (int peer : peers)
                ready.push_back({peer, POLLIN, 0});
            if (poll(ready.data(), ready.size(), 10) <= 0)
                continue;
            if (ready[0].revents) {
                const int peer = accept(fd_, nullptr, nullptr);
                // Only the first connection gets the ID and is closed; later ones are kept open
                // and drained.
                if (peer >= 0 && ++connections == 1) {
                    const std::string id = "MFG:Varnholt;MDL:Quenby;SN:B-1;";
                    if (write(peer, id.data(), id.size()) < 0)
                        break;
                    close(peer);
                } else if (peer >= 0) {
                    peers.push_back(peer);
                }
            }
            for (std::size_t i = 1; i < ready.size(); ++i) {
                if (ready[i].revents & POLLIN) {
                    if (read(ready[i].fd, buffer.data(), buffer.size()) <= 0)
                        ready[i].revents = 0;
                }
            }
        }
        for (int peer : peers)
            close(peer);
    }
    int fd_ = -1;
    int port_ = 0;
    std::atomic<bool> done_{false};
    std::thread thread_;
};

// Returns a connected socket that the caller must close, or -1 when the connection fails.
int Connect(int port)
{
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in peer = {};
    peer.sin_family = AF_INET;
    peer.sin_port = htons(static_cast<uint16_t>(port));
    peer.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(fd, reinterpret_cast<sockaddr*>(&peer), sizeof peer) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

void BM_BlockingWrites64KiB(benchmark::State& state)
{
    Sink sink;
    if (sink.port() == 0) {
        state.SkipWithError("no listener on the loopback address");
        return;
    }
    ADMServiceInfo* info = dmtest::ServiceAt(sink.port(), CFSTR("Print"));
    auto* channel = new ADMGenericDataChannel();
    channel->initWithServiceInfo(info, nullptr);
    info->release();
    if (!channel->open()) {
        state.SkipWithError("the channel does not open");
        channel->release();
        return;
    }
    // Connected only after the channel is open: as the sink's first connection, this socket would
    // be sent the ID and closed.
    const int plain = Connect(sink.port());
    std::vector<UInt8> bytes(kBlock, 0x5A);
    // The data object borrows the vector's storage and, with kCFAllocatorNull, never frees it. The
    // vector must therefore outlive the block and not be resized.
    CFDataRef block = CFDataCreateWithBytesNoCopy(nullptr, bytes.data(), kBlock, kCFAllocatorNull);
    using Clock = std::chrono::steady_clock;
    double channelSeconds = 0, plainSeconds = 0;
    for (auto _ : state) {
        auto start = Clock::now();
        for (int i = 0; i < kBlocksPerRound; ++i) {
            // A short count is a failure here, whereas the plain loop below resumes after one.
            if (channel->writeData(block) != static_cast<long>(kBlock))
                state.SkipWithError("a channel write failed");
        }
        const double through = std::chrono::duration<double>(Clock::now() - start).count();
        start = Clock::now();
        for (int i = 0; i < kBlocksPerRound; ++i) {
            for (std::size_t sent = 0; sent < kBlock;) {
                // send() may take part of a block: after 40000 bytes, the next call offers the
                // remaining 25536. MSG_NOSIGNAL turns a closed peer into an error return instead
                // of a SIGPIPE that would end the program.
                const ssize_t n = send(plain, bytes.data() + sent, kBlock - sent, MSG_NOSIGNAL);
                if (n <= 0) {
                    state.SkipWithError("a plain write failed");
                    break;
                }
                sent += static_cast<std::size_t>(n);
            }
        }
        const double direct = std::chrono::duration<double>(Clock::now() - start).count();
        // The framework's reported time is the channel's half alone; the plain half shows up only
        // in the counters.
        state.SetIterationTime(through);
        channelSeconds += through;
        plainSeconds += direct;
    }
    // Decimal megabytes: one round is 256 * 65536 = 16777216 bytes, about 16.78 MB, so 20 rounds
    // give about 335.5.
    const double megabytes = static_cast<double>(state.iterations()) * kBlocksPerRound * kBlock / 1e6;
    state.counters["channel_MBps"] = megabytes / channelSeconds;
    state.counters["plain_MBps"] = megabytes / plainSeconds;
    // Both sides send the same bytes, so the ratio of rates reduces to the inverse ratio of times:
    // 0.4 s plain against 0.5 s through the channel gives 0.8.
    state.counters["share"] = plainSeconds / channelSeconds;
    CFRelease(block);
    close(plain);
    channel->release();
}
// Manual time makes the framework use the value passed to SetIterationTime() instead of timing the
// whole loop body, which holds both halves.
BENCHMARK(BM_BlockingWrites64KiB)->UseManualTime()->Iterations(testsupport::SmokeIterations(20));

}  // namespace
