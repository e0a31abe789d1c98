/*
 * Finds fields by plain text search and writes values unescaped, so a value must hold no ";" to be
 * read back whole.
 */
#include "AddressFields.h"

namespace tolvast {

OptString ReadField(std::string_view string, std::string_view key, bool toEndWhenOpen) {
  size_t at = string.find(key);
  if (at == std::string_view::npos) return std::nullopt;
  size_t start = at + key.size();
  size_t end = string.find(';', start);
  if (end == std::string_view::npos) {
    if (!toEndWhenOpen) return std::nullopt;
    end = string.size();
  }
  return std::string(string.substr(start, end - start));
}

std::uint32_t ReadNumberField(std::string_view string, std::string_view key, unsigned bits) {
  OptString value = ReadField(string, key);
  if (!value) return 0;
  // Masking after each digit gives the same result as one final reduction and keeps the sum from
  // overflowing. With 16 bits, "65537" goes from 6553 to 65537 and ends as 1.
  std::uint64_t mask = (std::uint64_t{1} << bits) - 1;
  std::uint64_t number = 0;
  for (char c : *value) {
    if (c < '0' || c > '9') break;
    number = (number * 10 + static_cast<unsigned>(c - '0')) & mask;
  }
  return static_cast<std::uint32_t>(number);
}

void AppendField(std::string& out, std::string_view key, const OptString& value) {
  out += key;
  if (value) out += *value;
  out += ';';
}

// Two unset values do not count as equal.
bool SameText(const OptString& a, const OptString& b) { return a && b && *a == *b; }

}  // namespace tolvast
