// What the plug-in's channel and the device-ID service share: the device
// URI, the plug-in loader and the plug-in's service info, each made on
// first use.
#ifndef IO_SRC_ADMFSERVICE_H
#define IO_SRC_ADMFSERVICE_H

#include <dmf/ADMFAccessorBundle.h>

#include <trvutils/ABundle.h>
#include <trvutils/AQVString.h>

#include <memory>

class ADMFService {
public:
    ADMFService(trvutils::AQVString const& deviceURI, trvutils::ABundle const& bundle);
    virtual ~ADMFService();
    ADMFService(ADMFService const&) = delete;
    ADMFService& operator=(ADMFService const&) = delete;

    ADMFAccessorBundle& GetAccessorBundle();
    // AQVInternalException "Failed to create ServiceInfo" when the plug-in
    // gives none.
    DMObjectRef GetServiceInfo();

private:
    trvutils::AQVString deviceURI_;
    std::unique_ptr<ADMFAccessorBundle> accessor_;
    DMObjectRef serviceInfo_ = nullptr;
    trvutils::ABundle bundle_;
};

// The printer's device ID through the plug-in's device-ID engine.
class ADeviceIDService : public ADMFService {
public:
    using ADMFService::ADMFService;
    ~ADeviceIDService() override;
    // Raises AQVException -9786 when the plug-in cannot answer.
    void ReadDeviceID(trvutils::AQVString& deviceID);

private:
    DMObjectRef engine_ = nullptr;
};

#endif
