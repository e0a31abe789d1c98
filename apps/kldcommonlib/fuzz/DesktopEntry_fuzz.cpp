// Desktop entries read from the applications folder: read, written again
// through the escapes, and read back the same.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "KLDCommonLib/KLDDesktopEntry.h"

using namespace kld;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const auto entry = KLDDesktopEntryFromText(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!entry)
        return 0;
    const auto text = KLDDesktopEntryText(*entry);
    // What was read holds keys the format allows and UTF-8 values, unless a
    // value holds a zero byte, which is never written.
    if (!text) {
        for (const auto& [key, value] : entry->values)
            if (value.find('\0') != std::string::npos)
                return 0;
        __builtin_trap();
    }
    const auto again = KLDDesktopEntryFromText(*text);
    if (text->size() <= KLDDesktopEntry::kMaxBytes && (!again || again->values != entry->values))
        __builtin_trap();
    return 0;
}
