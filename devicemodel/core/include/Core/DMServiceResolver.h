// Service resolvers: find the device behind a service info and ask it for
// its parameters within a time limit, on a thread of their own, and report
// on the client's run loop. The shared factory picks the resolver class by
// connection type; the generic resolver serves every other type.
#ifndef TRV_DEVICEMODEL_CORE_DMSERVICERESOLVER_H
#define TRV_DEVICEMODEL_CORE_DMSERVICERESOLVER_H

#include <Core/DMDevice.h>
#include <Core/DMExport.h>
#include <Core/DMThreads.h>

#include <CoreFoundation/CoreFoundation.h>
#include <CoreFoundation/CFRunLoop.h>
#include <CoreFoundation/TRVCFOwner.h>
#include <objcruntime/ClassCache.h>
#include <objcruntime/Runtime.h>

#include <ObjectOwner.h>

#include <atomic>
#include <map>
#include <mutex>
#include <string>

extern "C" {
// Error dictionaries: a number and a text.
DM_EXPORT extern const CFStringRef kDMErrorCode;         // "DMErrorCode"
DM_EXPORT extern const CFStringRef kDMErrorDescription;  // "DMErrorDescription"
}

class ADMBaseServiceResolver;
class ADMServiceInfo;

class DM_EXPORT ADMServiceResolverDelegate {
 public:
  virtual ~ADMServiceResolverDelegate() = default;
  // The resolution ended; no lastError means success.
  virtual void serviceResolverDidFinish(ADMBaseServiceResolver* resolver) = 0;
};

// The common state of a resolution and its time-out. Every field is read
// and written under the resolver's recursive lock; the delegate is called
// without it.
class DM_EXPORT ADMBaseServiceResolver : public objc::Object, public IDMLock {
 public:
  ADMBaseServiceResolver() = default;
  ~ADMBaseServiceResolver() override;
  // The connection type the class resolves; the base has none (raises).
  virtual CFStringRef connectionType();

  ADMServiceResolverDelegate* delegate();
  void setDelegate(ADMServiceResolverDelegate* delegate);  // not owned
  // The base clears the outcome and keeps the arguments; it starts nothing.
  virtual void resolveService(ADMServiceInfo* info, double timeout, CFArrayRef parameters, CFRunLoopRef runLoop,
                              CFSetRef modes);
  virtual void stop();
  // New references, or NULL.
  CFDictionaryRef copyResolvedInfo();
  CFDictionaryRef copyLastError();
  // Not retained.
  ADMDeviceBase* resolvedDevice();

  void setLastError(CFDictionaryRef error);
  void setLastError(int code, CFStringRef description);
  void setResolvedInfo(CFDictionaryRef info, ADMDeviceBase* device);
  void setResolving(bool resolving);
  bool isResolving();
  void setParameters(CFArrayRef parameters);
  CFArrayRef copyParameters();
  void setModes(CFSetRef modes);
  CFSetRef copyModes();
  void setRunLoop(CFRunLoopRef runLoop);
  CFRunLoopRef runLoop();  // not retained
  void setTimeout(double seconds);
  double timeout();
  // The one-shot time-out timer in every mode; none without a run loop or modes.
  void setupTimer();
  void removeTimer();
  void timeoutDidFire();

  int lock() override;
  int unlock() override;
  int trylock() override;

 protected:
  // Calls the delegate, if any, keeping the resolver alive meanwhile.
  void Finish();

 private:
  std::recursive_mutex _lock;
  ADMServiceResolverDelegate* _delegate = nullptr;
  TRVCFOwner<CFRunLoopRef> _runLoop;
  TRVCFOwner<CFSetRef> _modes;
  TRVCFOwner<CFDictionaryRef> _resolvedInfo;
  ObjectOwner<ADMDeviceBase> _device;
  TRVCFOwner<CFDictionaryRef> _lastError;
  bool _isResolving = false;
  double _timeout = 0;
  TRVCFOwner<CFArrayRef> _parameters;
  TRVCFOwner<CFRunLoopTimerRef> _timer;
};

// A resolution on a detached worker thread: one attempt (findService), and
// while it fails and the resolution runs, another each second. A success
// is dispatched to the run loop; a failure is reported by the time-out.
class DM_EXPORT ADMThreadedServiceResolver : public ADMBaseServiceResolver {
 public:
  ~ADMThreadedServiceResolver() override;
  void resolveService(ADMServiceInfo* info, double timeout, CFArrayRef parameters, CFRunLoopRef runLoop,
                      CFSetRef modes) override;
  void stop() override;
  // One attempt; the base raises.
  virtual void findService();
  // A worker thread was started and the resolver not stopped.
  bool isValid();
  ADMServiceInfo* serviceInfo();  // not retained
  void setServiceInfo(ADMServiceInfo* info);
  void handleDispatchTimer();
  // The worker's body; the argument is the resolver, whose reference the
  // thread owns.
  static void* DMServiceResolvingProc(void* resolver);

 private:
  ObjectOwner<ADMServiceInfo> _serviceInfo;
  std::atomic<bool> _resolvingThread{false};  // the handle, zero when stopped
};

// The resolver of every connection type nobody else registered: the
// service info locates its device, which is asked for the parameters.
class DM_EXPORT ADMGenericServiceResolver : public ADMThreadedServiceResolver, public IDMDeviceHandler {
 public:
  CFStringRef connectionType() override { return CFSTR(""); }
  void findService() override;
  // True once the resolution no longer runs.
  bool isCanceledForDevice(IDMDevice* device) override;
};

// The factory of resolvers, one per process.
class DM_EXPORT ADMServiceResolver {
 public:
  static ADMServiceResolver* sharedFactory();
  // Registers the class under its connection type (a later class for a
  // type replaces the earlier); a class that is no resolver is ignored.
  void addResolverClass(objc::Class cls);
  // A new resolver (the caller releases it) of the type's class, else a
  // generic one.
  ADMBaseServiceResolver* newServiceResolverWithConnectionType(CFStringRef type);

 private:
  ADMServiceResolver() = default;
  objc::ClassCache _resolvers;  // by connection type
};

#endif
