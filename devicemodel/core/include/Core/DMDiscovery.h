// The discovery engine: for each connection type asked for, one session of
// the type's plug-in per channel name; the services the sessions find or
// lose reach one delegate on the client's run loop, or, for a synchronous
// discovery, also come back as the services found before it fell idle.
#ifndef TRV_DEVICEMODEL_CORE_DMDISCOVERY_H
#define TRV_DEVICEMODEL_CORE_DMDISCOVERY_H

#include <Core/DMExport.h>
#include <Core/DMServiceDiscovery.h>

#include <CoreFoundation/CoreFoundation.h>
#include <CoreFoundation/CFRunLoop.h>
#include <CoreFoundation/TRVCFOwner.h>
#include <objcruntime/Runtime.h>

#include <ObjectOwner.h>

#include <atomic>
#include <condition_variable>
#include <map>
#include <mutex>
#include <string>
#include <vector>

class ADMServiceInfo;

extern "C" {
DM_EXPORT extern const CFStringRef kDMDiscoveryPerformMode;      // "DMDiscoveryMode"
DM_EXPORT extern const CFTimeInterval kDMDiscoveryFireInterval;  // 1e-06 s
DM_EXPORT extern const int kDMDiscoverySessionsNotStarted;       // 0
DM_EXPORT extern const int kDMDiscoverySessionsAreStarted;       // 1
}

class ADMDiscovery;

// Decides which services a discovery reports.
class DM_EXPORT ADMDiscoveryFilter : public objc::Object {
 public:
  virtual bool isAcceptedService(ADMServiceInfo* service) = 0;
  // For the log (a new string), or NULL.
  virtual CFStringRef copyDescription() { return nullptr; }
};

// What a discovery tells its delegate; each call has an empty default.
class DM_EXPORT ADMDiscoveryDelegate {
 public:
  virtual ~ADMDiscoveryDelegate() = default;
  virtual void discoveryWillStart(ADMDiscovery*) {}
  virtual void discoveryDidStop(ADMDiscovery*) {}
  virtual void discoveryDidFindService(ADMDiscovery*, ADMServiceInfo*) {}
  virtual void discoveryDidRemoveService(ADMDiscovery*, ADMServiceInfo*) {}
  // `error` holds kDMErrorDescription.
  virtual void discoveryDidNotDiscover(ADMDiscovery*, CFDictionaryRef /*error*/) {}
  virtual void discoveryFilterDidChange(ADMDiscovery*) {}
};

// What the engine and the discovering factory both answer.
class DM_EXPORT ADMDiscovery {
 public:
  virtual ~ADMDiscovery() = default;
  virtual void scheduleInRunLoop(CFRunLoopRef runLoop, CFStringRef mode) = 0;
  virtual void removeFromRunLoop(CFRunLoopRef runLoop, CFStringRef mode) = 0;
  virtual ADMDiscoveryDelegate* delegate() = 0;
  virtual void setDelegate(ADMDiscoveryDelegate* delegate) = 0;  // not owned
  virtual void setParametersToResolve(CFArrayRef names, CFStringRef connectionType) = 0;
  virtual void scheduleDiscovery() = 0;
  // NULL: every type of availableConnectionTypes.
  virtual void scheduleDiscoveryForConnectionTypes(CFArrayRef types) = 0;
  virtual void stop() = 0;
  // The services found (a new array), or NULL when refused.
  virtual CFArrayRef performDiscoveryWithTimeout(double seconds) = 0;
  virtual CFArrayRef performDiscoveryForConnectionTypes(CFArrayRef types, double seconds) = 0;
  virtual CFArrayRef availableConnectionTypes() = 0;  // not retained
  virtual ADMDiscoveryFilter* filter() = 0;           // not retained
  virtual void setFilter(ADMDiscoveryFilter* filter) = 0;
};

class DM_EXPORT ADMBaseDiscovery : public objc::Object, public ADMDiscovery, public IDMServiceDiscoveryDelegate {
 public:
  // Duplicates in `channelNames` count once; NULL without names.
  static ADMBaseDiscovery* newDiscoveryWithChannelNames(CFArrayRef channelNames);
  ~ADMBaseDiscovery() override;  // stops a running discovery

