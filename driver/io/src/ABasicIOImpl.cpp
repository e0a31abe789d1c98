/*
 * Carries print data to the device and replies back through one channel that Open picks and the
 * later calls share. A bidirectional request tries the CUPS channels, then the device-management
 * plug-in, and falls back to one-way CUPS output. Written bytes also go to a tee if one was given,
 * and the device ID comes from a separate service. Open must come before reading, writing or
 * flushing; Close keeps the channel objects, so a later Open reuses them without choosing anew.
 */
#include <io/ABasicIOImpl.h>

#include "ABiDiCUPSDataChannelService.h"
#include "ABiDiDMFDataChannelService.h"
#include "ADMFService.h"
#include "AUniCUPSDataChannelService.h"

#include <trvutils/ABucket.h>
#include <io/IOErrors.h>
#include <io/IOKeys.h>

#include <trvutils/AQVException.h>

#include <chrono>
#include <string>
#include <thread>

#include <unistd.h>

ABasicIOImpl::ABasicIOImpl(trvutils::ABundle const& bundle) : bundle_(bundle) {}

ABasicIOImpl::~ABasicIOImpl()
{
    // Close may raise, and an exception leaving a destructor would end the process.
    try {
        Close();
    } catch (...) {
    }
}

std::unique_ptr<IBasicIOImpl> ABasicIOImpl::CloneEmpty() const
{
    return std::make_unique<ABasicIOImpl>(bundle_);
}

IDataChannelService& ABasicIOImpl::Channel()
{
    if (channel_ == nullptr)
        throw trvutils::AQVInternalException("EXCEPTION. I/O operation isn't allowed.");
    return *channel_;
}

void ABasicIOImpl::Open(ABucket& parameters)
{
    // Clears a cancel from an earlier use, which would otherwise end the wait below after its
    // first failed attempt.
    cancelled_ = false;
    if (channel_ == nullptr) {
        int fd = 1;
        parameters.FindNoThrow(kIOStdOutFdKey, fd);
        EIOTypeValue type = kIOTypeUniCUPS;
        parameters.FindNoThrow(kIOTypeKey, type);
        auto const uri = parameters.Find<trvutils::AQVString>(kIODeviceURIKey);
        if (type == kIOTypeBiDi) {
            try {
                channel_ = std::make_unique<ABiDiCUPSDataChannelService>(fd, uri, bundle_);
            } catch (...) {
            }
            if (channel_ == nullptr) {
                try {
                    auto dmf = std::make_unique<ABiDiDMFDataChannelService>(uri, bundle_);
                    // Construction does not touch the plug-in, so this trial open is what shows
                    // whether an engine can be made. If it raises, channel_ stays null and the
                    // one-way output is used; the wait loop below does the lasting open.
                    dmf->Open();
                    dmf->Close();
                    channel_ = std::move(dmf);
                    // The plug-in carries the print data from now on.
                    ::close(fd);
                } catch (...) {
                    channel_.reset();
                }
            }
        }
        // Reached for a one-way request and when both bidirectional attempts failed; the type
        // written back tells the caller what was chosen.
        if (channel_ == nullptr) {
            parameters.Set(kIOTypeKey, kIOTypeUniCUPS);
            channel_ = std::make_unique<AUniCUPSDataChannelService>(fd);
        }
    }
    if (tee_ == nullptr) {
        int tee = -1;
        parameters.FindNoThrow(kIOTeeOutFdKey, tee);
        if (tee != -1)
            tee_ = std::make_unique<AUniCUPSDataChannelService>(tee);
    }
    {
        // mutex_ guards deviceID_, which GetStatus uses and which Close and DeliverCancelSignal
        // drop.
        trvutils::AMutex::ALock lock(mutex_);
        if (deviceID_ == nullptr) {
            try {
                deviceID_ =
                    std::make_unique<ADeviceIDService>(parameters.Find<trvutils::AQVString>(kIODeviceURIKey), bundle_);
            } catch (...) {
            }
        }
    }
    // Wait for the channel, at most the class's time-out, and never past a
    // cancel.
    unsigned long long timeout = ~0ULL;
    parameters.FindNoThrow(kIOTimeoutKey, timeout);
    auto const start = std::chrono::steady_clock::now();
    for (;;) {
        channel_->Open();
        if (channel_->IsOpen())
            break;
        if (cancelled_)
            io::ThrowIOError(io::kIONotOpenErr, "Cancelled while waiting for the connection in ABasicIOImpl::Open");
        // The time-out is in microseconds, and ~0 means no limit. With 250000 and quick attempts
        // at about 0, 0.1, 0.2 and 0.3 s, the fourth failure raises; a time-out of 0 still gets
        // one attempt.
        auto const waited =
            std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start).count();
        if (timeout != ~0ULL && static_cast<unsigned long long>(waited) >= timeout)
            io::ThrowIOError(io::kIONotOpenErr, "Timed out waiting for the connection in ABasicIOImpl::Open");
        std::this_thread::sleep_for(std::chrono::microseconds(100000));
    }
    if (tee_ != nullptr)
        tee_->Open();
}

void ABasicIOImpl::WriteToDevice(void const* data, std::size_t length)
{
    // The device comes first: when its write raises, the tee does not get these bytes.
    Channel().Write(data, length);
    if (tee_ != nullptr)
        tee_->Write(data, length);
}

void ABasicIOImpl::ReadFromDevice(void* buffer, std::size_t* length)
{
    Channel().Read(buffer, length);
}

void ABasicIOImpl::Flush()
{
    Channel().Flush();
}

bool ABasicIOImpl::IsOpened()
{
    try {
        return Channel().IsOpen();
    } catch (std::exception const&) {
        return false;
    }
}

void ABasicIOImpl::Close()
{
    {
        trvutils::AMutex::ALock lock(mutex_);
        deviceID_.reset();
    }
    if (channel_ != nullptr)
        channel_->Close();
    if (tee_ != nullptr)
        tee_->Close();
}

void ABasicIOImpl::Abort()
{
    cancelled_ = true;
    Close();
}

// A false signal does not take back an earlier cancel. Either value drops the device-ID service,
// so GetStatus raises until the next Open makes a new one.
void ABasicIOImpl::DeliverCancelSignal(bool cancelled)
{
    if (cancelled)
        cancelled_ = true;
    trvutils::AMutex::ALock lock(mutex_);
    deviceID_.reset();
}

void ABasicIOImpl::GetStatus(trvutils::AQVString& status)
{
    status = trvutils::AQVString("");
    trvutils::AMutex::ALock lock(mutex_);
    if (deviceID_ == nullptr)
        io::ThrowIOError(io::kIONoDeviceIDErr, "No DeviceIDService was created for this connection type");
    deviceID_->ReadDeviceID(status);
}

void ABasicIOImpl::GetAttribute(trvutils::AQVString const& name, trvutils::AQVString& value)
{
    if (!(name == trvutils::AQVString("USBIOMGetDeviceID")))
        throw trvutils::AQVInternalException("Invalid name passed to ABasicIOImpl::GetAttribute method.");
    GetStatus(value);
}
