// trv-disc-printer-sim [--answer-delay MS] [--address IPV4] [--snmp]
// SCENARIO [PORT]: a simulated disc printer on one TCP port of an address
// (the loopback address unless --address names another), for the
// applications' tests and demonstrations. It reads the scenario of the
// device-management plug-in's simulator (platform/dmfinfo/README.md), prints
// its device URI ("socket://ADDRESS:PORT/") as its first line and serves
// until SIGTERM or SIGINT:
// - a connection that ends its sending before any byte asks for the device
//   ID: it gets the device ID of the current update and is closed; each
//   answered query is one update;
// - a connection that sends is the print channel: its bytes go to the
//   scenario's "data-channel" "record" file (emptied when the first print
//   channel opens), or are dropped; its disc settings requests are answered
//   on it (DiscSettingsAnswer.h).
// - with --snmp, an SNMP agent on UDP port 161 of the address, as network
//   printers have (PrinterMib.h): a question that names the device ID is
//   one update, as a device ID query over TCP is; each question is a line
//   on standard error.
// An update with "silent" makes the printer answer nothing for that many
// seconds from the query that reached it: every connection is closed at
// once. One with "mute" makes it take every connection and read what comes
// for that many seconds, answering nothing and closing nothing (the query
// that reached it included); then it closes what it held. With
// --answer-delay each disc settings answer is held back that many
// milliseconds (at most 10,000), the whole printer waiting meanwhile, so
// that a demonstration sees a transfer in progress. A scenario that cannot
// be used is one error line and exit status 1.
#include "DMFScenario.h"
#include "DiscSettingsAnswer.h"
#include "PrinterMib.h"
#include "SnmpAgent.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/signalfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr std::size_t kMaxConnections = 64;
constexpr std::size_t kMaxDeviceIDBytes = 4096;

using Clock = std::chrono::steady_clock;

class Printer {
public:
    explicit Printer(std::shared_ptr<const DMFScenario> scenario) : scenario_(std::move(scenario)) {}

    // The device ID a query gets, "" while the printer is quiet. A query
    // that `advances` is one update of the scenario; one that does not reads
    // the printer as the last update left it.
    std::string DeviceID(bool advances)
    {
        if (Silent())
            return {};
        const std::size_t count = scenario_->updates.size();
        std::size_t at = count == 0 ? 0 : std::min(updatesDone_, count);
        if (advances) {
            at = count == 0 ? 0 : std::min(updatesDone_ + 1, count);
            const DMFScenario::Update* cues = at > 0 ? &scenario_->updateCues[at - 1] : nullptr;
            if (cues && at != silenceShown_ && (cues->silent > 0 || cues->mute > 0)) {
                silenceShown_ = at;  // each quiet update goes quiet once
                holds_ = cues->mute > 0;
                quietUntil_ = Clock::now() +
                    std::chrono::duration_cast<Clock::duration>(
                                  std::chrono::duration<double>(holds_ ? cues->mute : cues->silent));
                updatesDone_ = std::min(updatesDone_ + 1, count);
                return {};
            }
            updatesDone_ = std::min(updatesDone_ + 1, count);
        }
        CFStringRef id = scenario_->DeviceIDAt(at);
        char text[kMaxDeviceIDBytes];
        if (!id || !CFStringGetCString(id, text, sizeof text, kCFStringEncodingUTF8))
            return {};
        return text;
    }

    // Silent: it answers nothing and closes every connection at once. Mute:
    // it keeps every connection, reads it and answers nothing.
    bool Silent() const { return !holds_ && Clock::now() < quietUntil_; }
    bool Mute() const { return holds_ && Clock::now() < quietUntil_; }

    // Bytes of the print channel.
    void Record(const char* bytes, std::size_t length)
    {
        const std::string& path = scenario_->dataChannel.record;
        if (path.empty())
            return;
        if (record_ < 0) {
            record_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
            if (record_ < 0) {
                std::fprintf(stderr, "trv-disc-printer-sim: record %s: %s\n", path.c_str(), std::strerror(errno));
                return;
            }
        }
        for (std::size_t written = 0; written < length;) {
            const ssize_t n = ::write(record_, bytes + written, length - written);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            written += static_cast<std::size_t>(n);
        }
    }

    ~Printer()
    {
        if (record_ >= 0)
            ::close(record_);
    }

private:
    std::shared_ptr<const DMFScenario> scenario_;
    std::size_t updatesDone_ = 0;
    std::size_t silenceShown_ = 0;
    bool holds_ = false;
    Clock::time_point quietUntil_{};
    int record_ = -1;
};

