// The disc settings exchange with the printer over its print channel
// (layout in data/README.md): PJL requests framed by UELs, and the
// printer's answer to an INQUIRE, read with bounds.
#ifndef TRV_DISCTASK_DISCEXCHANGE_H
#define TRV_DISCTASK_DISCEXCHANGE_H

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace disctask {

// The longest answer read; a longer one is refused.
inline constexpr std::size_t kMaxDiscAnswerBytes = 512;
// The largest magnitude of an answered value.
inline constexpr long kMaxDiscAnswerValue = 99999;

// One job of PJL lines: UEL, "@PJL", each line, UEL.
std::string DiscRequest(std::initializer_list<std::string> lines);

// The two values of an answer to "@PJL INQUIRE <variable>": the echo line,
// "<first>=N" and "<second>=N" (each once, in that order), then a form
// feed. None for anything else: "?" (the printer does not know the
// variable), another echo, other or repeated keys, a value that is not a
// decimal integer within +-99999, a missing form feed, bytes past it, or an
// answer over 512 bytes.
std::optional<std::array<int, 2>> ParseDiscAnswer(std::string_view answer, std::string_view variable,
                                                  std::string_view first, std::string_view second);

}  // namespace disctask

#endif
