/*
 * Resolves the printer's URI to a service info, making an asynchronous resolution look like a
 * plain call. serviceInfo schedules the object in a private run loop mode and runs that mode on
 * the calling thread until a delegate callback empties it or the time limit passes. The outcome of
 * the single attempt is kept for later calls.
 */
#include <commandfilter/ACommandFilterServiceInfoProvider.h>

#include <commandfilter/ADMCUPSSideChannelIOProvider.h>

#include <TRVDeviceModel/DMCoreFactory.h>

#include <CoreFoundation/CFRunLoop.h>

namespace {

// In a mode of its own, the wait does not run sources that the thread has scheduled only in other
// modes.
const CFStringRef kResolveMode = CFSTR("RESOLVE_MODE");
constexpr double kResolveTimeout = 30.0;
constexpr double kRunSlice = 0.4;
// Added to the resolve time-out, this makes the wait give up after about 35 seconds, checked
// between slices of at most 0.4.
constexpr double kWaitMargin = 5.0;

// Services reach the printer by calling "serviceInfo" by name.
objc::Object* ServiceInfoByName(objc::Object* self, objc::SEL) {
  return static_cast<ACommandFilterServiceInfoProvider*>(self)->serviceInfo();
}

OBJC_REGISTER_CLASS(kACommandFilterServiceInfoProvider,
                    {"ACommandFilterServiceInfoProvider",
                     nullptr,
                     []() -> objc::Object* { return new ACommandFilterServiceInfoProvider(); },
                     {"ICommandFilterServiceInfoProvider"},
                     {{"serviceInfo", "@@:", reinterpret_cast<objc::IMP>(&ServiceInfoByName)}}});

}  // namespace

// A null URI gives no provider. The URI is retained because it is not used until serviceInfo is
// first called.
ACommandFilterServiceInfoProvider* ACommandFilterServiceInfoProvider::newWithPrinterURI(CFStringRef printerURI) {
  if (!printerURI) return nullptr;
  auto* provider =
      static_cast<ACommandFilterServiceInfoProvider*>(objc::class_createInstance(kACommandFilterServiceInfoProvider));
  provider->printerURI_ = TRVCFOwner<CFStringRef>(static_cast<CFStringRef>(CFRetain(printerURI)));
  return provider;
}

ACommandFilterServiceInfoProvider::~ACommandFilterServiceInfoProvider() {
  if (serviceInfo_) serviceInfo_->setDelegate(nullptr);
}

ADMServiceInfo* ACommandFilterServiceInfoProvider::serviceInfo() {
  if (serviceInfo_ || serviceInfoInitialized_) return serviceInfo_.get();
  // Set before the wait, so a call made from within the run loop returns null and does not start a
  // second resolution. A failed attempt likewise stays failed.
  serviceInfoInitialized_ = true;
  ObjectOwner<ADMServiceInfo> info;
  if (ObjectOwner<ADMIOProvider> provider{ADMNewIOProviderForDeviceURI(printerURI_)})
    info.reset(ADMCoreFactory::newServiceInfoWithURI(printerURI_, provider));
  else
    info.reset(ADMCoreFactory::newServiceInfoWithURI(printerURI_, kPrinterDeviceClass));
  if (!info) return nullptr;
  info->setDelegate(this);
  info->scheduleInRunLoop(CFRunLoopGetCurrent(), kResolveMode);
  info->resolveWithTimeout(kResolveTimeout);
  // Each callback takes the service info out of the mode, so the next run
  // finds the mode empty; the device model's own time-out bounds the wait.
  // A resolution that never started leaves the mode scheduled: the same
  // time-out, with a margin, ends that wait too.
  const CFAbsoluteTime giveUp = CFAbsoluteTimeGetCurrent() + kResolveTimeout + kWaitMargin;
  while (CFRunLoopRunInMode(kResolveMode, kRunSlice, false) != kCFRunLoopRunFinished &&
         CFAbsoluteTimeGetCurrent() < giveUp) {
  }
  // The delegate goes first, so that stopping cannot call back into this object.
  info->setDelegate(nullptr);
  info->stop();
  // Needed when the wait ended by the time limit, since no callback has then taken the service
  // info out of the mode.
  info->removeFromRunLoop(CFRunLoopGetCurrent(), kResolveMode);
  // The state decides, not which callback came: anything but an accepted service is released and
  // reported as null.
  if (info->serviceState() != kDMServiceStateAccepted) return nullptr;
  serviceInfo_ = std::move(info);
  return serviceInfo_.get();
}

void ACommandFilterServiceInfoProvider::EndWait(ADMServiceInfo* info) {
  if (info) info->removeFromRunLoop(CFRunLoopGetCurrent(), kResolveMode);
}

void ACommandFilterServiceInfoProvider::serviceInfoDidResolve(ADMServiceInfo* info) { EndWait(info); }

void ACommandFilterServiceInfoProvider::serviceInfoDidNotResolve(ADMServiceInfo* info, CFDictionaryRef) {
  EndWait(info);
}
