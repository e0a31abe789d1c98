/*
 * When SIGALRM arrives, kills the recorded pre-filter processes, deletes up to two recorded files
 * and ends the process with status 0. ARasterFilter::Cancel arms the alarm, so a cancel that hangs
 * still comes to an end. Pids and paths are recorded beforehand in static storage, because a
 * signal handler must not allocate memory or take locks.
 */
#include <rasterjob/AlarmCleanup.h>

#include <frontend/AFilterChain.h>

#include <atomic>
#include <csignal>
#include <cstring>
#include <unistd.h>

namespace {

constexpr int kMaxChildren = 4;
std::atomic<int> gChildren[kMaxChildren];
char gTempPath[1024];
std::atomic<bool> gHasTempPath{false};
char gJobPPDPath[1024];
std::atomic<bool> gHasJobPPDPath{false};

// The flag is down while the buffer changes, so an alarm in between never unlinks a half-copied
// path. A null path, or one longer than 1023 bytes, leaves nothing recorded.
void Keep(char const* path, char (&buffer)[1024], std::atomic<bool>& has)
{
    has.store(false);
    if (path == nullptr || std::strlen(path) >= sizeof buffer)
        return;
    std::strcpy(buffer, path);
    has.store(true);
}

void OnAlarm(int)
{
    for (auto& child : gChildren) {
        int const pid = child.load();
        // An empty slot holds 0, and kill with pid 0 would hit the filter's own process group.
        if (pid > 1)
            ::kill(pid, SIGKILL);
    }
    if (gHasTempPath.load())
        ::unlink(gTempPath);
    if (gHasJobPPDPath.load())
        ::unlink(gJobPPDPath);
    ::_exit(0);
}

}  // namespace

namespace AlarmCleanup {

void Install()
{
    struct sigaction action {};
    action.sa_handler = OnAlarm;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGALRM, &action, nullptr);
}

void SetTemporaryFile(char const* path)
{
    Keep(path, gTempPath, gHasTempPath);
}

void SetJobPPDFile(char const* path)
{
    Keep(path, gJobPPDPath, gHasJobPPDPath);
}

void SetChildren(AFilterChain& chain)
{
    int i = 0;
    for (AFilter* filter : chain.GetFilters())
        if (i < kMaxChildren)
            gChildren[i++].store(filter->GetPID());
    for (; i < kMaxChildren; ++i)
        gChildren[i].store(0);
}

}  // namespace AlarmCleanup
