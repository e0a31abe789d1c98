// Private: the data-channel factory itself: it discovers the services of the
// channel names chosen (the six defaults until others are), keeps the run
// loop and modes it was scheduled in, and makes the channels.
#ifndef TRV_DEVICEMODEL_CORE_ADMCHANNELFACTORYIMP_H
#define TRV_DEVICEMODEL_CORE_ADMCHANNELFACTORYIMP_H

#include <Core/DMDataChannelFactory.h>

#include <CoreFoundation/TRVCFOwner.h>

class DM_EXPORT ADMChannelFactoryImp : public ADMDataChannelFactory {
 public:
  ADMChannelFactoryImp() = default;
  ~ADMChannelFactoryImp() override;
  // Appended to the channel classes; a class may come more than once. Only
  // classes derived from ADMDataChannel are ever made.
  static void registerChannelClass(objc::Class cls);
  // The channel classes in registration order, the generic channel first.
  static std::vector<objc::Class> channelsClasses();

  // The names discovered: the six defaults until others are chosen.
  CFSetRef channelNames();  // not retained
  void setChannelNames(CFSetRef names);
  CFArrayRef copyChannelNamesToDiscover() override;
  // Other names replace the engine (keeping its scheduling, filter and
  // parameters); the names in use keep it.
  void resetChannelNamesToDiscover(CFArrayRef names) override;

  CFArrayRef copySupportedChannelNames() override;
  void setServiceNamesToDiscover(CFArrayRef names) override { resetChannelNamesToDiscover(names); }
  void scheduleDiscoveryForConnectionTypesServiceNames(CFArrayRef types, CFArrayRef names) override;
  void scheduleDiscoveryForServiceNames(CFArrayRef names) override;
  CFArrayRef performDiscoveryForConnectionTypesServiceNames(CFArrayRef types, double seconds,
                                                            CFArrayRef names) override;
  CFArrayRef performDiscoveryWithTimeoutServiceNames(double seconds, CFArrayRef names) override;

  // The run loop last scheduled in, with the modes scheduled in it.
  void scheduleInRunLoop(CFRunLoopRef runLoop, CFStringRef mode) override;
  void removeFromRunLoop(CFRunLoopRef runLoop, CFStringRef mode) override;
  CFRunLoopRef runLoop();   // not retained
  CFSetRef runLoopModes();  // not retained
  void setRunLoopModes(CFRunLoopRef runLoop, CFSetRef modes);

  ADMDuplexDataChannelBase* newDuplexDataChannelWithServiceInfo(ADMServiceInfo* info, CFStringRef channelName) override;
  ADMDataChannel* dataChannelWithServiceInfo(ADMServiceInfo* info, CFStringRef name) override;

 private:
  TRVCFOwner<CFSetRef> _channelNames;
  TRVCFOwner<CFRunLoopRef> _runLoop;
  TRVCFOwner<CFMutableSetRef> _modes;
};

#endif
