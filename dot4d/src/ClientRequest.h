// A local program's one request, 102 bytes: a zero-terminated service name
// in the first 100 (byte 99 is always taken as 0), then a 1284.4 socket
// number, big-endian, 0xFFFF when the name decides.
#ifndef TRV_DOT4D_CLIENTREQUEST_H
#define TRV_DOT4D_CLIENTREQUEST_H

#include <cstddef>
#include <cstdint>
#include <string>

namespace dot4 {

inline constexpr std::size_t kRequestSize = 102;

struct Dot4ClientRequest {
  enum class Kind {
    socket,   // open the socket `socket`
    service,  // open the socket registered for `service`
    list,     // the list of service names
    invalid,  // a name that is not UTF-8
  };
  Kind kind = Kind::invalid;
  std::uint8_t socket = 0;  // the low byte of the number asked for
  std::string service;
};

Dot4ClientRequest Dot4ReadClientRequest(const std::uint8_t (&request)[kRequestSize]);

}  // namespace dot4

#endif
