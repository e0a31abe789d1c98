/*
 * Builds outgoing packets, header bytes in wire order and then the payload; transaction packets
 * use socket 0 on both sides.
 */
#include "Packets.h"

namespace dot4 {

Packet BuildPacket(std::uint8_t psid, std::uint8_t ssid, std::uint8_t credit, const std::uint8_t* payload,
                   std::size_t size) {
  Packet packet;
  packet.reserve(kHeaderSize + size);
  packet.push_back(psid);
  packet.push_back(ssid);
  // The length includes the header: a 3-byte payload gives 9, stored as 00 09.
  Put16(packet, static_cast<std::uint16_t>(kHeaderSize + size));
  packet.push_back(credit);
  packet.push_back(0);
  if (size > 0) packet.insert(packet.end(), payload, payload + size);
  return packet;
}

Packet TransactionPacket(std::uint8_t credit, std::initializer_list<std::uint8_t> payload) {
  return BuildPacket(0, 0, credit, payload.begin(), payload.size());
}

}  // namespace dot4
