/*
 * Supplies the current time, which can be pinned to a fixed value, and converts times to local
 * time.
 */
#include "pdl/PDLClock.h"

#include <trvutils/AQVException.h>

#include <atomic>

namespace {

std::atomic<bool> gFixed{false};
std::atomic<std::time_t> gFixedTime{0};

}  // namespace

std::time_t PDLClockNow()
{
    return gFixed.load() ? gFixedTime.load() : std::time(nullptr);
}

std::tm PDLLocalTime(std::time_t seconds)
{
    std::tm local{};
    if (localtime_r(&seconds, &local) == nullptr)
        throw trvutils::AQVBadParameterException("The time cannot be expressed as local time");
    return local;
}

void SetPDLClock(std::optional<std::time_t> fixed)
{
    // Stored before the flag, so a reader who sees the clock become fixed also sees its time.
    gFixedTime.store(fixed.value_or(0));
    gFixed.store(fixed.has_value());
}
