// 64 KiB blocks from a local program through trvdot4d to the stand-in
// printer and back, beside the same blocks echoed over a plain socket pair
// in the same run. The daemon should reach at least a tenth of the socket
// pair's MB/s. The stand-in offers packets of the size the benchmark's
// argument gives: the daemon moves at most one packet per block.
#include "../tests/DaemonProcess.h"
#include "LocalSocketChannel.h"
#include "SocketName.h"

#include <benchmark/benchmark.h>
#include <testsupport/TreePaths.h>

#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr std::size_t kBlock = 64 * 1024;

using dot4test::Start;

bool WaitForPath(const std::string& path) {
  struct stat info;
  for (int i = 0; i < 1000; ++i) {
    if (lstat(path.c_str(), &info) == 0) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

// Sends `block` on `fd` and takes as many bytes back, both at once so that
// neither side waits on the other's buffer; false when the peer fails.
bool EchoBlock(int fd, const std::vector<std::uint8_t>& block, std::vector<std::uint8_t>& back) {
  std::size_t sent = 0, received = 0;
  while (received < block.size()) {
    pollfd ready{fd, static_cast<short>(POLLIN | (sent < block.size() ? POLLOUT : 0)), 0};
    if (poll(&ready, 1, 10000) <= 0) return false;
    if ((ready.revents & POLLOUT) && sent < block.size()) {
      ssize_t n = send(fd, block.data() + sent, block.size() - sent, MSG_DONTWAIT | MSG_NOSIGNAL);
      if (n < 0 && errno != EAGAIN) return false;
      if (n > 0) sent += static_cast<std::size_t>(n);
    }
    if (ready.revents & (POLLIN | POLLHUP)) {
      ssize_t n = recv(fd, back.data() + received, back.size() - received, MSG_DONTWAIT);
      if (n == 0 || (n < 0 && errno != EAGAIN)) return false;
      if (n > 0) received += static_cast<std::size_t>(n);
    }
  }
  return true;
}

std::vector<std::uint8_t> Pattern() {
  std::vector<std::uint8_t> block(kBlock);
  for (std::size_t i = 0; i < block.size(); ++i)
    block[i] = static_cast<std::uint8_t>(i * 31 + 7);
  return block;
}

// The stand-in printer, the daemon on it and one program with PRINT open.
class Daemon {
 public:
  explicit Daemon(long packetSize) {
    char dir[] = "/tmp/dot4-bench-XXXXXX";
    if (!mkdtemp(dir)) return;
    folder_ = dir;
    const std::string serial = "B" + std::to_string(getpid());
    const std::string printer = folder_ + "/printer";
    peripheral_ = Start({testsupport::BuildPath(TRV_DOT4_PERIPHERAL_PATH), printer,
                         "MFG:Acme;MDL:Bench;SN:" + serial + ";", "0", std::to_string(packetSize)},
                        "");
    if (!WaitForPath(printer)) return;
    daemon_ = Start({testsupport::BuildPath(TRV_DOT4D_PATH), "0x4d2", "5", "0x1200000", "255", "2", "1"}, printer);
    // The daemon serves from its socket folder, named after the printer.
    const std::string socket = dot4::Dot4SocketPath(dot4::Dot4SocketPrefix("Acme", "Bench", serial), daemon_);
    if (!WaitForPath(socket) || !ServiceListServed(socket)) return;
    std::uint8_t request[102] = {'P', 'R', 'I', 'N', 'T'};
    request[100] = request[101] = 0xFF;
    std::uint8_t reply[8] = {};
    std::size_t length = sizeof reply;
    if (si::LocalSocketChannel::LinkToServer(folder_.c_str(), socket.c_str(), "bench", &client_) != 0 ||
        si::LocalSocketChannel::Send(&client_, request, sizeof request) != 0 ||
        si::LocalSocketChannel::Receive(&client_, reply, &length, 10000000) != 0 || length != 8 || reply[1] != 0) {
      return;
    }
    ready_ = true;
  }
  ~Daemon() {
    si::LocalSocketChannel::Close(&client_);
    for (pid_t pid : {daemon_, peripheral_}) {
      if (pid > 0) {
        kill(pid, SIGTERM);
        waitpid(pid, nullptr, 0);
      }
    }
    if (!folder_.empty()) std::system(("rm -rf " + folder_).c_str());
  }
  bool Ready() const { return ready_; }
  int Descriptor() const { return client_.descriptor; }

 private:
  // The socket comes before the registry of the printer's services: a
  // service asked for by name before it is built is unknown, while the
  // service list is answered once it is.
  bool ServiceListServed(const std::string& socket) {
    si::LocalSocketChannel list;
    std::uint8_t request[102] = {};
    request[100] = request[101] = 0xFF;
    std::uint8_t header[8] = {};
    std::size_t length = sizeof header;
    const bool served = si::LocalSocketChannel::LinkToServer(folder_.c_str(), socket.c_str(), "list", &list) == 0 &&
                        si::LocalSocketChannel::Send(&list, request, sizeof request) == 0 &&
                        si::LocalSocketChannel::Receive(&list, header, &length, 10000000) == 0 && length == 8 &&
                        header[1] == 0;
    si::LocalSocketChannel::Close(&list);
    return served;
  }

  std::string folder_;
  pid_t peripheral_ = -1, daemon_ = -1;
  si::LocalSocketChannel client_;
  bool ready_ = false;
};

void BM_ThroughDaemon(benchmark::State& state) {
  Daemon daemon(state.range(0));
  if (!daemon.Ready()) {
    state.SkipWithError("the daemon did not serve PRINT");
    return;
  }
  const std::vector<std::uint8_t> block = Pattern();
  std::vector<std::uint8_t> back(kBlock);
  for (auto _ : state) {
    if (!EchoBlock(daemon.Descriptor(), block, back) || back != block) {
      state.SkipWithError("the block did not come back whole");
      return;
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kBlock));
}
BENCHMARK(BM_ThroughDaemon)->ArgName("packet")->Arg(1024)->Arg(65535)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same blocks over a socket pair whose other end echoes on a thread.
void BM_PlainSocketPair(benchmark::State& state) {
  int pair[2];
  if (socketpair(AF_UNIX, SOCK_STREAM, 0, pair) != 0) {
    state.SkipWithError("no socket pair");
    return;
  }
  std::thread echo([fd = pair[1]] {
    std::vector<std::uint8_t> buffer(8192);
    for (;;) {
      ssize_t n = recv(fd, buffer.data(), buffer.size(), 0);
      if (n <= 0) return;
      if (send(fd, buffer.data(), static_cast<std::size_t>(n), MSG_NOSIGNAL) != n) return;
    }
  });
  const std::vector<std::uint8_t> block = Pattern();
  std::vector<std::uint8_t> back(kBlock);
  for (auto _ : state) {
    if (!EchoBlock(pair[0], block, back) || back != block) {
      state.SkipWithError("the block did not come back whole");
      break;
    }
  }
  shutdown(pair[0], SHUT_RDWR);
  echo.join();
  close(pair[0]);
  close(pair[1]);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kBlock));
}
BENCHMARK(BM_PlainSocketPair)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
