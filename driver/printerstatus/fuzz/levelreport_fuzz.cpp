// The device's level report through the filter that guards the status
// descriptor: whatever the input, every line that comes out is one "ATTR:"
// line without control characters, short enough for a scheduler, whose
// attributes libcups reads as "marker-" ones only.
#include <printerstatus/AStatusNotification.h>

#include <cups/cups.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size)
{
    std::string const out =
        AStatusNotification::SanitizeLevelReport(std::string(reinterpret_cast<char const*>(data), size));
    std::size_t start = 0;
    while (start < out.size()) {
        std::size_t const end = out.find('\n', start);
        if (end == std::string::npos)
            std::abort();  // every line ends with a line feed
        std::string const line = out.substr(start, end - start);
        start = end + 1;
        if (line.size() > 1023 || line.compare(0, 5, "ATTR:") != 0)
            std::abort();
        for (unsigned char c : line)
            if (c < 0x20 || c == 0x7F)
                std::abort();
        cups_option_t* options = nullptr;
        int const count = cupsParseOptions(line.c_str() + 5, 0, &options);
        if (count <= 0)
            std::abort();
        for (int i = 0; i < count; ++i)
            if (std::strncmp(options[i].name, "marker-", 7) != 0)
                std::abort();
        cupsFreeOptions(count, options);
    }
    return 0;
}
