// The hand-over record of a started rasterizer: any bytes parse or are
// refused with a reason; a parsed record written again parses to the same
// record, byte for byte the same text.
#include <rasterjob/StartedRasterizer.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size)
{
    std::string const bytes(reinterpret_cast<char const*>(data), size);
    std::string error;
    std::optional<StartedRasterizer> const parsed = ParseStartedRasterizer(bytes, error);
    if (!parsed) {
        if (error.empty())
            std::abort();
        return 0;
    }
    std::string const written = WriteStartedRasterizer(*parsed);
    std::optional<StartedRasterizer> const again = ParseStartedRasterizer(written, error);
    if (!again || WriteStartedRasterizer(*again) != written || again->launch != parsed->launch ||
        again->heldSignals != parsed->heldSignals || again->pid != parsed->pid)
        std::abort();
    return 0;
}
