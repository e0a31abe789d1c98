// IStatusClock: the time and the sleeps of the status machinery, so that
// tests can run a reporter's half hour or a cancel time-out in no time.
#ifndef STATUS_ISTATUSCLOCK_H
#define STATUS_ISTATUSCLOCK_H

#include <cstdint>

class IStatusClock {
public:
    virtual ~IStatusClock() = default;
    // Microseconds since 1 January 1970 (UTC).
    virtual std::int64_t NowMicroseconds() = 0;
    // Sleeps the calling thread; a cancelled foundation thread wakes at once.
    virtual void Sleep(std::uint64_t microseconds) = 0;

    // The system's clock.
    static IStatusClock& System();
};

// Seconds between 1 January 1970 and 1 January 2001, the origin of Core
// Foundation absolute time.
constexpr double kAbsoluteTimeOffset = 978307200.0;

#endif
