/*
 * Tests whether a TCP connection to port 80 of an IPv4 host can be opened, then closes it without
 * sending anything.
 */
#include <Tolvast/HttpProbe.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

namespace tolvast {

namespace {
// Limits the wait for the connection; a name lookup comes before it and is not covered.
constexpr int kConnectMilliseconds = 4000;
}

bool HttpPortReachable(const char* host, bool resolveNames) {
  if (host == nullptr) return false;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(80);
  // inet_pton takes numeric dotted addresses only, so any other text needs a lookup, whose first
  // result is used.
  if (inet_pton(AF_INET, host, &address.sin_addr) != 1) {
    if (!resolveNames) return false;
    addrinfo hints{}, *found = nullptr;
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    if (getaddrinfo(host, nullptr, &hints, &found) != 0 || found == nullptr) return false;
    address.sin_addr = reinterpret_cast<sockaddr_in*>(found->ai_addr)->sin_addr;
    freeaddrinfo(found);
  }
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return false;
  int one = 1;
  setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  bool connected = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  // A non-blocking connect normally ends here. The socket also turns writable when the attempt
  // fails, so SO_ERROR decides; a timeout makes poll return 0 and counts as unreachable.
  if (!connected && errno == EINPROGRESS) {
    pollfd p{fd, POLLOUT, 0};
    int error = 0;
    socklen_t length = sizeof error;
    connected = poll(&p, 1, kConnectMilliseconds) == 1 && getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) == 0 &&
                error == 0;
  }
  close(fd);
  return connected;
}

}  // namespace tolvast
