#include <platterline/RunFilterMode.h>

#include <frontend/IFilterRunMode.h>
#include <posix/WaitUntilPipeIsRead.h>

#include <chrono>

int RunFilterMode(IFilterRunMode* mode)
{
    if (mode == nullptr)
        return 1;
    int const result = mode->Run();
    mode->Release();
    // One that reaped the filter before it read the reason would show its
    // own "Filter failed".
    if (result != 0)
        posix::WaitUntilPipeIsRead(2, std::chrono::seconds(10));
    return result;
}
