/*
 * Encodes SNMP GET requests to BER and decodes messages back into their fields. Encoding works
 * from the inside out, because each element's length precedes its content and so the content must
 * be finished first. Decoding goes the other way: a BerReader is narrowed to the content of one
 * element after another, and a read that would leave its range fails instead.
 */
#include "SnmpMessage.h"

namespace QV::SNMP_Printing {

namespace {

constexpr std::uint8_t kInteger = 0x02, kOctetString = 0x04, kNull = 0x05, kObjectId = 0x06, kSequence = 0x30;
constexpr std::uint8_t kGetRequest = 0xA0;

// Lengths below 128 take one byte. Longer ones start with a count byte whose top bit is set,
// followed by the length high byte first: 300 becomes 82 01 2C.
void PutLength(std::vector<std::uint8_t>& out, std::size_t length) {
  if (length < 0x80) {
    out.push_back(static_cast<std::uint8_t>(length));
    return;
  }
  std::vector<std::uint8_t> bytes;
  for (; length > 0; length >>= 8)
    bytes.insert(bytes.begin(), static_cast<std::uint8_t>(length & 0xFF));
  out.push_back(static_cast<std::uint8_t>(0x80 | bytes.size()));
  out.insert(out.end(), bytes.begin(), bytes.end());
}

void Put(std::vector<std::uint8_t>& out, std::uint8_t tag, const std::vector<std::uint8_t>& content) {
  out.push_back(tag);
  PutLength(out, content.size());
  out.insert(out.end(), content.begin(), content.end());
}

std::vector<std::uint8_t> Integer(long value) {
  std::vector<std::uint8_t> bytes;
  // Two's complement, as few bytes as keep the sign.
  for (int shift = 56; shift > 0; shift -= 8) {
    std::uint8_t byte = static_cast<std::uint8_t>(value >> shift);
    std::uint8_t next = static_cast<std::uint8_t>(value >> (shift - 8));
    // A leading 00 or FF may go only while the next byte carries the same sign bit. So 128 is
    // written as 00 80, while -1 shrinks to FF.
    bool redundant = (byte == 0x00 && !(next & 0x80)) || (byte == 0xFF && (next & 0x80));
    if (!redundant || !bytes.empty()) bytes.push_back(byte);
  }
  bytes.push_back(static_cast<std::uint8_t>(value));
  return bytes;
}

void PutBase128(std::vector<std::uint8_t>& out, std::uint64_t value) {
  // 64 bits in groups of seven need at most ten bytes.
  std::uint8_t bytes[10];
  int n = 0;
  do {
    bytes[n++] = static_cast<std::uint8_t>(value & 0x7F);
    value >>= 7;
  } while (value > 0);
  // The groups were collected lowest first, so they go out in reverse, each but the last with its
  // top bit set: 300 becomes 82 2C.
  while (n > 0) {
    --n;
    out.push_back(static_cast<std::uint8_t>(bytes[n] | (n > 0 ? 0x80 : 0)));
  }
}

// Reads TLVs within [at, end).
struct BerReader {
  const std::uint8_t* data;
  std::size_t at, end;
  // The next element's tag and content range; false when it does not fit.
  bool Next(std::uint8_t* tag, std::size_t* contentStart, std::size_t* contentEnd) {
    if (at + 2 > end) return false;
    *tag = data[at++];
    std::size_t length = data[at++];
    if (length & 0x80) {
      std::size_t count = length & 0x7F;
      if (count == 0 || count > 4 || at + count > end) return false;  // no indefinite or huge lengths
      length = 0;
      for (std::size_t i = 0; i < count; ++i)
        length = length << 8 | data[at++];
    }
    // Compared with the room that is left, so that no sum with an outside length can overflow.
    if (length > end - at) return false;
    *contentStart = at;
    *contentEnd = at + length;
    at = *contentEnd;
    return true;
  }
  bool Expect(std::uint8_t wanted, BerReader* inner) {
    std::uint8_t tag;
    std::size_t s, e;
    // The reader has moved past the element even when its tag is the wrong one, so a caller cannot
    // try a second tag on it.
    if (!Next(&tag, &s, &e) || tag != wanted) return false;
    *inner = BerReader{data, s, e};
    return true;
  }
  bool Integer(long* value) {
    BerReader content{};
    if (!Expect(kInteger, &content) || content.at == content.end || content.end - content.at > 8) return false;
    // Starting from -1 extends the sign of a short negative number: FF 7F reads as -129.
    std::int64_t v = (data[content.at] & 0x80) ? -1 : 0;
    for (std::size_t i = content.at; i < content.end; ++i)
      v = static_cast<std::int64_t>(static_cast<std::uint64_t>(v) << 8 | data[i]);
    *value = static_cast<long>(v);
    return true;
  }
};

}  // namespace

bool ParseOid(const std::string& text, std::vector<std::uint32_t>* arcs) {
  arcs->clear();
  // One leading dot is accepted, so .1.3.6 and 1.3.6 give the same arcs.
  std::size_t at = text.size() > 0 && text[0] == '.' ? 1 : 0;
  while (true) {
    // Each arc has to begin with a digit, so an empty text, a double dot and a trailing dot all
    // fail here.
    if (at >= text.size() || text[at] < '0' || text[at] > '9' || arcs->size() == 128) return false;
    std::uint64_t value = 0;
    while (at < text.size() && text[at] >= '0' && text[at] <= '9') {
      value = value * 10 + static_cast<unsigned>(text[at++] - '0');
      // Tested after each digit, so value stays far below the 64-bit limit however long the number
      // is.
      if (value > 0xFFFFFFFFu) return false;
    }
    arcs->push_back(static_cast<std::uint32_t>(value));
    if (at == text.size()) break;
    if (text[at++] != '.') return false;
  }
  // The encoding folds the first two arcs into 40 * first + second. That is unambiguous only if
  // the second stays below 40 under the first arcs 0 and 1.
  return arcs->size() >= 2 && (*arcs)[0] <= 2 && ((*arcs)[0] == 2 || (*arcs)[1] < 40);
}

std::vector<std::uint8_t> EncodeGetRequest(long wireVersion, const std::string& community, long requestId,
                                           const std::vector<std::uint32_t>& arcs) {
  std::vector<std::uint8_t> oid;
  // arcs must have at least two entries, which ParseOid ensures. 1.3 becomes 1 * 40 + 3 = 43. The
  // sum is formed in 64 bits, as the second arc may be close to 2^32 when the first is 2.
  PutBase128(oid, static_cast<std::uint64_t>(arcs[0]) * 40 + arcs[1]);
  for (std::size_t i = 2; i < arcs.size(); ++i)
    PutBase128(oid, arcs[i]);
  std::vector<std::uint8_t> binding, bindings, pdu, message, out;
  Put(binding, kObjectId, oid);
  Put(binding, kNull, {});
  Put(bindings, kSequence, binding);
  Put(pdu, kInteger, Integer(requestId));
  // Error status and error index, both 0 in a request.
  Put(pdu, kInteger, Integer(0));
  Put(pdu, kInteger, Integer(0));
  Put(pdu, kSequence, bindings);
  Put(message, kInteger, Integer(wireVersion));
  Put(message, kOctetString, std::vector<std::uint8_t>(community.begin(), community.end()));
  Put(message, kGetRequest, pdu);
  Put(out, kSequence, message);
  return out;
}

// After a false return, m may hold the fields that were read before the failure.
bool DecodeMessage(const std::uint8_t* data, std::size_t length, SnmpMessage* m) {
  *m = SnmpMessage();
  if (data == nullptr) return false;
  BerReader all{data, 0, length}, message{}, pdu{}, bindings{}, binding{}, community{};
  // The outer sequence must fill the data exactly; bytes after it make the message invalid.
  if (!all.Expect(kSequence, &message) || all.at != length) return false;
  if (!message.Integer(&m->wireVersion) || !message.Expect(kOctetString, &community)) return false;
  m->community.assign(reinterpret_cast<const char*>(data + community.at), community.end - community.at);
  std::size_t s, e;
  if (!message.Next(&m->pduType, &s, &e) || m->pduType < 0xA0 || m->pduType > 0xA8 || message.at != message.end)
    return false;
  pdu = BerReader{data, s, e};
  if (!pdu.Integer(&m->requestId) || !pdu.Integer(&m->errorStatus) || !pdu.Integer(&m->errorIndex) ||
      !pdu.Expect(kSequence, &bindings))
    return false;
  // hasBinding stays false although the result is true, so callers must test it before they use
  // value.
  if (bindings.at == bindings.end) return true;  // no binding
  if (!bindings.Expect(kSequence, &binding)) return false;
  BerReader name{};
  if (!binding.Expect(kObjectId, &name)) return false;
  if (!binding.Next(&m->valueType, &s, &e)) return false;
  m->value.assign(data + s, data + e);
  m->hasBinding = true;
  return true;
}

}  // namespace QV::SNMP_Printing
