/*
 * Escapes names for address strings and reverses it, one byte at a time, so a multibyte UTF-8
 * character becomes several "%" groups.
 */
#include "AddressText.h"

namespace si {
namespace {

bool Plain(unsigned char c) {
  if (c >= 'a' && c <= 'z') return true;
  if (c >= 'A' && c <= 'Z') return true;
  if (c >= '0' && c <= '9') return true;
  return c == '-' || c == '.' || c == '_' || c == '~' || c == ' ' || c == '+' || c == ',' || c == '(' || c == ')';
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::optional<std::string> EscapeAddressText(std::string_view text) {
  // At the limit of 21844 bytes the escaped text has at most 65532 bytes, which still fits in 16
  // bits.
  if (text.size() > kMaxAddressNameBytes) return std::nullopt;
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size() * 3);
  for (char ch : text) {
    // char may be signed; without the cast, bytes from 0x80 up could give a negative index into
    // kHex.
    auto c = static_cast<unsigned char>(ch);
    if (Plain(c)) {
      out.push_back(ch);
    } else {
      out.push_back('%');
      out.push_back(kHex[c >> 4]);
      out.push_back(kHex[c & 0xF]);
    }
  }
  return out;
}

std::optional<std::string> UnescapeAddressText(std::string_view escaped) {
  std::string out;
  out.reserve(escaped.size());
  for (std::size_t i = 0; i < escaped.size(); ++i) {
    int high = 0, low = 0;
    // Both digits must lie inside the text, so "%4" at the end is copied unchanged, while "%2F"
    // becomes "/".
    if (escaped[i] == '%' && i + 2 < escaped.size() && (high = HexValue(escaped[i + 1])) >= 0 &&
        (low = HexValue(escaped[i + 2])) >= 0) {
      if (high == 0 && low == 0) return std::nullopt;
      out.push_back(static_cast<char>(high * 16 + low));
      i += 2;
    } else {
      out.push_back(escaped[i]);
    }
  }
  return out;
}

}  // namespace si
