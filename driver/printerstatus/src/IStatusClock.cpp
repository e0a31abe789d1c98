/*
 * Supplies the default status clock, one shared object that reads the system time in microseconds
 * and sleeps through AThread.
 */
#include <printerstatus/IStatusClock.h>

#include <trvutils/AThread.h>

#include <chrono>

namespace {

class ASystemClock : public IStatusClock {
public:
    std::int64_t NowMicroseconds() override
    {
        // Wall-clock time: it jumps when the system clock is set.
        return std::chrono::duration_cast<std::chrono::microseconds>(
                   std::chrono::system_clock::now().time_since_epoch())
            .count();
    }

    void Sleep(std::uint64_t microseconds) override { trvutils::AThread::Sleep(microseconds); }
};

}  // namespace

IStatusClock& IStatusClock::System()
{
    static ASystemClock clock;
    return clock;
}
