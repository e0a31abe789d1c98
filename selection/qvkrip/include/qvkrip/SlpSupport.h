// The SLP codec of printer discovery: version 1 attribute requests (function
// 6) and replies (function 7), numbers big-endian.
//
// A reply's attribute list is "(name=value)(name)..." read to the end of the
// message; "&#NN;" in it stands for the character NN (its low 8 bits). Of
// two entries with one name the first stays. Every refusal raises
// ThreadSafeException with its reason.
#ifndef QVKRIP_SLPSUPPORT_H
#define QVKRIP_SLPSUPPORT_H

#include <cstdint>
#include <map>
#include <string>

namespace QV::SNMP_Printing {

class SlpSupport {
 public:
  virtual ~SlpSupport() = default;
  // Writes the request for `serviceType` with transaction `requestId`;
  // `written` is its length, also when the buffer is too short (then
  // nothing is written and the call raises).
  virtual void encodeAttribRequest(const std::string& serviceType, std::uint16_t requestId, std::uint8_t* buffer,
                                   unsigned bufferSize, unsigned& written) const = 0;
  // Reads the attributes of a reply of `length` bytes (the service type is
  // not consulted).
  virtual void decodeAttribReply(const std::string& serviceType, const std::uint8_t* data, unsigned length,
                                 std::map<std::string, std::string>& attributes) const = 0;
};

class SlpV1Support : public SlpSupport {
 public:
  void encodeAttribRequest(const std::string& serviceType, std::uint16_t requestId, std::uint8_t* buffer,
                           unsigned bufferSize, unsigned& written) const override;
  void decodeAttribReply(const std::string& serviceType, const std::uint8_t* data, unsigned length,
                         std::map<std::string, std::string>& attributes) const override;
};

}  // namespace QV::SNMP_Printing

#endif
