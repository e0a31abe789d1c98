// Private: reading and writing the "key:value;" fields of an address string.
#ifndef TOLVAST_ADDRESSFIELDS_H
#define TOLVAST_ADDRESSFIELDS_H

#include <Tolvast/PrinterAddress.h>

#include <cstdint>
#include <string_view>

namespace tolvast {

// The value behind the first occurrence of `key` (case-sensitive), up to
// the next ";" after it; unset when the key is missing or no ";" follows.
// With `toEndWhenOpen`, a value without ";" runs to the end of the string.
OptString ReadField(std::string_view string, std::string_view key, bool toEndWhenOpen = false);

// Leading decimal digits of the value, modulo 2^bits; 0 for an unset value
// or one that does not begin with a digit.
std::uint32_t ReadNumberField(std::string_view string, std::string_view key, unsigned bits);

// Appends key, value (empty when unset) and ";".
void AppendField(std::string& out, std::string_view key, const OptString& value);

// Both set and equal.
bool SameText(const OptString& a, const OptString& b);

inline bool Contains(std::string_view string, std::string_view part) {
  return string.find(part) != std::string_view::npos;
}

}  // namespace tolvast

#endif
