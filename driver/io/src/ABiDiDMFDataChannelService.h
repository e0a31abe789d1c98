// The device-management plug-in's data channel; every call into the
// plug-in is serialised by the channel's lock.
#ifndef IO_SRC_ABIDIDMFDATACHANNELSERVICE_H
#define IO_SRC_ABIDIDMFDATACHANNELSERVICE_H

#include "ADMFService.h"
#include "IDataChannelService.h"

#include <trvutils/AMutex.h>

class ABiDiDMFDataChannelService : public IDataChannelService {
public:
    ABiDiDMFDataChannelService(trvutils::AQVString const& deviceURI, trvutils::ABundle const& bundle);
    ~ABiDiDMFDataChannelService() override;

    void Open() override;
    bool IsOpen() override;
    void Close() override;
    // A short count raises -9783.
    void Write(void const* data, std::size_t length) override;
    void Read(void* buffer, std::size_t* length) override;
    void Flush() override {}

private:
    DMObjectRef Engine();

    trvutils::AMutex mutex_{true};
    DMObjectRef engine_ = nullptr;
    ADMFService dmf_;
};

#endif
