// The escaped form of names inside address strings: every byte outside a
// plain set becomes "%" and two hex digits, so an escaped name never holds
// "/", "?", "=" or "&" and is at most three times as long as the name.
#ifndef TRV_USBACCESS_ADDRESSTEXT_H
#define TRV_USBACCESS_ADDRESSTEXT_H

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace si {

// Names longer than this are refused: their escaped form would not fit
// the 16-bit sizes that peers of the address string use.
inline constexpr std::size_t kMaxAddressNameBytes = 21844;

// Nothing when the name is too long.
std::optional<std::string> EscapeAddressText(std::string_view text);
// "%" with two hex digits gives that byte; anything else stays as it is.
// Nothing when a zero byte would come out: names are zero-terminated texts.
std::optional<std::string> UnescapeAddressText(std::string_view escaped);

}  // namespace si

#endif
