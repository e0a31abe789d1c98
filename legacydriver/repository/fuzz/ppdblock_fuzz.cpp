// Random bytes as a PPD file holding the job settings' block: job settings
// or a clear refusal.
#include <repository/JobSettingsPPD.h>

#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size)
{
    try {
        classic::ReadJobSettingsFromPPDData(std::string(reinterpret_cast<char const*>(data), size));
    } catch (classic::AQVException const&) {
    }
    return 0;
}