  void scheduleInRunLoop(CFRunLoopRef runLoop, CFStringRef mode) override;
  void removeFromRunLoop(CFRunLoopRef runLoop, CFStringRef mode) override;
  ADMDiscoveryDelegate* delegate() override;
  void setDelegate(ADMDiscoveryDelegate* delegate) override;
  void setParametersToResolve(CFArrayRef names, CFStringRef connectionType) override;
  void scheduleDiscovery() override { scheduleDiscoveryForConnectionTypes(nullptr); }
  void scheduleDiscoveryForConnectionTypes(CFArrayRef types) override;
  void stop() override;
  CFArrayRef performDiscoveryWithTimeout(double seconds) override {
    return performDiscoveryForConnectionTypes(nullptr, seconds);
  }
  CFArrayRef performDiscoveryForConnectionTypes(CFArrayRef types, double seconds) override;
  CFArrayRef availableConnectionTypes() override { return availableConnectionTypesToDiscover(); }
  ADMDiscoveryFilter* filter() override;
  void setFilter(ADMDiscoveryFilter* filter) override;

  bool isStarted();
  CFRunLoopRef runLoop();   // not retained
  CFSetRef runLoopModes();  // not retained
  // Replaces the scheduling; either may be NULL.
  void setRunLoop(CFRunLoopRef runLoop, CFSetRef modes);
  void invalidate();
  // A copy of the connection type to parameter names table (a new reference).
  CFDictionaryRef connectionsParametersToResolve();
  void setConnectionsParametersToResolve(CFDictionaryRef table);
  CFSetRef channelNames();  // not retained

  void serviceDiscoveryDidFindService(IDMServiceDiscovery* session, ADMServiceInfo* service) override;
  void serviceDiscoveryDidDisappearService(IDMServiceDiscovery* session, ADMServiceInfo* service) override;

  // Connection type to the array of parameter names to resolve, made once
  // for the process (not retained). "USB" has no entry.
  static CFDictionaryRef connectionTypeToParametersMap();
  static CFArrayRef availableConnectionTypesList();        // not retained
  static CFArrayRef availableConnectionTypesToDiscover();  // not retained
  // The channel of a protocol in the framework's "SpecificInfo" map, or
  // the protocol name itself (a new reference either way).
  static CFStringRef copyChannelNameForProtocol(CFStringRef protocol);

  // The delegate call `kind` with `argument`, on the run loop when there is
  // one; for subclasses that report through the same path.
  enum Call { kWillStart, kDidStop, kDidFind, kDidRemove, kDidNotDiscover, kFilterDidChange };
  void notifyDelegate(Call kind, CFTypeRef cfArgument, objc::Object* objectArgument);
  // Delivers a call now, on this thread (the timers' end of notifyDelegate).
  void deliver(Call kind, CFTypeRef cfArgument, objc::Object* objectArgument);

 protected:
  ADMBaseDiscovery();
  bool initWithChannelNames(CFArrayRef channelNames);
  // The discovery reported to the delegate: the engine, or the object that
  // owns it and speaks for it.
  virtual ADMDiscovery* reportedDiscovery() { return this; }
  void addService(ADMServiceInfo* service);
  void removeService(ADMServiceInfo* service);

 private:
  void startSessions(CFArrayRef types, CFDictionaryRef parameters);
  void setCondition(int value);
  void waitForCondition(int value);
  void refuse(CFStringRef description);
  // True when there is no filter or the filter accepts the service.
  bool isAcceptedByFilter(ADMServiceInfo* service);

  std::atomic<bool> _isStarted{false};
  TRVCFOwner<CFMutableSetRef> _runLoopModes;
  TRVCFOwner<CFRunLoopRef> _runLoop;
  TRVCFOwner<CFRunLoopSourceRef> _stubPort;
  ADMDiscoveryDelegate* _delegate = nullptr;
  ObjectOwner<ADMDiscoveryFilter> _filter;
  TRVCFOwner<CFMutableSetRef> _channelNames;
  // Connection type -> channel name -> running session.
  std::map<std::string, std::map<std::string, ObjectOwner<ADMServiceDiscoveryBase>>> _discoverySessions;
  // The services found (equal ones once); only while synchronous.
  std::vector<ObjectOwner<ADMServiceInfo>>* _services = nullptr;
  CFAbsoluteTime _lastServiceComeDate = 0;
  TRVCFOwner<CFMutableDictionaryRef> _connectionParameters;
  std::recursive_mutex _lock;
  std::mutex _serviceLock;
  std::mutex _conditionLock;
  std::condition_variable _conditionChanged;
  int _condition = 0;
  // The scheduling, delegate and filter as the delivery reads them from
  // any thread; written with _lock held, never held while calling out.
  std::mutex _deliveryGuard;
};

#endif
