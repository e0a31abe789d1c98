// trv-dot4-peripheral [-s SERVICES] [-w SECONDS] [-l LOG] SOCKET DEVICE-ID [INIT-RESULTS [PACKET-SIZE]]
// The printer's side of an IEEE 1284.4 interface for the daemon's tests:
// it listens on SOCKET (the daemon's test transport connects there),
// answers the device-ID request with DEVICE-ID, answers Init with the
// comma-separated INIT-RESULTS in turn (the last one repeats; default 0),
// offers packets of PACKET-SIZE bytes both ways (default 1024),
// registers the services of SERVICES ("socket:name,...", default
// "2:PRINT,3:QV-MESSAGE"), grants credit, echoes data, and answers each
// request on the socket named "QV-MESSAGE" with a reply of the same body.
//
// With -w it withholds credit for SECONDS after the host's first
// OpenChannel: channels open without credit and every CreditRequest is
// answered with 0; after that each is answered with 8. With -l each
// CreditRequest from the host is written to LOG as a line.
//
// It misbehaves on cue: a data block whose first line starts with "!"
// names what to do; the rest of the block, after the newline, is echoed:
//   !short       send a 5-byte packet (a header too short to be one)
//   !error N     send Error with code N on the transaction channel
//   !exit        send Exit
//   !stall       answer nothing from now on
//   !unplug      go away for good (the connection closes, the process ends)
// Each Error the host sends is reported as "E<code>" on the channel of the
// last cue.
#include "Packets.h"
#include "SocketPipe.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace dot4;
using Clock = std::chrono::steady_clock;

struct Settings {
  std::map<std::uint8_t, std::string> services{{2, "PRINT"}, {3, "QV-MESSAGE"}};
  double withholdSeconds = 0;
  std::FILE* log = nullptr;
};

class Peripheral {
 public:
  Peripheral(int fd, int server, std::string deviceID, std::vector<int> inits, std::uint16_t packetSize,
             const Settings& settings)
      : fd_(fd),
        server_(server),
        deviceID_(std::move(deviceID)),
        inits_(std::move(inits)),
        packetSize_(packetSize),
        settings_(settings) {
    for (const auto& [socket, name] : settings_.services) {
      if (name == "QV-MESSAGE") messageSocket_ = socket;
    }
  }

  // Serves until the daemon closes its end. The interface is held
  // exclusively: another daemon connecting meanwhile is turned away. What
  // the daemon sent is read first, its end too: a daemon that connects
  // after the last one has ended is served next, however late this process
  // sees that end.
  void Serve() {
    std::vector<std::uint8_t> chunk(kMaxPacket);
    for (;;) {
      pollfd wait[2] = {{fd_, POLLIN, 0}, {server_, POLLIN, 0}};
      if (poll(wait, 2, -1) < 0) {
        if (errno == EINTR) continue;
        return;
      }
      if (!(wait[0].revents & (POLLIN | POLLHUP))) {
        if (wait[1].revents & POLLIN) {
          int other = accept(server_, nullptr, nullptr);
          if (other >= 0) close(other);
        }
        continue;
      }
      ssize_t n = recv(fd_, chunk.data(), chunk.size(), 0);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return;
      if (stalled_) continue;
      in_.insert(in_.end(), chunk.begin(), chunk.begin() + n);
      while (!stalled_ && Step()) {
      }
      in_.erase(in_.begin(), in_.begin() + static_cast<long>(used_));
      used_ = 0;
    }
  }

 private:
  void Out(const Packet& packet) {
    const std::uint8_t* p = packet.data();
    std::size_t left = packet.size();
    while (left > 0) {
      ssize_t n = send(fd_, p, left, MSG_NOSIGNAL);
      if (n <= 0) return;
      p += n;
      left -= static_cast<std::size_t>(n);
    }
  }
  void Reply(std::initializer_list<std::uint8_t> payload) { Out(TransactionPacket(1, payload)); }

  // Handles one complete frame at the front of the input.
  bool Step() {
    const std::uint8_t* at = in_.data() + used_;
    const std::size_t left = in_.size() - used_;
    if (left == 0) return false;
    if (at[0] == kControlMarker) {
      if (left < 9) return false;
      Control(at[1], static_cast<std::uint16_t>(at[3] << 8 | at[4]), static_cast<std::uint16_t>(at[7] << 8 | at[8]));
      used_ += 9;
      return true;
    }
    if (left < kHeaderSize) return false;
    const std::size_t length = PacketLength(at);
    if (length < kHeaderSize) {  // nothing sane follows: start over
      used_ = in_.size();
      return false;
    }
    if (left < length) return false;
    Packet packet(at, at + length);
    used_ += length;
    if (packet[0] == 0) {
      Command(packet);
    } else {
      Data(packet);
    }
    return true;
  }

