/*
 * Connects to a printer through the platform's device model, starting from its URI: it asks for
 * the device ID, opens the way to a print channel and waits for a printer to come back. The
 * Service object holds the shared state under two mutexes, one for the device and its cached data,
 * one for the stop request. Questions to the device run with the first held, so other calls that
 * need it wait until the question ends. reconnect() never holds both at once, which lets
 * stopReconnect() get through during a question.
 */
#include "KLDCommonLib/KLDTransport.h"

#include <Core/DMDataChannelFactory.h>
#include <Core/DMDevice.h>
#include <Core/DMDuplexDataChannel.h>
#include <Core/DMServiceInfo.h>
#include <Core/DMServiceResolver.h>
#include <CoreFoundation/CFNumber.h>
#include <CoreFoundation/TRVCFOwner.h>

#include <ObjectOwner.h>
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <utility>

namespace kld {

namespace {

// One device-ID question while reconnecting, and the pause between two.
constexpr double kReconnectQuestionSeconds = 2.0;
constexpr auto kReconnectPause = std::chrono::milliseconds(500);
constexpr double kDeviceIDSeconds = 5.0;
constexpr double kDefaultReconnectSeconds = 15.0;
// A device ID longer than this is no answer of a printer.
constexpr CFIndex kMaxDeviceIDBytes = 4096;

// Gives the whole text or nothing. CFStringGetBytes returns how many characters it converted;
// fewer than the length means that the text did not fit in the buffer or could not be encoded.
std::optional<std::string> Text(CFStringRef string)
{
    if (!string)
        return std::nullopt;
    char buffer[kMaxDeviceIDBytes + 1];
    CFIndex used = 0;
    const CFIndex length = CFStringGetLength(string);
    if (CFStringGetBytes(string, CFRangeMake(0, length), kCFStringEncodingUTF8, 0, false,
                         reinterpret_cast<UInt8*>(buffer), kMaxDeviceIDBytes, &used) != length)
        return std::nullopt;
    // The buffer is not zero-terminated, so the count of bytes used sets the length.
    return std::string(buffer, static_cast<std::size_t>(used));
}

// How long a read waits for the byte after one that came.
constexpr double kNextByteSeconds = 0.05;

// A failure without error details counts as a timeout; one with details counts only if its code is
// a number equal to the timeout code.
bool IsTimeout(CFDictionaryRef error)
{
    if (!error)
        return true;
    const void* code = CFDictionaryGetValue(error, kDMErrorCode);
    int value = 0;
    return code && CFGetTypeID(code) == CFNumberGetTypeID() &&
        CFNumberGetValue(static_cast<CFNumberRef>(code), kCFNumberIntType, &value) && value == kDMDataChannelTimeout;
}

// Adapts the device model's duplex channel to KLDPrintChannel and owns it, releasing it when
// destroyed.
class DeviceModelPrintChannel : public KLDPrintChannel {
public:
    explicit DeviceModelPrintChannel(ADMDuplexDataChannelBase* channel) : channel_(channel) {}
    bool isOpen() const override { return channel_->isOpened(); }
    // Opening an open channel succeeds without opening it again.
    bool open() override { return channel_->isOpened() || channel_->open(); }
    void close() override { channel_->close(); }
    bool write(const void* bytes, std::size_t length, double seconds) override
    {
        TRVCFOwner<CFDataRef> data(
            CFDataCreate(nullptr, static_cast<const UInt8*>(bytes), static_cast<CFIndex>(length)));
        return data && channel_->writeData(data, seconds, nullptr);
    }
    // A read of "up to" a length waits for all of it until its time runs
    // out: the answer is read a byte at a time, the first within `seconds`,
    // each next one within a short while.
    long read(void* buffer, std::size_t capacity, double seconds) override
    {
        auto* bytes = static_cast<char*>(buffer);
        std::size_t got = 0;
        while (got < capacity) {
            CFDictionaryRef failure = nullptr;
            // With room for 64 bytes and an answer of 10, ten reads bring a byte each, the
            // eleventh gives up after 0.05 seconds and the result is 10. The whole read may thus
            // last longer than `seconds`, which limits the wait for the first byte.
            const uint32_t n =
                channel_->readDataToBuffer(bytes + got, 1, got == 0 ? seconds : kNextByteSeconds, &failure);
            // Takes over the error of this turn so that each one is released; `failure` stays
            // valid for the test below while this owner lives.
            TRVCFOwner<CFDictionaryRef> error(failure);
            // -1 is returned only when nothing came and the cause was not a timeout. A timeout
            // without data gives 0, and an error after some bytes still delivers those bytes.
            if (n == 0)
                return got == 0 && !IsTimeout(failure) ? -1 : static_cast<long>(got);
            got += n;
        }
        return static_cast<long>(got);
    }

private:
    ObjectOwner<ADMDuplexDataChannelBase> channel_;
};

}  // namespace

KLDPrintChannel::~KLDPrintChannel() = default;

// The service of the device and what was read of it; `lock` guards all but
// the stop, which has its own so that a stop never waits for a question.
struct KLDTransport::Service {
    std::mutex lock;
    ObjectOwner<ADMServiceInfo> info;
    std::string model, serial;
    bool identified = false;
    std::unique_ptr<KLDPrintChannel> channel;
    double reconnectSeconds = kDefaultReconnectSeconds;

