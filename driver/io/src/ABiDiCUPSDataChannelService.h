// The CUPS output plus the CUPS back and side channel, spoken without
// libcups (dmfinfo/DMFCupsChannel.h). When CUPS says the connection is not
// bidirectional, or the process has no CUPS channels, construction raises.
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
    // The plug-in's side channel first, where it has one; once it has not
    // answered a request, the service's own from then on.
    int SideChannel(int command, char* data, int* length, double timeout);

    bool ownSideChannel_ = false;
    std::unique_ptr<ADMFService> dmf_;
};

#endif
