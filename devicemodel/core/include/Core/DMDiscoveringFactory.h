// The discovering factory: the front through which clients discover
// services. It owns one discovery engine for the channel names its
// subclass names, passes the discovery operations to it, and turns every
// engine event into a call of its own delegate followed by a notification
// on the process's local notification center, with the factory (never the
// engine) as the discovery and the notification's object.
#ifndef TRV_DEVICEMODEL_CORE_DMDISCOVERINGFACTORY_H
#define TRV_DEVICEMODEL_CORE_DMDISCOVERINGFACTORY_H

#include <Core/DMDiscovery.h>
#include <Core/DMExport.h>
#include <Core/DMThreads.h>

#include <ObjectOwner.h>

#include <mutex>

extern "C" {
DM_EXPORT extern const CFStringRef kDMDiscoveryWillStartNotification;       // "DMDiscoveryWillStartNotification"
DM_EXPORT extern const CFStringRef kDMDiscoveryDidStopNotification;         // "DMDiscoveryDidStopNotification"
DM_EXPORT extern const CFStringRef kDMDiscoveryDidFindServiceNotification;  // "DMDiscoveryDidFindServiceNotification"
DM_EXPORT extern const CFStringRef
    kDMDiscoveryDidRemoveServiceNotification;                               // "DMDiscoveryDidRemoveServiceNotification"
DM_EXPORT extern const CFStringRef kDMDiscoveryDidNotDiscoverNotification;  // "DMDiscoveryDidNotDiscoverNotification"
DM_EXPORT extern const CFStringRef kDMDiscoveryFilterDidChangeNotification;  // "DMDiscoveryFilterDidChangeNotification"
// The service info in a find's or removal's user information (an object
// of the runtime; the dictionary keeps a reference).
DM_EXPORT extern const CFStringRef kDMServiceInfoKey;  // "DMServiceInfoKey"
}

class DM_EXPORT ADMDiscoveringFactory : public objc::Object,
                                        public ADMDiscovery,
                                        public ADMDiscoveryDelegate,
                                        public IDMLock {
 public:
  ADMDiscoveringFactory() = default;
  ~ADMDiscoveringFactory() override;

  // The subclass's channel names (a new array), or NULL for none.
  virtual CFArrayRef copyChannelNamesToDiscover() = 0;
  // The engine, made on first demand (not retained); NULL without names.
  ADMBaseDiscovery* discoveryModel();
  // A new engine for the names (none for an empty array: the next use
  // makes one of the subclass's names), keeping the old one's filter,
  // scheduling and parameter table; the old one stops without an event.
  virtual void resetChannelNamesToDiscover(CFArrayRef names);
  static CFStringRef copyChannelNameForProtocol(CFStringRef protocol) {
    return ADMBaseDiscovery::copyChannelNameForProtocol(protocol);
  }

  void scheduleInRunLoop(CFRunLoopRef runLoop, CFStringRef mode) override;
  void removeFromRunLoop(CFRunLoopRef runLoop, CFStringRef mode) override;
  ADMDiscoveryDelegate* delegate() override;
  void setDelegate(ADMDiscoveryDelegate* delegate) override;
  void setParametersToResolve(CFArrayRef names, CFStringRef connectionType) override;
  void scheduleDiscovery() override;
  void scheduleDiscoveryForConnectionTypes(CFArrayRef types) override;
  void stop() override;
  CFArrayRef performDiscoveryWithTimeout(double seconds) override;
  CFArrayRef performDiscoveryForConnectionTypes(CFArrayRef types, double seconds) override;
  CFArrayRef availableConnectionTypes() override;
  ADMDiscoveryFilter* filter() override;
  void setFilter(ADMDiscoveryFilter* filter) override;

  int lock() override;
  int unlock() override;
  int trylock() override;

  // The engine's events, relayed.
  void discoveryWillStart(ADMDiscovery*) override;
  void discoveryDidStop(ADMDiscovery*) override;
  void discoveryDidFindService(ADMDiscovery*, ADMServiceInfo* service) override;
  void discoveryDidRemoveService(ADMDiscovery*, ADMServiceInfo* service) override;
  void discoveryDidNotDiscover(ADMDiscovery*, CFDictionaryRef error) override;
  void discoveryFilterDidChange(ADMDiscovery*) override;

 private:
  // The engine, retained, or NULL.
  ADMBaseDiscovery* Engine();
  void Post(CFStringRef name, CFDictionaryRef userInfo);

  ObjectOwner<ADMBaseDiscovery> _discoveryModel;
  ADMDiscoveryDelegate* _delegate = nullptr;
  std::recursive_mutex _lock;
};

#endif
