// What the printer sends the disc task: answers to the settings inquiries
// (every value read lies within the bounds, no answer over the size limit
// is taken) and device IDs (the serial number and the status field's
// printer state).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <tuple>

#include "DiscTask/DiscExchange.h"
#include "DiscTask/KLDDeviceStateChecker.h"
#include "DiscTask/KLDPrinterConnection.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view answer(reinterpret_cast<const char*>(data), size);
    for (const auto& [variable, first, second] :
         {std::tuple{"DISCOFFSETS", "TOP", "LEFT"}, std::tuple{"DISCDIAMETERS", "INNER", "OUTER"}}) {
        const auto values = disctask::ParseDiscAnswer(answer, variable, first, second);
        if (values &&
            (std::abs((*values)[0]) > disctask::kMaxDiscAnswerValue ||
             std::abs((*values)[1]) > disctask::kMaxDiscAnswerValue || size > disctask::kMaxDiscAnswerBytes))
            std::abort();
    }
    const std::string serial = disctask::DeviceIDField(answer, "SN");
    if (serial.size() > size)
        std::abort();
    const auto state = disctask::KLDDeviceStateChecker::StatusFieldState(std::string(answer));
    if (state && (*state < 0 || *state > 0xFF))
        std::abort();
    return 0;
}
