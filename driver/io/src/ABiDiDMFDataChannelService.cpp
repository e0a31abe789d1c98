/*
 * Moves print data through an engine of the device-management plug-in. The engine is made on first
 * use from the service info that dmf_ holds, and Open, IsOpen, Close, Write and Read share it
 * under mutex_. Even IsOpen and Close may therefore load the plug-in, and raise when that fails.
 */
#include "ABiDiDMFDataChannelService.h"

#include <io/IOErrors.h>

#include <trvutils/AQVException.h>

#include <algorithm>
#include <climits>
#include <cstring>

ABiDiDMFDataChannelService::ABiDiDMFDataChannelService(trvutils::AQVString const& deviceURI,
                                                       trvutils::ABundle const& bundle)
    : dmf_(deviceURI, bundle)
{
}

ABiDiDMFDataChannelService::~ABiDiDMFDataChannelService()
{
    try {
        trvutils::AMutex::ALock lock(mutex_);
        // An engine that was never made needs no plug-in call. The order is close, then release,
        // and dmf_ is destroyed only after this body, so the plug-in is still loaded for both.
        if (engine_ != nullptr) {
            if (dmf_.GetAccessorBundle().DMDataChannelIsOpen(engine_))
                dmf_.GetAccessorBundle().DMDataChannelClose(engine_);
            dmf_.GetAccessorBundle().DMEngineRelease(engine_);
        }
    } catch (...) {
    }
}

// The callers hold mutex_, which keeps two threads from making two engines. After a failure
// engine_ stays null, so the next call tries again.
DMObjectRef ABiDiDMFDataChannelService::Engine()
{
    if (engine_ == nullptr) {
        engine_ = dmf_.GetAccessorBundle().DMCreateDataChannelEngine(dmf_.GetServiceInfo(), 0);
        if (engine_ == nullptr)
            throw trvutils::AQVInternalException("Failed to retrieve DataChannelEngine");
    }
    return engine_;
}

void ABiDiDMFDataChannelService::Open()
{
    trvutils::AMutex::ALock lock(mutex_);
    DMObjectRef engine = Engine();
    // A channel that is already open is left alone. The result of opening is not looked at here;
    // the caller learns it from IsOpen, as the wait loop in ABasicIOImpl::Open does.
    if (!dmf_.GetAccessorBundle().DMDataChannelIsOpen(engine))
        dmf_.GetAccessorBundle().DMDataChannelOpen(engine);
}

bool ABiDiDMFDataChannelService::IsOpen()
{
    trvutils::AMutex::ALock lock(mutex_);
    return dmf_.GetAccessorBundle().DMDataChannelIsOpen(Engine());
}

void ABiDiDMFDataChannelService::Close()
{
    trvutils::AMutex::ALock lock(mutex_);
    dmf_.GetAccessorBundle().DMDataChannelClose(Engine());
}

void ABiDiDMFDataChannelService::Write(void const* data, std::size_t length)
{
    trvutils::AMutex::ALock lock(mutex_);
    auto bytes = static_cast<unsigned char const*>(data);
    // Pieces of at most INT32_MAX bytes, each wrapped without copying.
    while (length > 0) {
        // The plug-in counts in 32 bits: 3,000,000,000 bytes go out as 2,147,483,647 and then
        // 852,516,353.
        auto const piece = static_cast<int32_t>(length < INT32_MAX ? length : INT32_MAX);
        // kCFAllocatorNull as the deallocator keeps CFRelease from freeing the caller's bytes.
        CFDataRef wrapped = CFDataCreateWithBytesNoCopy(nullptr, bytes, piece, kCFAllocatorNull);
        if (wrapped == nullptr)
            io::ThrowIOError(io::kIOWriteErr, "Failed to write data to device!!!");
        int32_t const n = dmf_.GetAccessorBundle().DMDataChannelWrite(Engine(), wrapped, piece);
        // Released before the count is checked, so that a short write does not leak the wrapper.
        // Pieces sent before the failing one stay sent.
        CFRelease(wrapped);
        if (n != piece)
            io::ThrowIOError(io::kIOWriteErr, "Failed to write data to device!!!");
        bytes += piece;
        length -= static_cast<std::size_t>(piece);
    }
}

void ABiDiDMFDataChannelService::Read(void* buffer, std::size_t* length)
{
    trvutils::AMutex::ALock lock(mutex_);
    DMObjectRef engine = Engine();
    if (!dmf_.GetAccessorBundle().DMDataChannelIsOpen(engine))
        io::ThrowIOError(io::kIOReadErr, "Connection is not opened or unexpectedly closed...");
    auto const capacity = static_cast<int32_t>(*length < INT32_MAX ? *length : INT32_MAX);
    CFMutableDataRef data = CFDataCreateMutable(nullptr, capacity);
    if (data == nullptr)
        io::ThrowIOError(io::kIOReadErr, "Failed to read data from device...");
    int32_t const n = dmf_.GetAccessorBundle().DMDataChannelRead(engine, data, capacity, 0.5);
    // Only a negative count is an error; 0 copies nothing and reports length 0.
    if (n < 0) {
        CFRelease(data);
        io::ThrowIOError(io::kIOReadErr, "Failed to read data from device...");
    }
    // Never more than asked for, nor more than the plug-in handed back.
    auto const got = static_cast<std::size_t>(std::min<CFIndex>({n, capacity, CFDataGetLength(data)}));
    // With 512 bytes asked for, a count of 512 and only 100 bytes in the data, 100 are copied.
    std::memcpy(buffer, CFDataGetBytePtr(data), got);
    *length = got;
    CFRelease(data);
}