  void Control(std::uint8_t type, std::uint16_t value, std::uint16_t length) {
    std::vector<std::uint8_t> reply;
    if (type == 0xA1) {
      const std::size_t size = deviceID_.size() + 2;
      reply.resize(size);
      reply[0] = std::uint8_t(size >> 8);
      reply[1] = std::uint8_t(size);
      std::copy(deviceID_.begin(), deviceID_.end(), reply.begin() + 2);
    } else if (type == 0x80 && value == 0x0100) {
      reply.assign(18, 0);
      reply[0] = 18;
      reply[1] = 1;
    } else {
      const std::uint8_t failed[] = {0xFF, 0xFF};
      send(fd_, failed, 2, MSG_NOSIGNAL);
      return;
    }
    if (reply.size() > length) reply.resize(length);
    std::vector<std::uint8_t> frame(reply.size() + 2);
    frame[0] = std::uint8_t(reply.size() >> 8);
    frame[1] = std::uint8_t(reply.size());
    std::copy(reply.begin(), reply.end(), frame.begin() + 2);
    send(fd_, frame.data(), frame.size(), MSG_NOSIGNAL);
  }

  void Command(const Packet& p) {
    if (p.size() <= kHeaderSize) return;
    const std::uint8_t command = p[6];
    const std::uint8_t a = p.size() > 7 ? p[7] : 0, b = p.size() > 8 ? p[8] : 0;
    switch (command) {
      case kInit: {
        int result = inits_.empty() ? 0 : inits_[std::min(initCount_, inits_.size() - 1)];
        ++initCount_;
        Reply({kReply | kInit, std::uint8_t(result), kRevision});
        if (result == 0) Reply({kCredit, 0, 0, 0, 32});
        break;
      }
      case kGetServiceName: {
        auto found = settings_.services.find(a);
        const std::string name = found == settings_.services.end() ? "" : found->second;
        Packet reply = TransactionPacket(1, {kReply | kGetServiceName, std::uint8_t(name.empty() ? 10 : 0), a});
        reply.insert(reply.end(), name.begin(), name.end());
        reply[2] = std::uint8_t(reply.size() >> 8);
        reply[3] = std::uint8_t(reply.size());
        Out(reply);
        break;
      }
      case kOpenChannel: {
        if (!firstOpen_) firstOpen_ = Clock::now();
        const std::uint8_t credit = Withholding() ? 0 : 8;
        peer_[a] = b;
        credit_[a] = 0;
        Reply({kReply | kOpenChannel, 0, a, b, Hi(packetSize_), Lo(packetSize_), Hi(packetSize_), Lo(packetSize_), 0, 8,
               0, credit});
        break;
      }
      case kCloseChannel:
        Reply({kReply | kCloseChannel, 0, a, b});
        queued_.erase(a);
        break;
      case kCredit:
        credit_[a] += p.size() > 10 ? (p[9] << 8 | p[10]) : 0;
        Reply({kReply | kCredit, 0, a, b});
        Flush(a);
        break;
      case kCreditRequest:
        if (settings_.log) {
          std::fprintf(settings_.log, "CreditRequest %u %u\n", a, b);
          std::fflush(settings_.log);
        }
        Reply({kReply | kCreditRequest, 0, a, b, 0, std::uint8_t(Withholding() ? 0 : 8)});
        break;
      case kError:
        if (cueChannel_ && p.size() > 9) {
          const std::string report = "E" + std::to_string(p[9]);
          queued_[cueChannel_].push_back(BuildPacket(
              cueChannel_, cuePeer_, 1, reinterpret_cast<const std::uint8_t*>(report.data()), report.size()));
          Flush(cueChannel_);
        }
        break;
      default:
        break;  // other replies from the host need nothing
    }
  }

  // Acts on the cue of a block's first line and leaves the rest in `body`;
  // a block whose first line is no cue is left whole.
  void Cue(std::uint8_t psid, std::uint8_t ssid, Packet& body) {
    if (body.empty() || body[0] != '!') return;
    auto end = std::find(body.begin(), body.end(), '\n');
    const std::string text(body.begin(), end);
    int code = 0;
    char tail = 0;
    if (text == "!short") {
      Out(Packet{0, 0, 0, 5, 0});
    } else if (std::sscanf(text.c_str(), "!error %d%c", &code, &tail) == 1 && code >= 0 && code <= 255) {
      Out(TransactionPacket(0, {kError, psid, ssid, std::uint8_t(code)}));
    } else if (text == "!exit") {
      Out(TransactionPacket(1, {kExit}));
    } else if (text == "!stall") {
      stalled_ = true;
    } else if (text == "!unplug") {
      std::_Exit(0);
    } else {
      return;
    }
    cueChannel_ = psid;
    cuePeer_ = ssid;
    body.erase(body.begin(), end == body.end() ? end : end + 1);
  }

