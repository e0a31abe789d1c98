// The write-only channel: the job's CUPS output descriptor, written
// non-blocking. Close from another thread ends a blocked write at once by
// closing the write end of the channel's cancel pipe.
#ifndef IO_SRC_AUNICUPSDATACHANNELSERVICE_H
#define IO_SRC_AUNICUPSDATACHANNELSERVICE_H

#include "IDataChannelService.h"

#include <trvutils/AMutex.h>

#include <atomic>

class AUniCUPSDataChannelService : public IDataChannelService {
public:
    explicit AUniCUPSDataChannelService(int fd);
    ~AUniCUPSDataChannelService() override;

    void Open() override;
    bool IsOpen() override;
    void Close() override;
    // Waits while the descriptor is full. Raises -9783 when a write fails
    // (a reader gone gives EPIPE; SIGPIPE is kept from the process) and
    // -9781 when Close cut the write short.
    void Write(void const* data, std::size_t length) override;
    void Read(void* buffer, std::size_t* length) override;
    void Flush() override {}

protected:
    int GetDescriptor() const noexcept { return fd_; }

private:
    int fd_;
    trvutils::AMutex mutex_{true};
    std::atomic<int> cancelRead_{-1};
    std::atomic<int> cancelWrite_{-1};
};

#endif
