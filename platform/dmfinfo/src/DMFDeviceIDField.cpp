/*
 * Finds a field by a case-blind search for its key, trying the second key only when the first is
 * absent. The result is a view into the caller's text and lives no longer than that text.
 */
#include "DMFDeviceIDField.h"

#include <algorithm>
#include <cctype>

namespace {

bool SameLetter(char a, char b) {
  return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
}

std::optional<std::string_view> Field(std::string_view deviceID, std::string_view key) {
  if (key.empty()) return std::nullopt;
  const auto found = std::search(deviceID.begin(), deviceID.end(), key.begin(), key.end(), SameLetter);
  if (found == deviceID.end()) return std::nullopt;
  std::string_view value = deviceID.substr(static_cast<std::size_t>(found - deviceID.begin()) + key.size());
  // With only blanks left, the search gives npos and the whole rest is dropped. "SN: 42;" gives
  // "42".
  value.remove_prefix(std::min(value.find_first_not_of(' '), value.size()));
  return value.substr(0, value.find(';'));
}

}  // namespace

std::optional<std::string_view> DMFDeviceIDField(std::string_view deviceID, std::string_view key,
                                                 std::string_view otherKey) {
  if (auto value = Field(deviceID, key)) return value;
  return Field(deviceID, otherKey);
}
