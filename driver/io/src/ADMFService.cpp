/*
 * Loads the device-management plug-in and makes its objects on first use, then reads the printer's
 * device ID with them. The chain runs from accessor to service info to device-ID engine, and each
 * step pulls in the one before it. Teardown runs the other way, because the accessor is needed to
 * release the rest.
 */
#include "ADMFService.h"

#include <io/IOErrors.h>

#include <trvutils/AQVException.h>

ADMFService::ADMFService(trvutils::AQVString const& deviceURI, trvutils::ABundle const& bundle)
    : deviceURI_(deviceURI), bundle_(bundle)
{
}

ADMFService::~ADMFService()
{
    // The accessor is a member and outlives this body, so the release can still go through it.
    if (serviceInfo_ != nullptr && accessor_ != nullptr)
        accessor_->DMEngineRelease(serviceInfo_);
}

ADMFAccessorBundle& ADMFService::GetAccessorBundle()
{
    if (accessor_ == nullptr) {
        try {
            // A failed load leaves accessor_ null, so the next call tries again.
            accessor_ = std::make_unique<ADMFAccessorBundle>(bundle_);
        } catch (...) {
            throw trvutils::AQVInternalException("Failed to construct ADMFAccessorBundle");
        }
    }
    return *accessor_;
}

DMObjectRef ADMFService::GetServiceInfo()
{
    if (serviceInfo_ == nullptr) {
        serviceInfo_ = GetAccessorBundle().DMCreateServiceInfo(deviceURI_.GetCFString());
        if (serviceInfo_ == nullptr)
            throw trvutils::AQVInternalException("Failed to create ServiceInfo");
    }
    return serviceInfo_;
}

ADeviceIDService::~ADeviceIDService()
{
    // Runs before the base destructor, so the engine goes before the service info it was made
    // from. A non-null engine also means the accessor is already loaded.
    if (engine_ != nullptr)
        GetAccessorBundle().DMEngineRelease(engine_);
}

void ADeviceIDService::ReadDeviceID(trvutils::AQVString& deviceID)
{
    deviceID = trvutils::AQVString("");
    CFStringRef text = nullptr;
    try {
        if (engine_ == nullptr) {
            engine_ = GetAccessorBundle().DMCreateDeviceIDEngine(GetServiceInfo());
            if (engine_ == nullptr)
                throw trvutils::AQVInternalException("Failed to retrieve DeivceIDEngine");
        }
        text = GetAccessorBundle().DMCreateDeviceIDString(engine_, kCFAllocatorDefault);
    } catch (...) {
        // Failures of loading, service info and engine all become the one error code callers
        // expect.
        io::ThrowIOError(io::kIONoDeviceIDErr, "No DeviceIDService was created for this connection type");
    }
    if (text == nullptr)
        io::ThrowIOError(io::kIONoDeviceIDErr, "Failed to retrieve device ID");
    deviceID = trvutils::AQVString(text);
    // The string came from a create call, so it is owned here and released once deviceID has been
    // made from it.
    CFRelease(text);
}
