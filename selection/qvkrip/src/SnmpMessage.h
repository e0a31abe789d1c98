// SNMP messages of one binding, encoded and decoded without a session
// (BER, definite lengths). Private to the library.
#ifndef QVKRIP_SNMPMESSAGE_H
#define QVKRIP_SNMPMESSAGE_H

#include <cstdint>
#include <string>
#include <vector>

namespace QV::SNMP_Printing {

// The dotted identifier's arcs; false for anything that is no identifier
// (fewer than two arcs, a first arc above 2, an arc above 32 bits).
bool ParseOid(const std::string& text, std::vector<std::uint32_t>* arcs);

// A GET request of `arcs` (message version 0 for SNMPv1, 1 for SNMPv2c).
std::vector<std::uint8_t> EncodeGetRequest(long wireVersion, const std::string& community, long requestId,
                                           const std::vector<std::uint32_t>& arcs);

struct SnmpMessage {
  long wireVersion = 0;
  std::string community;
  std::uint8_t pduType = 0;
  long requestId = 0, errorStatus = 0, errorIndex = 0;
  bool hasBinding = false;
  std::uint8_t valueType = 0;       // the first binding's value tag
  std::vector<std::uint8_t> value;  // its content bytes
};

// False for bytes that are no SNMP message of this shape.
bool DecodeMessage(const std::uint8_t* data, std::size_t length, SnmpMessage* message);

}  // namespace QV::SNMP_Printing

#endif
