// Generic data channels: the client's simple way to exchange bytes with
// one named service of a printer ("Print" by default), blocking or as
// scheduled operations whose progress reaches a delegate on the client's
// run loop. Every transfer goes through a duplex data channel of the
// service's connection type, made on first use.
#ifndef TRV_DEVICEMODEL_CORE_DMDATACHANNEL_H
#define TRV_DEVICEMODEL_CORE_DMDATACHANNEL_H

#include <Core/DMExport.h>

#include <CoreFoundation/CoreFoundation.h>
#include <CoreFoundation/CFRunLoop.h>
#include <CoreFoundation/TRVCFOwner.h>
#include <objcruntime/Runtime.h>

#include <ObjectOwner.h>

#include <atomic>
#include <cstdint>
#include <mutex>

class ADMDuplexDataChannelBase;
class ADMServiceInfo;
class ADMDataChannel;

// Channel states.
enum : int { kDMDataChannelIdle = 0, kDMDataChannelReading = 1, kDMDataChannelWriting = 2 };

// What a data channel tells its delegate; each call has an empty default.
class DM_EXPORT ADMDataChannelClientDelegate {
 public:
  virtual ~ADMDataChannelClientDelegate() = default;
  virtual void dataChannelDidReadDataBlock(ADMDataChannel*, CFDataRef /*block*/) {}
  virtual void dataChannelDidWriteDataBlock(ADMDataChannel*, CFDataRef /*block*/) {}
  virtual void dataChannelDidFinishReadData(ADMDataChannel*, CFDataRef /*all*/) {}
  virtual void dataChannelDidFinishWriteData(ADMDataChannel*, CFDataRef /*all*/) {}
  // `error` holds kDMErrorCode.
  virtual void dataChannelDidReceiveError(ADMDataChannel*, CFDictionaryRef /*error*/) {}
};

// The data-channel operations; the factory makes the class registered last.
class DM_EXPORT ADMDataChannel : public objc::Object {
 public:
  virtual bool initWithServiceInfo(ADMServiceInfo* info, CFStringRef name) = 0;
  // Blocking: a byte count above 0, 0, or a negative status.
  virtual long readDataBytesToRead(CFMutableDataRef data, long count, double seconds) = 0;
  virtual long readData(CFMutableDataRef data, double seconds) = 0;
  virtual long writeData(CFDataRef data) = 0;
  virtual CFDictionaryRef lastError() = 0;  // not retained
  virtual int state() = 0;
  // Scheduled: they return at once; the outcome reaches the delegate.
  virtual void scheduleReadDataBytesToRead(CFMutableDataRef data, long count, double seconds) = 0;
  virtual void scheduleReadData(CFMutableDataRef data, double seconds) = 0;
  virtual void scheduleWriteData(CFDataRef data, double seconds) = 0;
};

class DM_EXPORT ADMGenericDataChannel : public ADMDataChannel {
 public:
  ADMGenericDataChannel();
  ~ADMGenericDataChannel() override;
  bool initWithServiceInfo(ADMServiceInfo* info, CFStringRef name) override;

  CFStringRef name();  // "Print" when none was set; not retained
  void setName(CFStringRef name);
  ADMServiceInfo* serviceInfo() { return _serviceInfo; }
  int state() override { return _state; }
  void setState(int state) { _state = state; }
  CFDictionaryRef lastError() override;
  void setLastError(CFDictionaryRef error);
  bool continueAsynchronOperation() const { return _continueAsynchronOperation; }
  // False stops a scheduled operation after the block in progress.
  void setContinueAsynchronOperation(bool go) { _continueAsynchronOperation = go; }
  ADMDataChannelClientDelegate* delegate() { return _delegate; }
  void setDelegate(ADMDataChannelClientDelegate* delegate) { _delegate = delegate; }

  CFRunLoopRef runLoop();  // not retained
  void setRunLoop(CFRunLoopRef runLoop, CFSetRef modes);
  void scheduleInRunLoop(CFRunLoopRef runLoop, CFStringRef mode);
  void removeFromRunLoop(CFRunLoopRef runLoop, CFStringRef mode);

  bool open();
  void close();
  bool isOpened();
  bool isAvailable() { return isOpened(); }
  void invalidate() { close(); }
  bool connectToDevice();
  // Block sizes of scheduled transfers: the duplex channel's, at most 65535.
  uint16_t maxReadPacketSize() const { return _maxReadPacketSize; }
  uint16_t maxWritePacketSize() const { return _maxWritePacketSize; }

  long writeData(CFDataRef data) override;
  long readData(CFMutableDataRef data, double seconds) override;
  long readDataBytesToRead(CFMutableDataRef data, long count, double seconds) override;
  void scheduleWriteData(CFDataRef data, double seconds) override;
  void scheduleReadData(CFMutableDataRef data, double seconds) override;
  void scheduleReadDataBytesToRead(CFMutableDataRef data, long count, double seconds) override;

  // Delegate calls on the recorded run loop (by a timer), never delivered
  // without one.
  enum Call { kDidRead, kDidWrite, kDidFinishRead, kDidFinishWrite, kDidReceiveError };
  void fireTimer(Call kind, CFTypeRef object);
  void deliver(Call kind, CFTypeRef object);

 private:
  bool checkState();
  void startOperationOfType(int type);  // 0 read, 1 write
  void finishOperation();
  void ReportError(int code);  // _lastError and the direct report
  void ScheduleRead(CFMutableDataRef data, long count, double seconds);
  void WriteBlocks(CFDataRef data, double seconds);
  void ReadBlocks(CFMutableDataRef data, long count, double seconds);
  void Log(CFStringRef level, CFStringRef format);

  ObjectOwner<ADMDuplexDataChannelBase> _connection;
  std::atomic<uint16_t> _maxReadPacketSize{0};
  std::atomic<uint16_t> _maxWritePacketSize{0};
  ObjectOwner<ADMServiceInfo> _serviceInfo;
  std::atomic<ADMDataChannelClientDelegate*> _delegate{nullptr};
  TRVCFOwner<CFRunLoopRef> _runLoop;
  TRVCFOwner<CFMutableSetRef> _modes;
  std::atomic<int> _state{kDMDataChannelIdle};
  TRVCFOwner<CFDictionaryRef> _lastError;
  TRVCFOwner<CFRunLoopSourceRef> _notificationPort;
  std::atomic<bool> _continueAsynchronOperation{true};
  TRVCFOwner<CFStringRef> _name;
  std::recursive_mutex _lock;
  std::mutex _fieldGuard;  // _lastError, _runLoop and _modes as other threads read them
};

#endif
