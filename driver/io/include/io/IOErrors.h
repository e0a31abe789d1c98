// Error codes of the IO chain, raised as AQVException with these codes.
#ifndef IO_IOERRORS_H
#define IO_IOERRORS_H

#include <trvutils/AQVException.h>

#include <cstdint>

namespace io {

constexpr std::int32_t kIONotOpenErr = -9781;
constexpr std::int32_t kIOReadErr = -9782;
constexpr std::int32_t kIOWriteErr = -9783;
constexpr std::int32_t kIOReadMappedErr = -9784;
constexpr std::int32_t kIONoDeviceIDErr = -9786;
constexpr std::int32_t kIOWriteTimeoutErr = -9586;
constexpr std::int32_t kIOAppleTalkModelErr = -9542;

// Internal error number that a failed write or read reports to the status
// interpreter ("kCommunicationFailedError").
constexpr std::int32_t kCommunicationFailedError = 2;

[[noreturn]] inline void ThrowIOError(std::int32_t code, char const* message)
{
    throw trvutils::AQVException(static_cast<trvutils::TamselError>(code), message, 0, nullptr);
}

}  // namespace io

#endif
