// 1284.4 packets as the engine writes and reads them: a 6-byte header
// (host socket, peripheral socket, big-endian length of the whole packet,
// credit, control) and the payload. On the transaction channel (sockets 0,
// 0) the first payload byte is the command; replies have bit 7 set.
#ifndef TRV_DOT4D_PACKETS_H
#define TRV_DOT4D_PACKETS_H

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <vector>

namespace dot4 {

inline constexpr std::size_t kHeaderSize = 6;
inline constexpr std::size_t kMaxPacket = 65535;
inline constexpr std::uint8_t kRevision = 0x20;

enum Command : std::uint8_t {
  kInit = 0x00,
  kOpenChannel = 0x01,
  kCloseChannel = 0x02,
  kCredit = 0x03,
  kCreditRequest = 0x04,
  kExit = 0x08,
  kGetSocketID = 0x09,
  kGetServiceName = 0x0A,
  kError = 0x7F,
  kReply = 0x80,
};

using Packet = std::vector<std::uint8_t>;

inline std::uint16_t Get16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] << 8 | p[1]); }
inline void Put16(std::vector<std::uint8_t>& out, std::uint16_t v) {
  out.push_back(static_cast<std::uint8_t>(v >> 8));
  out.push_back(static_cast<std::uint8_t>(v));
}
inline std::uint8_t Hi(std::uint16_t v) { return static_cast<std::uint8_t>(v >> 8); }
inline std::uint8_t Lo(std::uint16_t v) { return static_cast<std::uint8_t>(v); }
inline std::uint16_t PacketLength(const std::uint8_t* packet) { return Get16(packet + 2); }

// A packet from its header fields and payload; the length is filled in.
Packet BuildPacket(std::uint8_t psid, std::uint8_t ssid, std::uint8_t credit, const std::uint8_t* payload,
                   std::size_t size);

// Transaction-channel payloads: the bytes after the command, 16-bit values
// given as two bytes each by the callers.
Packet TransactionPacket(std::uint8_t credit, std::initializer_list<std::uint8_t> payload);

}  // namespace dot4

#endif
