// The printer's answers to the disc settings inquiries: every value read
// lies within the bounds, and no answer over the size limit is taken.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <tuple>

#include "DiscTask/DiscExchange.h"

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
    return 0;
}
