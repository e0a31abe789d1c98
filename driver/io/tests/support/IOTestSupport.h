// Helpers of the IO tests: an exception's own message and the code a call
// raises.
#ifndef IO_TESTS_IOTESTSUPPORT_H
#define IO_TESTS_IOTESTSUPPORT_H

#include <trvutils/AQVException.h>

#include <cstdint>
#include <functional>
#include <string>

// The message without the " (code ...)" suffix.
inline std::string MessageOf(trvutils::AQVException const& e)
{
    std::string text = e.GetMessage();
    return text.substr(0, text.find(" (code"));
}

// The code of the AQVException the call raises; 0 when it returns.
inline std::int32_t CodeOf(std::function<void()> const& call)
{
    try {
        call();
    } catch (trvutils::AQVException const& e) {
        return e.GetCode();
    }
    return 0;
}

#endif
