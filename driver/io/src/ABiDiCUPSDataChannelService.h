// The CUPS output plus the CUPS back and side channel. The CUPS functions
// are looked up in the running process; without them, or when CUPS says
// the connection is not bidirectional, construction raises.
#ifndef IO_SRC_ABIDICUPSDATACHANNELSERVICE_H
#define IO_SRC_ABIDICUPSDATACHANNELSERVICE_H

#include "ADMFService.h"
#include "AUniCUPSDataChannelService.h"

#include <cstdint>
#include <memory>

class ABiDiCUPSDataChannelService : public AUniCUPSDataChannelService {
public:
    ABiDiCUPSDataChannelService(int fd, trvutils::AQVString const& deviceURI, trvutils::ABundle const& bundle);

    // -9782 when not open or the back channel fails; no data is length 0.
    void Read(void* buffer, std::size_t* length) override;
    void Flush() override;

private:
    using BackChannelRead = long (*)(char* buffer, std::size_t length, double timeout);
    using SideChannelDoRequest = int (*)(int command, char* data, int* length, double timeout);

    int SideChannel(int command, char* data, int* length, double timeout);

    BackChannelRead backChannelRead_ = nullptr;
    SideChannelDoRequest sideChannelDoRequest_ = nullptr;
    std::unique_ptr<ADMFService> dmf_;
};

#endif
