// Desktop entries (the launcher files of the desktops): the keys of the
// "[Desktop Entry]" group with their values, read from and written to the
// file's text with the format's escapes. Values are written only through
// the escapes, so a value never starts a line or a key of its own.
#ifndef TRV_KLDCOMMONLIB_KLDDESKTOPENTRY_H
#define TRV_KLDCOMMONLIB_KLDDESKTOPENTRY_H

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "KLDCommonLib/KLDExport.h"

namespace kld {

struct KLD_EXPORT KLDDesktopEntry {
    // The most of a file that is read.
    static constexpr std::size_t kMaxBytes = 64 * 1024;

    // In file order; the first of a key counts.
    std::vector<std::pair<std::string, std::string>> values;

    std::optional<std::string> value(std::string_view key) const;
};

// A string value with "\s" (leading and trailing spaces), "\n", "\t", "\r"
// and "\\".
KLD_EXPORT std::string KLDDesktopEntryEscape(std::string_view value);
// One argument of an "Exec" value, before the string escapes: in double
// quotes, with "\"", "\`", "\$" and "\\" inside, and "%" doubled.
KLD_EXPORT std::string KLDDesktopEntryExecArgument(std::string_view argument);

// The text of the entry; none when a key is not one the format allows
// (letters, digits, "-", a "[locale]" suffix) or a value is not UTF-8.
KLD_EXPORT std::optional<std::string> KLDDesktopEntryText(const KLDDesktopEntry& entry);
// The "[Desktop Entry]" group of a file's text, values unescaped; none for
// text over the bound, not UTF-8 or without that group.
KLD_EXPORT std::optional<KLDDesktopEntry> KLDDesktopEntryFromText(std::string_view text);

}  // namespace kld

#endif
