// A test plug-in of connection type "IP": its device asks a TCP listener on
// the loopback address for its device ID (the listener answers the text and
// closes). The device exists only while the listener answers; it describes
// itself with the parameters it is asked for. The query sends nothing and
// closes its sending side at once, so that a listener that also serves the
// print channel (whose connections send) tells the two apart: a connection
// that ends its sending before any byte asks for the device ID.
#include <Core/DMDevice.h>
#include <Core/DMServiceURI.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <string>

namespace {

constexpr size_t kMaxDeviceIDBytes = 1024;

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
    timeval wait = {seconds > 2 ? 2 : static_cast<long>(seconds), 0};
    if (wait.tv_sec == 0) wait.tv_usec = 500000;
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
    sockaddr_in peer = {};
    peer.sin_family = AF_INET;
    peer.sin_port = htons(static_cast<uint16_t>(port_));
    peer.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    std::string answer;
    if (connect(fd, reinterpret_cast<sockaddr*>(&peer), sizeof peer) == 0 && shutdown(fd, SHUT_WR) == 0) {
      char buffer[256];
      ssize_t got;
      while (answer.size() < kMaxDeviceIDBytes && (got = read(fd, buffer, sizeof buffer)) > 0) {
        answer.append(buffer, static_cast<size_t>(got));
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
