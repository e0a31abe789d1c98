// Discovery sessions of the connection-type plug-ins: the session protocol
// the engine drives, the session base the plug-ins derive from (it shares
// the process's discovery thread among them), and the discovery provider
// a session hands the search for its service to.
#ifndef TRV_DEVICEMODEL_CORE_DMSERVICEDISCOVERY_H
#define TRV_DEVICEMODEL_CORE_DMSERVICEDISCOVERY_H

#include <Core/DMExport.h>
#include <Core/DMThreads.h>

#include <CoreFoundation/CoreFoundation.h>
#include <CoreFoundation/TRVCFOwner.h>
#include <objcruntime/Runtime.h>

#include <ObjectOwner.h>

#include <mutex>

class ADMServiceInfo;
class IDMServiceDiscovery;

// Told by a session, from any thread, what it found or lost.
class DM_EXPORT IDMServiceDiscoveryDelegate {
 public:
  virtual ~IDMServiceDiscoveryDelegate() = default;
  virtual void serviceDiscoveryDidFindService(IDMServiceDiscovery* session, ADMServiceInfo* service) = 0;
  virtual void serviceDiscoveryDidDisappearService(IDMServiceDiscovery* session, ADMServiceInfo* service) = 0;
};

class DM_EXPORT IDMServiceDiscovery {
 public:
  virtual ~IDMServiceDiscovery() = default;
  // False: no session of that channel and type (the engine skips it).
  virtual bool initWithServiceName(CFStringRef channelName, CFStringRef connectionType) = 0;
  virtual IDMServiceDiscoveryDelegate* delegate() = 0;
  virtual void setDelegate(IDMServiceDiscoveryDelegate* delegate) = 0;  // not owned
  // True when the session runs; otherwise `error`, when given, receives a
  // new dictionary (kDMErrorDescription, kDMErrorCode).
  virtual bool startServiceDiscovery(CFDictionaryRef* error) = 0;
  // Reports nothing afterwards.
  virtual void stop() = 0;
  virtual void setParametersToResolve(CFArrayRef names) = 0;
};

class ADMDiscoveryProvider;

class DM_EXPORT ADMServiceDiscoveryBase : public objc::Object, public IDMServiceDiscovery {
 public:
  ADMServiceDiscoveryBase();
  ~ADMServiceDiscoveryBase() override;  // stops, then lets the provider go

  bool initWithServiceName(CFStringRef channelName, CFStringRef connectionType) override;
  IDMServiceDiscoveryDelegate* delegate() override;
  void setDelegate(IDMServiceDiscoveryDelegate* delegate) override;
  bool startServiceDiscovery(CFDictionaryRef* error) override;
  void stop() override;
  void setParametersToResolve(CFArrayRef names) override;

  CFStringRef serviceName() const { return _serviceName; }        // not retained
  CFStringRef connectionType() const { return _connectionType; }  // not retained
  CFArrayRef resolveParameters();                                 // a new reference, or NULL
  // Tells the delegate, on this thread; nothing without a delegate.
  void announceService(ADMServiceInfo* service, bool removed);

  // The shared discovery thread, made by its first user.
  static void retainThread();
  static void releaseThread();
  static CFRunLoopRef runloop();  // not retained; NULL without a thread
  static int lock();              // -1 without a thread
  static int unlock();
  static IDMLock* lockObject();
  // Runs the action on the shared thread; its completion lock (the caller
  // releases it), or NULL without a thread.
  static ADMPOSIXMutex* performAction(DMDiscoveryAction action, void* argument);

 protected:
  // Takes over the caller's reference.
  void setProvider(ADMDiscoveryProvider* provider);
  ADMDiscoveryProvider* provider() const { return _discovery; }

 private:
  IDMServiceDiscoveryDelegate* _delegate = nullptr;
  ObjectOwner<ADMDiscoveryProvider> _discovery;
  TRVCFOwner<CFStringRef> _serviceName;
  TRVCFOwner<CFStringRef> _connectionType;
  TRVCFOwner<CFArrayRef> _resolveParameters;
  std::recursive_mutex _lock;
};

// The search for one service of one session; plug-ins derive from it.
class DM_EXPORT ADMDiscoveryProvider : public objc::Object {
 public:
  ADMDiscoveryProvider() = default;
  ~ADMDiscoveryProvider() override;
  // False without a session; keeps the shared discovery thread alive.
  bool initWithParent(ADMServiceDiscoveryBase* session);
  // 1 without a name, else 0 (the name is kept; the scope is not read).
  int initDiscovery(CFStringRef service, CFTypeRef scope);
  void resetDiscovery();
  // 0 on success, else an error code; the base logs that the subclass
  // lacks the operation and answers 1.
  virtual int startDiscovery(CFStringRef service, CFTypeRef scope);
  virtual int stopDiscovery();
  // The base knows no parameter: 4 for a missing argument, else 6.
  virtual int parameter(const char* name, void* value, uint32_t* length);
  virtual int setParameter(const char* name, const void* value, uint32_t length);

  ADMServiceDiscoveryBase* parent() const { return _parent; }
  CFStringRef service() const { return _service; }  // not retained

 private:
  ADMServiceDiscoveryBase* _parent = nullptr;
  TRVCFOwner<CFStringRef> _service;
  TRVCFOwner<CFDictionaryRef> _parameters;
};

#endif
