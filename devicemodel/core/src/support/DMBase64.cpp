// Base64 with the standard alphabet and "=" padding, without line breaks.
#include <Core/DMHelpers.h>

#include "support/DMText.h"

namespace {

// Converts between bytes and Base64 text for CF data and strings. Encode turns whole groups of
// three bytes into four characters and pads a shorter last group. Decode is strict in return: it
// skips white space but refuses foreign characters, missing padding and stray bits. The functions
// at the end wrap both for CF types and give null for null data or text that does not decode.
const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

bool IsSpace(unsigned char c) { return c == ' ' || (c >= 0x09 && c <= 0x0D); }

int Value(unsigned char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

// Every three bytes make four characters; a last group of one or two bytes
// is padded: 4 * ceil(n / 3) characters.
std::string Encode(const std::string& bytes) {
  std::string text;
  // The division must come before the multiplication to round up to whole groups: 4 bytes give (4
  // + 2) / 3 * 4 = 8.
  text.reserve((bytes.size() + 2) / 3 * 4);
  size_t i = 0;
  for (; i + 3 <= bytes.size(); i += 3) {
    // Without the unsigned casts a byte above 0x7F could be extended with one bits and spoil its
    // neighbours. "Man" gives 0x4D616E, and its four groups of six bits are 19, 22, 5 and 46:
    // "TWFu".
    const uint32_t v = (static_cast<unsigned char>(bytes[i]) << 16) | (static_cast<unsigned char>(bytes[i + 1]) << 8) |
                       static_cast<unsigned char>(bytes[i + 2]);
    text += kAlphabet[v >> 18];
    text += kAlphabet[(v >> 12) & 63];
    text += kAlphabet[(v >> 6) & 63];
    text += kAlphabet[v & 63];
  }
  if (i < bytes.size()) {
    // One byte left fills two characters and two pads, "M" to "TQ=="; two bytes fill three and one
    // pad, "Ma" to "TWE=".
    const bool two = i + 1 < bytes.size();
    const uint32_t v =
        (static_cast<unsigned char>(bytes[i]) << 16) | (two ? static_cast<unsigned char>(bytes[i + 1]) << 8 : 0);
    text += kAlphabet[v >> 18];
    text += kAlphabet[(v >> 12) & 63];
    text += two ? kAlphabet[(v >> 6) & 63] : '=';
    text += '=';
  }
  return text;
}

// Bytes are appended to `out` as groups complete, so after a false result it may hold a part that
// the caller must drop.
bool Decode(const std::string& text, std::string& out) {
  int group[4];
  int seen = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (IsSpace(c)) continue;
    if (c == '=') {
      // A pad needs at least two characters before it, as one character carries only six bits,
      // less than a byte.
      if (seen <= 1) return false;
      // After two characters a second "=" is required, though white space may stand between the
      // two.
      if (seen == 2) {
        ++i;
        while (i < text.size() && IsSpace(static_cast<unsigned char>(text[i])))
          ++i;
        if (i >= text.size() || text[i] != '=') return false;
      }
      for (++i; i < text.size(); ++i) {
        if (!IsSpace(static_cast<unsigned char>(text[i]))) return false;
      }
      if (seen == 2) {
        // The low four bits of the second character belong to no byte and must be zero: "TQ=="
        // passes (Q is 16), "TR==" does not (R is 17). The three-character case tests its two
        // spare bits likewise.
        if (group[1] & 0x0F) return false;
        out += static_cast<char>((group[0] << 2) | (group[1] >> 4));
      } else {
        if (group[2] & 0x03) return false;
        out += static_cast<char>((group[0] << 2) | (group[1] >> 4));
        out += static_cast<char>(((group[1] & 0x0F) << 4) | (group[2] >> 2));
      }
      return true;
    }
    const int v = Value(c);
    if (v < 0) return false;
    group[seen++] = v;
    if (seen == 4) {
      out += static_cast<char>((group[0] << 2) | (group[1] >> 4));
      out += static_cast<char>(((group[1] & 0x0F) << 4) | (group[2] >> 2));
      out += static_cast<char>(((group[2] & 0x03) << 6) | group[3]);
      seen = 0;
    }
  }
  // Text may end only between groups: "TQ" without its padding is refused, while empty text is
  // accepted and gives no bytes.
  return seen == 0;
}

}  // namespace

namespace ADMDataExtension {

CFDataRef base64Data(CFDataRef data) { return data ? dmcore::NewData(Encode(dmcore::Bytes(data))) : nullptr; }

CFStringRef base64String(CFDataRef data) { return data ? dmcore::NewString(Encode(dmcore::Bytes(data))) : nullptr; }

}  // namespace ADMDataExtension

namespace DMStringExtension {

CFDataRef dataDecodedWithBase64(CFStringRef text) {
  std::string utf8, bytes;
  if (!dmcore::UTF8(text, utf8) || !Decode(utf8, bytes)) return nullptr;
  return dmcore::NewData(bytes);
}

}  // namespace DMStringExtension
