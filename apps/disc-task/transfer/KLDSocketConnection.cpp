#include "DiscTask/KLDSocketConnection.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace disctask {

namespace {

constexpr std::size_t kMaxDeviceIDBytes = 4096;
constexpr std::chrono::milliseconds kDeviceIDTimeout{2000};

// A connected socket to the printer; -1 when it cannot be reached.
int Connect(const std::string& host, int port)
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    if (inet_pton(AF_INET, host.c_str(), &address.sin_addr) != 1)
        return -1;
    // SOCK_CLOEXEC keeps the descriptor from being inherited by programs this process starts.
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Returns the number of bytes read, 0 on a timeout or when the peer has closed its side, and -1 on
// an error. Callers cannot tell the two zero cases apart and treat both as the end of input.
long ReadWithin(int fd, char* buffer, std::size_t capacity, std::chrono::milliseconds timeout)
{
    pollfd readable{fd, POLLIN, 0};
    for (;;) {
        const int ready = poll(&readable, 1, static_cast<int>(timeout.count()));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready < 0)
            return -1;
        if (ready == 0)
            return 0;
        const ssize_t got = ::recv(fd, buffer, capacity, 0);
        if (got < 0 && errno == EINTR)
            continue;
        return static_cast<long>(got);
    }
}

}  // namespace

// Owns the print socket. fd_ is -1 whenever the channel is closed, which makes close() harmless to
// repeat and lets open() connect again afterwards.
class KLDSocketConnection::Channel : public KLDPrintChannel {
public:
    Channel(const std::string& host, int port) : host_(host), port_(port) {}
    ~Channel() override { close(); }
    bool isOpen() const override { return fd_ >= 0; }
    bool open() override
    {
        // An open socket is kept, so a repeated open() neither leaks a descriptor nor drops the
        // connection.
        if (fd_ < 0)
            fd_ = Connect(host_, port_);
        return fd_ >= 0;
    }
    void close() override
    {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = -1;
    }
    bool write(std::string_view bytes) override
    {
        if (fd_ < 0)
            return false;
        while (!bytes.empty()) {
            // Without MSG_NOSIGNAL, writing to a printer that has gone would raise SIGPIPE, which
            // ends the process by default.
            const ssize_t sent = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
            if (sent < 0 && errno == EINTR)
                continue;
            if (sent <= 0)
                return false;
            // send may take only part of the bytes; the loop goes on with the rest.
            bytes.remove_prefix(static_cast<std::size_t>(sent));
        }
        return true;
    }
    long read(char* buffer, std::size_t capacity, std::chrono::milliseconds timeout) override
    {
        return fd_ < 0 ? -1 : ReadWithin(fd_, buffer, capacity, timeout);
    }

private:
    std::string host_;
    int port_;
    int fd_ = -1;
};

std::unique_ptr<KLDSocketConnection> KLDSocketConnection::connectionWithURI(const std::string& uri)
{
    const std::string scheme = "socket://";
    if (uri.compare(0, scheme.size(), scheme) != 0)
        return nullptr;
    const std::string rest = uri.substr(scheme.size());
    const std::size_t colon = rest.find(':');
    if (colon == std::string::npos || colon == 0)
        return nullptr;
    const std::string host = rest.substr(0, colon);
    char* end = nullptr;
    const long port = std::strtol(rest.c_str() + colon + 1, &end, 10);
    // An end pointer that has not moved means there were no digits. After the port only the end of
    // the text or a slash may follow, and an overflowing number becomes LONG_MAX or LONG_MIN,
    // which the range check refuses.
    if (end == rest.c_str() + colon + 1 || (*end != '\0' && *end != '/') || port <= 0 || port > 65535)
        return nullptr;
    in_addr probe{};
    // The host must be a numeric IPv4 address, since Connect resolves no names.
    if (inet_pton(AF_INET, host.c_str(), &probe) != 1)
        return nullptr;
    return std::make_unique<KLDSocketConnection>(host, static_cast<int>(port));
}

KLDSocketConnection::KLDSocketConnection(std::string host, int port)
    : host_(std::move(host)), port_(port), channel_(std::make_unique<Channel>(host_, port_))
{
}

KLDSocketConnection::~KLDSocketConnection() = default;

std::optional<std::string> KLDSocketConnection::deviceIDString()
{
    const int fd = Connect(host_, port_);
    if (fd < 0)
        return std::nullopt;
    // Ends the sending side only: the peer sees that no data will follow, and its answer can still
    // be received.
    shutdown(fd, SHUT_WR);
    std::string answer;
    char buffer[1024];
    const auto deadline = std::chrono::steady_clock::now() + kDeviceIDTimeout;
    for (;;) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        // One deadline covers all the reads, so an answer that trickles in cannot prolong the call
        // beyond it.
        if (left.count() <= 0)
            break;
        const long got = ReadWithin(fd, buffer, sizeof buffer, left);
        if (got <= 0)
            break;
        answer.append(buffer, static_cast<std::size_t>(got));
        // An oversized ID is dropped whole and reported as nullopt instead of being cut short.
        if (answer.size() > kMaxDeviceIDBytes) {
            answer.clear();
            break;
        }
    }
    ::close(fd);
    // Text received before a timeout or read error is still returned; only an empty answer counts
    // as failure.
    if (answer.empty())
        return std::nullopt;
    return answer;
}

KLDPrintChannel& KLDSocketConnection::printChannel()
{
    return *channel_;
}

}  // namespace disctask
