// Private to the tests: a TCP listener on the loopback address that
// answers the device-ID query of its first connection, then serves the
// later ones as the case asks.
#ifndef TRV_DEVICEMODEL_CORE_TESTS_TESTLISTENER_H
#define TRV_DEVICEMODEL_CORE_TESTS_TESTLISTENER_H

#include "LoopbackService.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace dmtest {

// kEcho: echoes; kStall: reads nothing; kCloseAfter3: sends "abc" and
// closes; kSilent: never answers; kDeviceID: answers every connection
// with the device ID.
enum class Peer { kEcho, kStall, kCloseAfter3, kSilent, kDeviceID };

class Listener {
 public:
  explicit Listener(Peer peer) : peer_(peer) {
    fd_ = ListenOnLoopback(port_);
    if (fd_ < 0) ADD_FAILURE() << "no listener on the loopback address";
    thread_ = std::thread([this] { Serve(); });
  }
  ~Listener() {
    done_ = true;
    thread_.join();
    close(fd_);
  }
  int port() const { return port_; }
  std::string received() {
    std::lock_guard<std::mutex> guard(lock_);
    return received_;
  }
  // Bytes an echoing peer has sent back.
  std::size_t echoed() const { return echoed_; }

 private:
  void Serve() {
    int connections = 0;
    std::vector<int> peers;
    while (!done_) {
      std::vector<pollfd> ready = {{fd_, POLLIN, 0}};
      for (int peer : peers)
        ready.push_back({peer, static_cast<short>(peer_ == Peer::kEcho ? POLLIN : 0), 0});
      if (poll(ready.data(), ready.size(), 10) <= 0) continue;
      if (ready[0].revents) {
        const int peer = accept(fd_, nullptr, nullptr);
        if (peer < 0) continue;
        if (++connections == 1 || peer_ == Peer::kDeviceID) {  // the device asks for its ID
          const std::string id = "MFG:Varnholt;MDL:Quenby;SN:C-1;";
          if (write(peer, id.data(), id.size()) < 0) ADD_FAILURE();
          close(peer);
          continue;
        }
        if (peer_ == Peer::kCloseAfter3) {
          if (write(peer, "abc", 3) < 0) ADD_FAILURE();
          close(peer);
          continue;
        }
        peers.push_back(peer);
      }
      for (std::size_t i = 1; i < ready.size(); ++i) {
        if (!(ready[i].revents & POLLIN)) continue;
        char buffer[65536];
        const ssize_t got = read(ready[i].fd, buffer, sizeof buffer);
        if (got <= 0) continue;
        {
          std::lock_guard<std::mutex> guard(lock_);
          received_.append(buffer, static_cast<std::size_t>(got));
        }
        for (ssize_t sent = 0; sent < got;) {
          const ssize_t n = write(ready[i].fd, buffer + sent, static_cast<std::size_t>(got - sent));
          if (n <= 0) break;
          sent += n;
          echoed_ += static_cast<std::size_t>(n);
        }
      }
    }
    for (int peer : peers)
      close(peer);
  }
  Peer peer_;
  int fd_ = -1;
  int port_ = 0;
  std::atomic<bool> done_{false};
  std::atomic<std::size_t> echoed_{0};
  std::mutex lock_;
  std::string received_;
  std::thread thread_;
};

}  // namespace dmtest

#endif
