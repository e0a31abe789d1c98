/*
 * Adds reading and draining to the one-way CUPS output. The constructor asks over the side channel
 * whether the connection is bidirectional and raises if it is not, which sends ABasicIOImpl::Open
 * on to its next choice. Read takes data from the back channel, while Flush sends its drain
 * request through SideChannel.
 */
#include "ABiDiCUPSDataChannelService.h"

#include <io/IOErrors.h>

#include <trvutils/AQVException.h>

#include <dmfinfo/DMFCupsChannel.h>

#include <cerrno>

ABiDiCUPSDataChannelService::ABiDiCUPSDataChannelService(int fd, trvutils::AQVString const& deviceURI,
                                                         trvutils::ABundle const& bundle)
    : AUniCUPSDataChannelService(fd), dmf_(std::make_unique<ADMFService>(deviceURI, bundle))
{
    char bidi = 0;
    int length = 1;
    int const status = SideChannel(CUPS_SC_CMD_GET_BIDI, &bidi, &length, 1.0);
    // The answer has to be exactly one non-zero byte with an OK status.
    if (status != CUPS_SC_STATUS_OK || length != 1 || bidi == 0)
        throw trvutils::AQVInternalException("CUPS API does not allow bidi communication");
}

int ABiDiCUPSDataChannelService::SideChannel(int command, char* data, int* length, double timeout)
{
    if (!ownSideChannel_ && dmf_ != nullptr) {
        try {
            ADMFAccessorBundle& dmf = dmf_->GetAccessorBundle();
            if (dmf.DMIsSideChannelSupported()) {
                int32_t length32 = *length;
                int32_t const status = dmf.DMSideChannelDoRequest(command, data, &length32, timeout);
                *length = length32;
                // Any other status, even an error, is the final answer; only "not implemented"
                // moves on to the service's own side channel, and for good.
                if (status != CUPS_SC_STATUS_NOT_IMPLEMENTED)
                    return status;
            }
        } catch (...) {
            dmf_.reset();
        }
    }
    ownSideChannel_ = true;
    return DMFSideChannelRequest(static_cast<cups_sc_command_t>(command), data, length, timeout);
}

void ABiDiCUPSDataChannelService::Read(void* buffer, std::size_t* length)
{
    if (!IsOpen())
        io::ThrowIOError(io::kIOReadErr, "Connection is not opened or unexpectedly closed...");
    // Cleared so that an EAGAIN left by an earlier call is not taken for this read's result.
    errno = 0;
    long const n = DMFCupsBackChannelRead(static_cast<char*>(buffer), *length, 0.5);
    int const error = errno;
    if (n > 0) {
        *length = static_cast<std::size_t>(n);
        return;
    }
    *length = 0;
    // No data yet is a normal result with length 0, whereas a count of 0 falls through and raises.
    if (n < 0 && (error == EAGAIN || error == EWOULDBLOCK))
        return;
    io::ThrowIOError(io::kIOReadErr, "Failed to read data from device...");
}

void ABiDiCUPSDataChannelService::Flush()
{
    char byte = 0;
    int length = 0;
    (void)SideChannel(CUPS_SC_CMD_DRAIN_OUTPUT, &byte, &length, 0.5);
}
