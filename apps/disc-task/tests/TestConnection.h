// A connection for the task's tests: a real one to the simulated printer,
// with the device ID it answers replaced on demand and a hook after each
// answer the print channel gave; without a printer, no device ID and a
// channel that never opens.
#ifndef TRV_DISCTASK_TESTS_TESTCONNECTION_H
#define TRV_DISCTASK_TESTS_TESTCONNECTION_H

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "DiscTask/KLDPrinterConnection.h"

namespace disctask::test {

class TestConnection : public KLDPrinterConnection {
public:
    explicit TestConnection(std::unique_ptr<KLDPrinterConnection> real = nullptr)
        : real_(std::move(real)), channel_(this)
    {
    }

    std::optional<std::string> deviceIDString() override
    {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (deviceID_)
                return *deviceID_;
        }
        return real_ ? real_->deviceIDString() : std::nullopt;
    }
    KLDPrintChannel& printChannel() override { return channel_; }

    // The device ID answered from now on (none: the printer's own).
    void answerDeviceID(std::optional<std::string> deviceID)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        deviceID_ = std::move(deviceID);
    }
    // Called (on the reading thread) after the channel's n-th answer.
    void afterAnswer(int n, std::function<void()> hook)
    {
        hookAt_ = n;
        hook_ = std::move(hook);
    }
    std::atomic<int> opens{0};

private:
    class Channel : public KLDPrintChannel {
    public:
        explicit Channel(TestConnection* owner) : owner_(owner) {}
        bool isOpen() const override { return owner_->real_ && owner_->real_->printChannel().isOpen(); }
        bool open() override
        {
            ++owner_->opens;
            return owner_->real_ && owner_->real_->printChannel().open();
        }
        void close() override
        {
            if (owner_->real_)
                owner_->real_->printChannel().close();
        }
        bool write(std::string_view bytes) override
        {
            return owner_->real_ && owner_->real_->printChannel().write(bytes);
        }
        long read(char* buffer, std::size_t capacity, std::chrono::milliseconds timeout) override
        {
            const long got = owner_->real_ ? owner_->real_->printChannel().read(buffer, capacity, timeout) : -1;
            if (got > 0 &&
                std::string_view(buffer, static_cast<std::size_t>(got)).find('\f') != std::string_view::npos &&
                ++answers_ == owner_->hookAt_ && owner_->hook_)
                owner_->hook_();
            return got;
        }

    private:
        TestConnection* owner_;
        int answers_ = 0;
    };

    std::unique_ptr<KLDPrinterConnection> real_;
    Channel channel_;
    std::mutex mutex_;
    std::optional<std::string> deviceID_;
    int hookAt_ = 0;
    std::function<void()> hook_;
};

}  // namespace disctask::test

#endif
