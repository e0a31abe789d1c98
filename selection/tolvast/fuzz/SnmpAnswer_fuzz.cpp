// SNMP answers from outside: the PDU of a response as the library parses
// it, through what the queries take of it and the params string built from
// its bytes.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "SnmpAnswer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  netsnmp_pdu* pdu = snmp_pdu_create(SNMP_MSG_RESPONSE);
  if (pdu == nullptr) return 0;
  std::vector<u_char> bytes(data, data + size);
  size_t length = bytes.size();
  if (snmp_pdu_parse(pdu, bytes.data(), &length) == 0) {
    tolvast::SnmpAnswer answer = tolvast::AnswerOf(pdu);
    if (answer.ok && answer.isOctetString) {
      std::vector<uint8_t> mac(answer.text.begin(), answer.text.end());
      std::string params = tolvast::ParamsString("2", mac);
      // Two digits and a dot at most per byte.
      if (!mac.empty() && params.size() > 2 + 3 * mac.size()) __builtin_trap();
    }
  }
  snmp_free_pdu(pdu);
  return 0;
}
