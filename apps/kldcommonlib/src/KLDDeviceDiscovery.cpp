/*
 * Searches for devices through a data channel factory and passes each usable one to a handler as a
 * KLDDeviceInfo. The engine is the factory's delegate and turns a found service into a record with
 * a URI and, where it has one, a name. start() creates and schedules the factory, and stop() takes
 * it apart again, so each new start gets a fresh one.
 */
#include "KLDCommonLib/KLDDeviceDiscovery.h"

#include <Core/DMDataChannelFactory.h>
#include <Core/DMServiceInfo.h>
#include <CoreFoundation/CoreFoundation.h>
#include <CoreFoundation/TRVCFOwner.h>

#include <string>
#include <utility>

#include "CFStringText.h"
#include "KLDCommonLib/KLDConstants.h"

namespace kld {

struct KLDDeviceDiscovery::Engine : ADMDiscoveryDelegate {
    explicit Engine(Handler handler) : found(std::move(handler)) {}

    void discoveryDidFindService(ADMDiscovery*, ADMServiceInfo* service) override
    {
        if (!service || !service->uri() || !found)
            return;
        KLDDeviceRecord record{{std::string(kKLDDeviceInfoURIKey), cftext::CString(service->uri())}};
        CFStringRef name = service->serviceName();
        // A service name equal to one of the supported channel names is left out, so the record
        // then carries the URI alone.
        if (name && CFStringGetLength(name) > 0 &&
            !(channels && CFArrayContainsValue(channels, CFRangeMake(0, CFArrayGetCount(channels)), name)))
            record[std::string(kKLDDeviceInfoNameKey)] = cftext::CString(name);
        if (const std::optional<KLDDeviceInfo> device = KLDDeviceInfo::deviceInfoWithDictionary(record))
            found(*device);
    }

    Handler found;
    ADMDataChannelFactory* factory = nullptr;
    TRVCFOwner<CFArrayRef> channels;
    bool running = false;
};

KLDDeviceDiscovery::KLDDeviceDiscovery(Handler found) : engine_(std::make_unique<Engine>(std::move(found))) {}

KLDDeviceDiscovery::~KLDDeviceDiscovery()
{
    // The factory holds a plain pointer to the engine, so it must be detached before the engine
    // goes.
    stop();
    if (engine_->factory)
        engine_->factory->release();
}

bool KLDDeviceDiscovery::start()
{
    if (engine_->running)
        return true;
    if (!engine_->factory) {
        engine_->factory = ADMDataChannelFactory::newDataChannelFactory();
        if (!engine_->factory)
            return false;
        engine_->channels = TRVCFOwner<CFArrayRef>(engine_->factory->copySupportedChannelNames());
        engine_->factory->setDelegate(engine_.get());
        // stop() has to name the same run loop and mode to undo this.
        engine_->factory->scheduleInRunLoop(CFRunLoopGetMain(), kCFRunLoopCommonModes);
    }
    engine_->factory->scheduleDiscovery();
    engine_->running = true;
    return true;
}

void KLDDeviceDiscovery::stop()
{
    if (!engine_->running)
        return;
    engine_->running = false;
    engine_->factory->stop();
    // Cleared before the release, so that a factory someone else still holds no longer calls this
    // engine.
    engine_->factory->setDelegate(nullptr);
    engine_->factory->removeFromRunLoop(CFRunLoopGetMain(), kCFRunLoopCommonModes);
    engine_->factory->release();
    engine_->factory = nullptr;
}

}  // namespace kld
