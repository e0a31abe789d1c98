// Private: what one SNMP answer gives, and the params string built from the
// two answers of a printer (shared by the queries and their fuzz target).
#ifndef TOLVAST_SNMPANSWER_H
#define TOLVAST_SNMPANSWER_H

#include <net-snmp/net-snmp-config.h>
#include <net-snmp/net-snmp-includes.h>

#include <cstdint>
#include <string>
#include <vector>

namespace tolvast {

struct SnmpAnswer {
  bool ok = false;
  bool isOctetString = false;
  std::string text;  // a string's bytes, or an integer in decimal
};

// The first variable binding of a successful answer; not ok for an error
// answer, no binding, or a value that is neither a string nor an integer.
SnmpAnswer AnswerOf(const netsnmp_pdu* response);

// "index:b1.b2..." with each byte in lower-case hexadecimal without leading
// zero; empty without bytes.
std::string ParamsString(const std::string& index, const std::vector<std::uint8_t>& bytes);

}  // namespace tolvast

#endif