    std::mutex stopLock;
    std::condition_variable stopped;
    // Stays set until a reconnect() ends, so a stop requested before one begins is not lost.
    bool stopRequested = false;

    // Under `lock`: the device ID now, locating the device when it was not
    // found yet; the first answer gives the model and serial number.
    std::optional<std::string> askDeviceID(double seconds)
    {
        if (!info)
            return std::nullopt;
        ADMDeviceBase* device = info->device();
        if (!device)
            return std::nullopt;
        TRVCFOwner<CFStringRef> id(device->newRetrievedDeviceIDWithTimeout(seconds));
        std::optional<std::string> text = Text(id);
        // Model and serial number are read once, with the first answer. If either is missing then,
        // it stays empty, since `identified` prevents another try.
        if (text && !identified) {
            identified = true;
            model = Text(device->model()).value_or("");
            serial = Text(device->serialNumber()).value_or("");
        }
        return text;
    }
};

KLDTransport::KLDTransport(std::string address) : address_(std::move(address)), service_(std::make_unique<Service>()) {}

KLDTransport::~KLDTransport()
{
    // Closes the channel while its object still exists; pointers handed out by printChannel() end
    // with the transport.
    if (service_->channel)
        service_->channel->close();
}

// A URI is supported if the device model can make a service info from it; the object is made for
// this test alone and released at once.
bool KLDTransport::isURISupported(const std::string& uri)
{
    TRVCFOwner<CFStringRef> text(CFStringCreateWithBytes(nullptr, reinterpret_cast<const UInt8*>(uri.data()),
                                                         static_cast<CFIndex>(uri.size()), kCFStringEncodingUTF8,
                                                         false));
    ObjectOwner<ADMServiceInfo> info(text ? ADMServiceInfo::newServiceInfoWithURI(text, kPrinterDeviceClass) : nullptr);
    return static_cast<bool>(info);
}

// Returns null when no service info can be made from the device's URI.
std::shared_ptr<KLDTransport> KLDTransport::transportWithDeviceInfo(const KLDDeviceInfo& device)
{
    const std::string uri = device.uri();
    TRVCFOwner<CFStringRef> text(CFStringCreateWithBytes(nullptr, reinterpret_cast<const UInt8*>(uri.data()),
                                                         static_cast<CFIndex>(uri.size()), kCFStringEncodingUTF8,
                                                         false));
    ObjectOwner<ADMServiceInfo> info(text ? ADMServiceInfo::newServiceInfoWithURI(text, kPrinterDeviceClass) : nullptr);
    if (!info)
        return nullptr;
    std::shared_ptr<KLDTransport> transport(new KLDTransport(uri));
    // No lock is needed yet, as no other thread can know the transport.
    transport->service_->info = std::move(info);
    if (!device.queueID().empty())
        transport->setPrintQueueID(device.queueID());
    return transport;
}

// The first call may block for up to the device ID timeout. Without an answer it returns an empty
// string, and the next call asks again; after an answer the cached model is returned.
std::string KLDTransport::modelName()
{
    std::lock_guard<std::mutex> guard(service_->lock);
    if (!service_->identified)
        service_->askDeviceID(kDeviceIDSeconds);
    return service_->model;
}

std::string KLDTransport::serialNumber()
{
    std::lock_guard<std::mutex> guard(service_->lock);
    if (!service_->identified)
        service_->askDeviceID(kDeviceIDSeconds);
    return service_->serial;
}

// Asks the device on each call, so an answer means that it responds now; an empty result means
// that it gave no usable ID.
std::optional<std::string> KLDTransport::deviceIDString()
{
    std::lock_guard<std::mutex> guard(service_->lock);
    return service_->askDeviceID(kDeviceIDSeconds);
}

ADMServiceInfo* KLDTransport::serviceInfo() const
{
    return service_->info.get();  // set once, when the transport is made
}

// The channel is created on first use, kept, and returned again by later calls, not yet opened by
// this method. The transport owns it, so callers must not delete it. After a failure null is
// returned and the next call tries again.
KLDPrintChannel* KLDTransport::printChannel()
{
    std::lock_guard<std::mutex> guard(service_->lock);
    if (!service_->channel && service_->info) {
        ObjectOwner<ADMDataChannelFactory> factory(ADMDataChannelFactory::newDataChannelFactory());
        ADMDuplexDataChannelBase* channel =
            factory ? factory->newDuplexDataChannelWithServiceInfo(service_->info, kDMPrintChannelName) : nullptr;
        if (channel)
            service_->channel = std::make_unique<DeviceModelPrintChannel>(channel);
    }
    return service_->channel.get();
}

// Repeats the device ID question until it is answered, the time runs out or a stop is requested.
// The state is one result code, chosen before each break, with failure as the default.
int KLDTransport::reconnect()
{
    Service& service = *service_;
    double seconds = 0;
    {
        std::lock_guard<std::mutex> guard(service.lock);
        // Copied under the lock, so a timeout changed during the wait applies to the next
        // reconnect.
        seconds = service.reconnectSeconds;
    }
    // The steady clock keeps the deadline right when the system time is changed.
    const auto deadline = std::chrono::steady_clock::now() +
        std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(seconds));
    int result = kReconnectFailed;
    for (;;) {
        {
            // The inner block releases stopLock before the question, so a stop can be recorded
            // meanwhile. It takes effect when the question ends, unless that brought an answer, in
            // which case the reconnect is reported as done.
            std::lock_guard<std::mutex> guard(service.stopLock);
            if (service.stopRequested) {
                result = kReconnectAborted;
                break;
            }
        }
        bool answered = false;
        {
            // No question outlasts the reconnect's time, and none is asked
            // once it is up.
            std::lock_guard<std::mutex> guard(service.lock);
            // With 15 seconds allowed and 14.2 gone, the question gets 0.8 seconds instead of 2.
            // With a timeout of zero or less nothing is asked and the reconnect fails.
            const double left = std::chrono::duration<double>(deadline - std::chrono::steady_clock::now()).count();
            if (left > 0)
                answered = service.askDeviceID(std::min(left, kReconnectQuestionSeconds)).has_value();
        }
        if (answered) {
            result = kReconnectDone;
            break;
        }
        if (std::chrono::steady_clock::now() >= deadline)
            break;
        std::unique_lock<std::mutex> wait(service.stopLock);
        // The predicate ends the pause at once if the stop came before the wait began, and keeps a
        // spurious wake-up from ending it. The pause never passes the deadline.
        service.stopped.wait_until(wait, std::min(deadline, std::chrono::steady_clock::now() + kReconnectPause),
                                   [&] { return service.stopRequested; });
    }
    std::lock_guard<std::mutex> guard(service.stopLock);
    // Cleared on each way out, so that a stop used up here, or one that came too late, does not
    // abort the next reconnect.
    service.stopRequested = false;
    return result;
}

