// The clock of the time-stamp commands: the system clock, or a fixed time
// that tests and tools set. Read when a command is built.
#ifndef PDL_PDLCLOCK_H
#define PDL_PDLCLOCK_H

#include <ctime>
#include <optional>

// Seconds since 1970.
std::time_t PDLClockNow();
// The local time of `seconds`; AQVBadParameterException when the system
// cannot express it.
std::tm PDLLocalTime(std::time_t seconds);
// A fixed time for every later reading; nullopt goes back to the system clock.
void SetPDLClock(std::optional<std::time_t> fixed);

#endif