struct Connection {
    int fd;
    bool sent;  // a print channel once it sent a byte
    DiscSettingsLines lines;
    bool held = false;  // a query the mute printer keeps unanswered
};

void SendAll(int fd, const std::string& bytes)
{
    for (std::size_t sent = 0; sent < bytes.size();) {
        const ssize_t n = send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        sent += static_cast<std::size_t>(n);
    }
}

int Listen(const in_addr& on, int port, int& bound)
{
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int yes = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr = on;
    socklen_t length = sizeof address;
    if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&address), length) != 0 || listen(fd, 16) != 0 ||
        getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        if (fd >= 0)
            ::close(fd);
        return -1;
    }
    bound = ntohs(address.sin_port);
    return fd;
}

// The SNMP agent's socket on port 161 of the printer's address.
int ListenSnmp(const in_addr& on)
{
    const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_port = htons(161);
    address.sin_addr = on;
    if (fd >= 0 && bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0)
        return fd;
    if (fd >= 0)
        ::close(fd);
    return -1;
}

// One datagram to the agent, answered from the printer's objects of the
// moment; a question for its device ID is one update, as over TCP.
void AnswerSnmp(int fd, Printer& printer, const std::string& address)
{
    std::uint8_t message[snmpsim::kMaxMessageBytes + 1];
    sockaddr_storage peer = {};
    socklen_t peerLength = sizeof peer;
    const ssize_t got = recvfrom(fd, message, sizeof message, 0, reinterpret_cast<sockaddr*>(&peer), &peerLength);
    if (got <= 0)
        return;
    snmpsim::Asked asked;
    const auto answer = snmpsim::Answer(
        message, static_cast<std::size_t>(got),
        [&] {
            bool deviceID = false;
            for (const snmpsim::Oid& name : asked.names) {
                const std::string text = snmpsim::OidText(name);
                deviceID = deviceID || text.rfind("1.3.6.1.4.1.11.2.3.9.1.1.7", 0) == 0 ||
                    text.rfind("1.3.6.1.4.1.2699.1.2.1.2.1.1.3", 0) == 0;
            }
            return PrinterTable(printer.DeviceID(deviceID), address);
        },
        &asked);
    if (answer)
        sendto(fd, answer->data(), answer->size(), 0, reinterpret_cast<sockaddr*>(&peer), peerLength);
    std::string line = "trv-disc-printer-sim: snmp " + (asked.kind.empty() ? std::string("(unread)") : asked.kind);
    for (const snmpsim::Oid& name : asked.names)
        line += " " + snmpsim::OidText(name);
    std::fprintf(stderr, "%s%s\n", line.c_str(), answer ? "" : " (no answer)");
}

}  // namespace