// The flag is set under stopLock so that the waiting thread cannot miss it between its test and
// its sleep. `lock` is not taken, so this never waits for a running question.
void KLDTransport::stopReconnect()
{
    {
        std::lock_guard<std::mutex> guard(service_->stopLock);
        service_->stopRequested = true;
    }
    service_->stopped.notify_all();
}

int KLDTransport::connectionType() const
{
    return KLDDeviceInfo::deviceInfoWithURI(address_.empty() ? "-" : address_)->connectionType();
}

std::string KLDTransport::baseEwsUrl() const
{
    const KLDDeviceInfo device = *KLDDeviceInfo::deviceInfoWithURI(address_.empty() ? "-" : address_);
    if (device.connectionType() != KLDDeviceInfo::kNetwork)
        return {};
    const std::size_t start = address_.find("://");
    if (start == std::string::npos)
        return {};
    // The authority ends at the first of these characters, or at the end of the text if there is
    // none.
    const std::size_t end = address_.find_first_of("/?#", start + 3);
    std::string authority = address_.substr(start + 3, end == std::string::npos ? end : end - start - 3);
    // Everything up to the last '@' is user information and must not reach the web address.
    authority = authority.substr(authority.rfind('@') == std::string::npos ? 0 : authority.rfind('@') + 1);
    // The port is the print service's, not the web server's.
    const std::size_t colon = authority.rfind(':');
    // A ']' after the last colon means that the colon belongs to an IPv6 address: "[fe80::1]" is
    // kept whole, while "[fe80::1]:631" loses its port.
    if (colon != std::string::npos && authority.find(']', colon) == std::string::npos)
        authority.erase(colon);
    return authority.empty() ? std::string() : "http://" + authority;
}

double KLDTransport::reconnectTimeout() const
{
    std::lock_guard<std::mutex> guard(service_->lock);
    return service_->reconnectSeconds;
}

// Shares its lock with the device questions, so it can wait for one in progress.
void KLDTransport::setReconnectTimeout(double seconds)
{
    std::lock_guard<std::mutex> guard(service_->lock);
    service_->reconnectSeconds = seconds;
}

void KLDTransport::setConnectionSettings(CFDictionaryRef settings)
{
    // Keeps its own reference, so the caller may release the dictionary afterwards.
    settings_ = TRVCFOwner<CFDictionaryRef>::Retained(settings);
}

}  // namespace kld