  bool Withholding() const {
    return settings_.withholdSeconds > 0 &&
           (!firstOpen_ || Clock::now() - *firstOpen_ < std::chrono::duration<double>(settings_.withholdSeconds));
  }

  void Data(const Packet& p) {
    const std::uint8_t psid = p[0], ssid = p[1];
    Packet body(p.begin() + kHeaderSize, p.end());
    if (ssid != messageSocket_) {
      Cue(psid, ssid, body);
      if (body.empty() || stalled_) return;
    }
    if (ssid == messageSocket_ && !body.empty() && body[0] < 0x80) {
      Packet reply = {std::uint8_t(body[0] | 0x80), 0};
      reply.insert(reply.end(), body.begin() + 1, body.end());
      body = reply;
    }
    queued_[psid].push_back(BuildPacket(psid, ssid, 1, body.data(), body.size()));
    Flush(psid);
  }

  void Flush(std::uint8_t psid) {
    auto& queue = queued_[psid];
    while (!queue.empty() && credit_[psid] > 0) {
      --credit_[psid];
      Out(queue.front());
      queue.pop_front();
    }
  }

  int fd_;
  int server_;
  std::string deviceID_;
  std::vector<int> inits_;
  std::uint16_t packetSize_;
  const Settings& settings_;
  int messageSocket_ = -1;
  std::optional<Clock::time_point> firstOpen_;
  std::size_t initCount_ = 0;
  bool stalled_ = false;
  std::uint8_t cueChannel_ = 0, cuePeer_ = 0;
  std::vector<std::uint8_t> in_;
  std::size_t used_ = 0;  // bytes of in_ handled
  std::map<std::uint8_t, std::uint8_t> peer_;
  std::map<std::uint8_t, int> credit_;
  std::map<std::uint8_t, std::deque<Packet>> queued_;
};

}  // namespace

// "socket:name,..."; false on a socket outside 1 to 254 or an item without ":".
bool ReadServices(const char* text, std::map<std::uint8_t, std::string>* services) {
  services->clear();
  std::stringstream list(text);
  for (std::string item; std::getline(list, item, ',');) {
    const std::size_t colon = item.find(':');
    if (colon == std::string::npos) return false;
    const int socket = std::atoi(item.substr(0, colon).c_str());
    if (socket < 1 || socket > 254) return false;
    (*services)[std::uint8_t(socket)] = item.substr(colon + 1);
  }
  return true;
}

int main(int argc, char** argv) {
  Settings settings;
  for (int option; (option = getopt(argc, argv, "s:w:l:")) != -1;) {
    if (option == 's' && ReadServices(optarg, &settings.services)) continue;
    if (option == 'w' && (settings.withholdSeconds = std::atof(optarg)) > 0) continue;
    if (option == 'l' && (settings.log = std::fopen(optarg, "a"))) continue;
    return 2;
  }
  argc -= optind - 1;
  argv += optind - 1;
  if (argc < 3) {
    std::fprintf(stderr,
                 "usage: trv-dot4-peripheral [-s SERVICES] [-w SECONDS] [-l LOG] SOCKET DEVICE-ID "
                 "[INIT-RESULTS [PACKET-SIZE]]\n");
    return 2;
  }
  std::vector<int> inits;
  if (argc > 3) {
    std::stringstream list(argv[3]);
    for (std::string item; std::getline(list, item, ',');)
      inits.push_back(std::atoi(item.c_str()));
  }
  const long packetSize = argc > 4 ? std::atol(argv[4]) : 1024;
  if (packetSize < 7 || packetSize > 65535) return 2;
  // The socket is bound under a name of its own and takes its name once it
  // listens: whoever waits for SOCKET to appear (the tests, the benchmark)
  // starts the daemon, whose connection a socket not yet listening would
  // refuse (the daemon then ends, having found no printer).
  int server = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string bound = std::string(argv[1]) + ".new";
  if (bound.size() >= sizeof address.sun_path) return 2;
  std::strcpy(address.sun_path, bound.c_str());
  unlink(bound.c_str());
  unlink(argv[1]);
  if (server < 0 || bind(server, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      listen(server, 4) != 0 || rename(bound.c_str(), argv[1]) != 0) {
    std::perror("trv-dot4-peripheral");
    unlink(bound.c_str());
    return 1;
  }
  // One daemon at a time; a link reset connects again.
  for (;;) {
    int fd = accept(server, nullptr, nullptr);
    if (fd < 0) {
      if (errno == EINTR) continue;
      return 1;
    }
    Peripheral(fd, server, argv[2], inits, static_cast<std::uint16_t>(packetSize), settings).Serve();
    close(fd);
  }
}
