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

void OnAlarm(int)
{
    for (auto& child : gChildren) {
        int const pid = child.load();
        if (pid > 1)
            ::kill(pid, SIGKILL);
    }
    if (gHasTempPath.load())
        ::unlink(gTempPath);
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
    gHasTempPath.store(false);
    if (path == nullptr || std::strlen(path) >= sizeof gTempPath)
        return;
    std::strcpy(gTempPath, path);
    gHasTempPath.store(true);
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