int main(int argc, char** argv)
{
    long delayMs = 0;
    std::string addressText = "127.0.0.1";
    bool snmp = false;
    for (; argc > 1 && std::strncmp(argv[1], "--", 2) == 0; --argc, ++argv) {
        if (std::strcmp(argv[1], "--snmp") == 0) {
            snmp = true;
        } else if (argc > 2 && std::strcmp(argv[1], "--address") == 0) {
            addressText = argv[2];
            --argc, ++argv;
        } else if (argc > 2 && std::strcmp(argv[1], "--answer-delay") == 0) {
            char* end = nullptr;
            delayMs = std::strtol(argv[2], &end, 10);
            if (*argv[2] == '\0' || *end != '\0' || delayMs < 0 || delayMs > 10000) {
                std::fprintf(stderr, "trv-disc-printer-sim: not a delay of 0 to 10000 ms: %s\n", argv[2]);
                return 2;
            }
            --argc, ++argv;
        } else {
            break;
        }
    }
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr,
                     "usage: trv-disc-printer-sim [--answer-delay MS] [--address IPV4] [--snmp] SCENARIO [PORT]\n");
        return 2;
    }
    in_addr on{};
    if (inet_pton(AF_INET, addressText.c_str(), &on) != 1) {
        std::fprintf(stderr, "trv-disc-printer-sim: not an IPv4 address: %s\n", addressText.c_str());
        return 2;
    }
    std::string error;
    auto scenario = LoadDMFScenario(argv[1], error);
    if (!scenario) {
        std::fprintf(stderr, "trv-disc-printer-sim: scenario %s\n", error.c_str());
        return 1;
    }
    char* end = nullptr;
    const long port = argc == 3 ? std::strtol(argv[2], &end, 10) : 0;
    if (argc == 3 && (*end != '\0' || port < 0 || port > 65535)) {
        std::fprintf(stderr, "trv-disc-printer-sim: not a port: %s\n", argv[2]);
        return 2;
    }
    int bound = 0;
    const int listener = Listen(on, static_cast<int>(port), bound);
    if (listener < 0) {
        std::fprintf(stderr, "trv-disc-printer-sim: cannot listen on %s:%ld: %s\n", addressText.c_str(), port,
                     std::strerror(errno));
        return 1;
    }
    const int agent = snmp ? ListenSnmp(on) : -1;
    if (snmp && agent < 0) {
        std::fprintf(stderr, "trv-disc-printer-sim: cannot answer SNMP on %s:161: %s\n", addressText.c_str(),
                     std::strerror(errno));
        return 1;
    }
    // SIGTERM and SIGINT stay pending until the loop reads them from a
    // descriptor: a handler's flag depends on when the handler runs, and
    // ThreadSanitizer's runtime, which defers handlers to its own calls, let
    // a SIGTERM that came just after the start (the launchers' parent-death
    // signal) go unhandled, and the simulator outlived its test.
    sigset_t stops;
    sigemptyset(&stops);
    sigaddset(&stops, SIGTERM);
    sigaddset(&stops, SIGINT);
    const int stop = sigprocmask(SIG_BLOCK, &stops, nullptr) == 0 ? signalfd(-1, &stops, SFD_CLOEXEC) : -1;
    if (stop < 0) {
        std::fprintf(stderr, "trv-disc-printer-sim: cannot wait for signals: %s\n", std::strerror(errno));
        return 1;
    }
    signal(SIGPIPE, SIG_IGN);
    std::printf("socket://%s:%d/\n", addressText.c_str(), bound);
    std::fflush(stdout);

    Printer printer(scenario);
    DiscSettingsValues settings(*scenario);
    std::vector<Connection> connections;
    for (;;) {
        std::vector<pollfd> ready = {
            {listener, static_cast<short>(connections.size() < kMaxConnections ? POLLIN : 0), 0},
            {agent, POLLIN, 0},
            {stop, POLLIN, 0}};
        // A held query has ended its sending: it is read no more.
        for (const Connection& c : connections)
            ready.push_back({c.fd, static_cast<short>(c.held ? 0 : POLLIN), 0});
        // Also when nothing came: the held queries end with the mute time.
        if (poll(ready.data(), ready.size(), 100) < 0)
            continue;
        if (ready[2].revents & POLLIN)
            break;
        if (ready[1].revents & POLLIN)
            AnswerSnmp(agent, printer, addressText);
        std::vector<Connection> kept;
        for (std::size_t i = 3; i < ready.size(); ++i) {
            Connection c = connections[i - 3];
            if (c.held && !ready[i].revents && printer.Mute()) {
                kept.push_back(c);
                continue;
            }
            if (c.held) {
                ::close(c.fd);
                continue;
            }
            if (ready[i].revents == 0) {
                kept.push_back(c);
                continue;
            }
            char buffer[65536];
            const ssize_t got = ::read(c.fd, buffer, sizeof buffer);
            if (got < 0 && (errno == EINTR || errno == EAGAIN)) {
                kept.push_back(c);
                continue;
            }
            if (got > 0 && printer.Mute()) {
                c.sent = true;
                kept.push_back(c);
                continue;
            }
            if (got > 0 && !printer.Silent()) {
                printer.Record(buffer, static_cast<std::size_t>(got));
                const std::string answer = c.lines.Feed(settings, buffer, static_cast<std::size_t>(got));
                if (!answer.empty() && delayMs > 0)
                    std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
                SendAll(c.fd, answer);
                c.sent = true;
                kept.push_back(c);
                continue;
            }
            if (got == 0 && !c.sent) {
                const std::string id = printer.DeviceID(true);
                if (printer.Mute()) {
                    c.held = true;
                    kept.push_back(c);
                    continue;
                }
                SendAll(c.fd, id);
            }
            ::close(c.fd);
        }
        connections.swap(kept);
        if (ready[0].revents & POLLIN) {
            const int peer = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
            if (peer >= 0 && printer.Silent()) {
                ::close(peer);
            } else if (peer >= 0) {
                connections.push_back({peer, false, {}});
            }
        }
    }
    for (const Connection& c : connections)
        ::close(c.fd);
    ::close(listener);
    if (agent >= 0)
        ::close(agent);
    ::close(stop);
    return 0;
}
