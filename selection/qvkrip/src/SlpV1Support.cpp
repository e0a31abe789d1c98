/*
 * Builds SLPv1 attribute requests and turns the replies into a map from names to values. Fields of
 * 16 bits travel high byte first, and the calls that write or read them must stay in wire order. A
 * bad reply throws ThreadSafeException; the map is cleared first and filled only after the last
 * check, so it is empty after such an error.
 */
#include <qvkrip/SlpSupport.h>

#include <qvkrip/ThreadSafeException.h>

#include <cstring>
#include <vector>

namespace QV::SNMP_Printing {

namespace {

constexpr std::uint8_t kVersion = 1;
constexpr std::uint8_t kAttribRequest = 6;
constexpr std::uint8_t kAttribReply = 7;
constexpr std::uint16_t kEncodingUTF8 = 3;  // the character encoding SLPv1 numbers 3
// Twelve bytes of header, then two each for the error code and the list's length: 12 + 2 + 2 = 16.
constexpr unsigned kHeaderSize = 16;        // through the attribute list's length

void PutUShort(std::vector<std::uint8_t>& out, std::uint16_t value) {
  out.push_back(static_cast<std::uint8_t>(value >> 8));
  out.push_back(static_cast<std::uint8_t>(value & 0xFF));
}

[[noreturn]] void Fail(const char* reason) {
  throw ThreadSafeException(std::string("SlpV1Support::decodeAttribReply() ") + reason);
}

// Reads the bytes of a reply in order.
struct Reader {
  const std::uint8_t* data;
  unsigned length, at = 0;
  std::uint8_t Byte() {
    if (at >= length)
      throw ThreadSafeException("extractUShortFromSlpStream() Failed to extract data for short from SLP stream!");
    return data[at++];
  }
  std::uint16_t UShort() {
    // at never passes length, so the unsigned difference cannot wrap.
    if (length - at < 2)
      throw ThreadSafeException("extractUShortFromSlpStream() Failed to extract data for short from SLP stream!");
    std::uint16_t value = static_cast<std::uint16_t>(data[at] << 8 | data[at + 1]);
    at += 2;
    return value;
  }
};

bool IsDigit(std::uint8_t c) { return c >= '0' && c <= '9'; }

}  // namespace

void SlpV1Support::encodeAttribRequest(const std::string& serviceType, std::uint16_t requestId, std::uint8_t* buffer,
                                       unsigned bufferSize, unsigned& written) const {
  const std::string url = "service:" + serviceType + ":";
  std::vector<std::uint8_t> out;
  out.push_back(kVersion);
  out.push_back(kAttribRequest);
  PutUShort(out, 0);  // the length, stored last
  out.push_back(0);   // flags
  out.push_back(0);   // dialect
  out.push_back('e');
  out.push_back('n');
  PutUShort(out, kEncodingUTF8);
  PutUShort(out, requestId);
  PutUShort(out, 0);  // previous responders
  // out holds 14 bytes here; the URL's length field, the URL and two empty fields follow. For the
  // type printer the URL has 16 bytes and the total is 14 + 2 + 16 + 4 = 36. The limit also keeps
  // the URL's own length within 16 bits.
  const std::size_t total = out.size() + 2 + url.size() + 4;
  if (total > 0xFFFF) throw ThreadSafeException("SlpV1Support::encodeAttribRequest() Service type is too long!");
  PutUShort(out, static_cast<std::uint16_t>(url.size()));
  out.insert(out.end(), url.begin(), url.end());
  PutUShort(out, 0);  // scopes
  PutUShort(out, 0);  // select list
  // Set before the size check, so a caller whose buffer was too short can read the size needed.
  written = static_cast<unsigned>(out.size());
  if (written > bufferSize || buffer == nullptr)
    throw ThreadSafeException("SlpV1Support::encodeAttribRequest() Provided buffer is too short!");
  // Fills the two bytes reserved at offset 2, high byte first: a total of 36 is stored as 00 24.
  out[2] = static_cast<std::uint8_t>(written >> 8);
  out[3] = static_cast<std::uint8_t>(written & 0xFF);
  std::memcpy(buffer, out.data(), out.size());
}

void SlpV1Support::decodeAttribReply(const std::string&, const std::uint8_t* data, unsigned length,
                                     std::map<std::string, std::string>& attributes) const {
  attributes.clear();
  if (data == nullptr || length < kHeaderSize) Fail("Invalid response data provided.");
  Reader in{data, length};
  if (in.Byte() != kVersion) Fail("Unsupported SLP version in response");
  if (in.Byte() != kAttribReply) Fail("Unexpected SLP function code in response");
  if (in.UShort() != length) Fail("Encoded SLP response length doesn't match value specified");
  in.Byte();  // flags
  if (in.Byte() != 0) Fail("Unexpected SLP dialect in response");
  std::uint8_t l0 = in.Byte(), l1 = in.Byte();
  if (l0 != 'e' || l1 != 'n') Fail("Unexpected SLP language code in response");
  in.UShort();  // character encoding
  in.UShort();  // transaction identifier
  if (in.UShort() != 0) Fail("Error reported back in SLP attribute reply");
  // An empty list is a valid reply and leaves the map empty.
  if (in.UShort() == 0) return;
  if (in.at >= length || data[in.at] != '(') Fail("Incorrect leading character on SLP attribute packaging");
  ++in.at;

  // The rest of the message, escapes replaced.
  std::string text;
  text.reserve(length - in.at);
  while (in.at < length) {
    std::uint8_t c = data[in.at++];
    // A numeric escape such as &#65; becomes the single byte 65, the letter A. An & at the very
    // end of the message falls through to the last branch and is kept.
    if (c == '&' && in.at + 1 < length && data[in.at] == '#' && IsDigit(data[in.at + 1])) {
      unsigned code = 0;
      in.at += 1;
      // The mask keeps the low eight bits after each digit, so a long run of digits cannot
      // overflow: 321 goes through 3 and 32 to 65.
      while (in.at < length && IsDigit(data[in.at]))
        code = (code * 10 + (data[in.at++] - '0')) & 0xFF;
      if (in.at >= length || data[in.at] != ';')
        Fail("Invalid encoding of a special character sequence in SLP response");
      ++in.at;
      text.push_back(static_cast<char>(code));
    } else if (c == '&' && in.at < length) {
      // Any other & is kept together with the byte after it, which therefore cannot start an
      // escape itself: &&#65; stays as it is.
      text.push_back('&');
      text.push_back(static_cast<char>(data[in.at++]));
    } else {
      text.push_back(static_cast<char>(c));
    }
  }
  if (text.empty() || text.back() != ')') Fail("Incorrect trailing character on SLP attribute packaging");
  text.pop_back();

  // Splits at the first equals sign, so a value may contain more of them. A piece without one gets
  // an empty value, and emplace keeps the first of duplicate names.
  auto add = [&](const std::string& piece) {
    std::size_t equals = piece.find('=');
    if (equals == std::string::npos)
      attributes.emplace(piece, std::string());
    else
      attributes.emplace(piece.substr(0, equals), piece.substr(equals + 1));
  };
  // The outer parentheses are gone by now. For a=1)(b the split is at 3, which adds a=1 and moves
  // start to 5, leaving b for the last add.
  std::size_t start = 0;
  for (std::size_t split = text.find(")("); split != std::string::npos; split = text.find(")(", start)) {
    add(text.substr(start, split - start));
    start = split + 2;
  }
  if (start < text.size()) add(text.substr(start));
}

}  // namespace QV::SNMP_Printing
