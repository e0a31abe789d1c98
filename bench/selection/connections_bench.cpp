// 10 MB at a time to a loopback sink through the kept-alive print
// connection (in writes of 64 KB, then a flush) and through the
// asynchronous one (one send, then a flush), beside blocking send() of the
// same bytes to the same sink over one socket, in one run: each connection should reach at least half
// the blocking send's MB/s. "cpu_s_per_MB" is the process's CPU time per
// megabyte without the sink's (the asynchronous connection's flush yields
// the processor in a loop while it waits, which shows here).
#include <qvkrip/SocketConnectionAsync.h>
#include <qvkrip/WendrelConnection.h>

#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <pthread.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <ctime>
#include <thread>
#include <vector>

using namespace QV::SNMP_Printing;

namespace {

constexpr size_t kTotal = 10 << 20;
constexpr size_t kChunk = 64 << 10;

double Seconds(clockid_t clock)
{
    timespec t{};
    clock_gettime(clock, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

// Accepts connections one after another and reads each to its end.
class Sink {
public:
    Sink()
    {
        listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        ::bind(listener_, reinterpret_cast<sockaddr*>(&address), length);
        ::listen(listener_, 8);
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
        port_ = ntohs(address.sin_port);
        thread_ = std::thread([this] { Run(); });
    }
    ~Sink()
    {
        stop_ = true;
        ::shutdown(listener_, SHUT_RDWR);
        thread_.join();
        ::close(listener_);
    }
    int port() const { return port_; }
    // Waits until the sink has read `bytes` in all.
    void waitFor(size_t bytes) const
    {
        while (received_.load() < bytes)
            std::this_thread::yield();
    }
    size_t received() const { return received_; }
    double cpuSeconds() const { return cpu_.load(); }

private:
    void Run()
    {
        std::vector<char> buffer(1 << 20);
        while (!stop_) {
            int peer = ::accept(listener_, nullptr, nullptr);
            if (peer < 0)
                return;
            double start = Seconds(CLOCK_THREAD_CPUTIME_ID);
            ssize_t n;
            while ((n = ::recv(peer, buffer.data(), buffer.size(), 0)) > 0)
                received_ += static_cast<size_t>(n);
            ::close(peer);
            cpu_ = cpu_.load() + Seconds(CLOCK_THREAD_CPUTIME_ID) - start;
        }
    }
    int listener_ = -1;
    int port_ = 0;
    std::thread thread_;
    std::atomic<bool> stop_{false};
    std::atomic<size_t> received_{0};
    std::atomic<double> cpu_{0};
};

Sink& TheSink()
{
    static Sink sink;
    return sink;
}

const std::vector<std::uint8_t>& Data()
{
    static const std::vector<std::uint8_t> data = [] {
        std::vector<std::uint8_t> bytes(kTotal);
        for (size_t i = 0; i < kTotal; ++i)
            bytes[i] = static_cast<std::uint8_t>(i * 131);
        return bytes;
    }();
    return data;
}

// One connection per run, opened before the first round: each round sends
// kTotal bytes on it (`send`) and waits until the sink has them all.
template <class Send>
void Measure(benchmark::State& state, Send send)
{
    Sink& sink = TheSink();
    Data();  // made before the first round
    // Two rounds before the measured ones: the asynchronous connection's
    // queue and transfer buffers are then allocated and touched, as they are
    // through a print job (a fresh 10 MB buffer costs its page faults once).
    for (int warm = 0; warm < 2; ++warm) {
        size_t before = sink.received();
        send();
        sink.waitFor(before + kTotal);
    }
    double cpu = 0;
    for (auto _ : state) {
        size_t before = sink.received();
        double sinkBefore = sink.cpuSeconds();
        double start = Seconds(CLOCK_PROCESS_CPUTIME_ID);
        send();
        sink.waitFor(before + kTotal);
        cpu += Seconds(CLOCK_PROCESS_CPUTIME_ID) - start - (sink.cpuSeconds() - sinkBefore);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kTotal));
    state.counters["cpu_s_per_MB"] = cpu / (static_cast<double>(state.iterations()) * kTotal / (1 << 20));
}

void BM_BlockingSend(benchmark::State& state)
{
    int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<std::uint16_t>(TheSink().port()));
    ::connect(s, reinterpret_cast<sockaddr*>(&address), sizeof address);
    Measure(state, [s] {
        const auto& data = Data();
        for (size_t at = 0; at < kTotal; at += kChunk) {
            size_t done = 0;
            while (done < kChunk) {
                ssize_t n = ::send(s, data.data() + at + done, kChunk - done, MSG_NOSIGNAL);
                if (n <= 0)
                    break;
                done += static_cast<size_t>(n);
            }
        }
    });
    ::close(s);
}

void BM_KeptAliveConnection(benchmark::State& state)
{
    WendrelConnection connection;
    connection.connect("127.0.0.1", TheSink().port());
    Measure(state, [&connection] {
        const auto& data = Data();
        for (size_t at = 0; at < kTotal; at += kChunk)
            connection.send(data.data() + at, static_cast<int>(kChunk));
        connection.flush();
    });
    connection.close();
}

void BM_AsynchronousConnection(benchmark::State& state)
{
    SocketConnectionAsync connection;
    connection.connect("127.0.0.1", TheSink().port());
    Measure(state, [&connection] {
        connection.send(Data().data(), static_cast<int>(kTotal));
        connection.flush();
    });
    connection.close();
}

}  // namespace

BENCHMARK(BM_BlockingSend)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_KeptAliveConnection)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_AsynchronousConnection)->Unit(benchmark::kMillisecond)->UseRealTime();
