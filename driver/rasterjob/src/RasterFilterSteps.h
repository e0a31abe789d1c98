// What the raster filter job's steps share: the limits of its waits and a
// small helper.
#ifndef RASTERJOB_RASTERFILTERSTEPS_H
#define RASTERJOB_RASTERFILTERSTEPS_H

#include <trvutils/AQVString.h>
#include <trvutils/UTF8Text.h>

#include <atomic>
#include <chrono>
#include <string>

namespace rasterfilter {

template <typename T>
void ReleaseRef(T*& object)
{
    if (object != nullptr)
        object->Release();
    object = nullptr;
}

// The waits' limits of this process's jobs (ARasterFilter::SetWaitLimits).
extern std::atomic<int> readyWaitSeconds;
extern std::atomic<int> endOfJobWaitSeconds;
extern std::atomic<int> keepAliveSeconds;

std::chrono::steady_clock::time_point SecondsFromNow(std::atomic<int> const& seconds);

}  // namespace rasterfilter

#endif
