// A test plug-in of connection type "IP": its device asks a TCP listener on
// the loopback address for its device ID (the listener answers the text and
// closes). The device exists only while the listener answers; it describes
// itself with the parameters it is asked for. The query sends nothing and
// closes its sending side at once, so that a listener that also serves the
// print channel (whose connections send) tells the two apart: a connection
// that ends its sending before any byte asks for the device ID. A query
// waits for the answer as long as it is asked to, as a network printer's
// does, except that the core's asks without a time-out (a distant date)
// wait 2 seconds.
#include <Core/DMDevice.h>
#include <Core/DMServiceURI.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <string>

namespace {

constexpr size_t kMaxDeviceIDBytes = 1024;
// A longer wait is an ask without a time-out, which waits kUsualSeconds.
constexpr double kLongestSeconds = 60;
constexpr double kUsualSeconds = 2;

class ATestIPDevice : public ADMDeviceBase {
 public:
  bool initFromInfo(CFDictionaryRef info, IDMDeviceHandler*) override {
    CFTypeRef params = info ? CFDictionaryGetValue(info, kParamsProp) : nullptr;
    if (!params || CFGetTypeID(params) != CFDictionaryGetTypeID()) return false;
    CFTypeRef address = CFDictionaryGetValue(static_cast<CFDictionaryRef>(params), kIPAddressParam);
    CFTypeRef port = CFDictionaryGetValue(static_cast<CFDictionaryRef>(params), kIPPortParam);
    if (!address || !CFEqual(address, CFSTR("127.0.0.1"))) return false;  // loopback only
    if (!port || CFGetTypeID(port) != CFStringGetTypeID()) return false;
    port_ = static_cast<int>(CFStringGetIntValue(static_cast<CFStringRef>(port)));
    return port_ > 0 && port_ < 65536 && cachedDeviceID() != nullptr;
  }

  CFStringRef newRetrievedDeviceIDWithTimeout(double seconds) override {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return nullptr;
    using Clock = std::chrono::steady_clock;
    const double wait = seconds > kLongestSeconds ? kUsualSeconds : seconds > 0 ? seconds : 0;
    const Clock::time_point deadline =
        Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(wait));
    sockaddr_in peer = {};
    peer.sin_family = AF_INET;
    peer.sin_port = htons(static_cast<uint16_t>(port_));
    peer.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    std::string answer;
    if (connect(fd, reinterpret_cast<sockaddr*>(&peer), sizeof peer) == 0 && shutdown(fd, SHUT_WR) == 0) {
      char buffer[256];
      ssize_t got = 1;
      while (answer.size() < kMaxDeviceIDBytes && got > 0) {
        // Milliseconds left, rounded up: the query never ends before its time.
        const double left = std::chrono::duration<double, std::milli>(deadline - Clock::now()).count();
        pollfd ready = {fd, POLLIN, 0};
        if (left <= 0 || poll(&ready, 1, static_cast<int>(std::ceil(left))) <= 0) break;
        got = read(fd, buffer, sizeof buffer);
        if (got > 0) answer.append(buffer, static_cast<size_t>(got));
      }
    }
    close(fd);
    if (answer.empty()) return nullptr;
    return CFStringCreateWithBytes(nullptr, reinterpret_cast<const UInt8*>(answer.data()),
                                   static_cast<CFIndex>(answer.size()), kCFStringEncodingUTF8, false);
  }

  CFDictionaryRef retrieveParameters(CFArrayRef asked, IDMDeviceHandler*) override {
    return newParametersFromDeviceID(asked);
  }

 private:
  int port_ = 0;
};

OBJC_REGISTER_CLASS(kClass,
                    {"ATestIPDevice", "ADMDeviceBase", []() -> objc::Object* { return new ATestIPDevice(); }, {}, {}});

}  // namespace
