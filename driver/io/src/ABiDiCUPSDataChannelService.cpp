#include "ABiDiCUPSDataChannelService.h"

#include <io/IOErrors.h>

#include <trvutils/AQVException.h>

#include <cerrno>

#include <dlfcn.h>

namespace {

constexpr int kSideChannelDrainOutput = 2;
constexpr int kSideChannelGetBidi = 3;
constexpr int kSideChannelStatusOK = 1;
constexpr int kSideChannelNotImplemented = 7;

}  // namespace

ABiDiCUPSDataChannelService::ABiDiCUPSDataChannelService(int fd, trvutils::AQVString const& deviceURI,
                                                         trvutils::ABundle const& bundle)
    : AUniCUPSDataChannelService(fd), dmf_(std::make_unique<ADMFService>(deviceURI, bundle))
{
    backChannelRead_ = reinterpret_cast<BackChannelRead>(::dlsym(RTLD_DEFAULT, "cupsBackChannelRead"));
    if (backChannelRead_ == nullptr)
        throw trvutils::AQVInternalException("CUPS API does not allow bidi communication");
    char bidi = 0;
    int length = 1;
    int const status = SideChannel(kSideChannelGetBidi, &bidi, &length, 1.0);
    if (status != kSideChannelStatusOK || length != 1 || bidi == 0)
        throw trvutils::AQVInternalException("CUPS API does not allow bidi communication");
}

int ABiDiCUPSDataChannelService::SideChannel(int command, char* data, int* length, double timeout)
{
    if (sideChannelDoRequest_ == nullptr && dmf_ != nullptr) {
        try {
            ADMFAccessorBundle& dmf = dmf_->GetAccessorBundle();
            if (dmf.DMIsSideChannelSupported()) {
                int32_t length32 = *length;
                int32_t const status = dmf.DMSideChannelDoRequest(command, data, &length32, timeout);
                *length = length32;
                if (status != kSideChannelNotImplemented)
                    return status;
            }
        } catch (...) {
            dmf_.reset();
        }
    }
    if (sideChannelDoRequest_ == nullptr)
        sideChannelDoRequest_ =
            reinterpret_cast<SideChannelDoRequest>(::dlsym(RTLD_DEFAULT, "cupsSideChannelDoRequest"));
    if (sideChannelDoRequest_ == nullptr)
        return kSideChannelNotImplemented;
    return sideChannelDoRequest_(command, data, length, timeout);
}

void ABiDiCUPSDataChannelService::Read(void* buffer, std::size_t* length)
{
    if (!IsOpen())
        io::ThrowIOError(io::kIOReadErr, "Connection is not opened or unexpectedly closed...");
    errno = 0;
    long const n = backChannelRead_(static_cast<char*>(buffer), *length, 0.5);
    int const error = errno;
    if (n > 0) {
        *length = static_cast<std::size_t>(n);
        return;
    }
    *length = 0;
    if (n < 0 && (error == EAGAIN || error == EWOULDBLOCK))
        return;
    io::ThrowIOError(io::kIOReadErr, "Failed to read data from device...");
}

void ABiDiCUPSDataChannelService::Flush()
{
    char byte = 0;
    int length = 0;
    (void)SideChannel(kSideChannelDrainOutput, &byte, &length, 0.5);
}
