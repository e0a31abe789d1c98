// The interface's bulk pipes carried by a local stream socket to a
// stand-in printer (trv-dot4-peripheral); test builds of the daemon choose
// it with TRV_DOT4_PERIPHERAL, the stand-in's socket path. Requests on the
// default pipe travel on the same socket while no transfer runs: 0xC0, the
// request's type, request, value, index and length (16-bit, big-endian);
// the answer is a 16-bit length (0xFFFF: the request failed) and the bytes.
#ifndef TRV_DOT4D_SOCKETPIPE_H
#define TRV_DOT4D_SOCKETPIPE_H

#include "Transport.h"

namespace dot4 {

inline constexpr std::uint8_t kControlMarker = 0xC0;

// Opens the pipe to the socket that TRV_DOT4_PERIPHERAL names, on the
// calling thread's run loop.
std::unique_ptr<Dot4Pipe> Dot4OpenSocketPipe(const Dot4DeviceMatch& match, Dot4Transport* transport, int* code);

}  // namespace dot4

#endif
