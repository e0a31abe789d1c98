// One data channel of the data layer: the job's CUPS output, the CUPS back
// and side channel, or the device-management plug-in's channel.
#ifndef IO_SRC_IDATACHANNELSERVICE_H
#define IO_SRC_IDATACHANNELSERVICE_H

#include <cstddef>

class IDataChannelService {
public:
    virtual ~IDataChannelService() = default;
    virtual void Open() = 0;
    virtual bool IsOpen() = 0;
    virtual void Close() = 0;
    virtual void Write(void const* data, std::size_t length) = 0;
    virtual void Read(void* buffer, std::size_t* length) = 0;
    virtual void Flush() = 0;
};

#endif
