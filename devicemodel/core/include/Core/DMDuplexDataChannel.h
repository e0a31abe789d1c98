// Duplex data channels: bytes in both directions over one named service
// of one device, blocking or scheduled, with time-outs in seconds,
// cancellation, and a delegate that hears of progress, completion and
// failure on the client's run loop. ADMDuplexDataChannelBase does all but
// the transport; the connection-type plug-ins derive their channels from
// it and make its connection provider.
#ifndef TRV_DEVICEMODEL_CORE_DMDUPLEXDATACHANNEL_H
#define TRV_DEVICEMODEL_CORE_DMDUPLEXDATACHANNEL_H

#include <Core/DMConnectionProvider.h>
#include <Core/DMExport.h>

#include <CoreFoundation/CoreFoundation.h>
#include <CoreFoundation/CFRunLoop.h>
#include <CoreFoundation/TRVCFOwner.h>
#include <objcruntime/Runtime.h>

#include <ObjectOwner.h>

#include <atomic>
#include <optional>

class ADMServiceInfo;

extern "C" {
DM_EXPORT extern const CFStringRef kDMDataChannelState;                // "State": 1 read, 2 write
DM_EXPORT extern const CFStringRef kDMDataChannelProcessedDataLength;  // "ProcessedDataLength"
}

// Error codes of data channels.
enum : int {
  kDMDataChannelNoError = 0,
  kDMDataChannelTimeout = 1,
  kDMDataChannelBadArgument = 2,
  kDMDataChannelNotOpen = 3,
  kDMDataChannelBusy = 4,
  kDMDataChannelFailed = 5,  // the provider's -53
  kDMDataChannelIOError = 6,
  kDMDataChannelOther = 7,  // the provider's -200
};
enum : int { kDMDataChannelRead = 1, kDMDataChannelWrite = 2 };

// What a data channel tells its delegate; each call has an empty default.
// `channel` is the channel that reports.
class DM_EXPORT ADMDataChannelDelegate {
 public:
  virtual ~ADMDataChannelDelegate() = default;
  virtual void dataChannelDidReadDataBlock(objc::Object* /*channel*/, CFDataRef /*data*/) {}
  virtual void dataChannelDidWriteDataBlockOfLength(objc::Object*, uint32_t /*length*/) {}
  virtual void dataChannelDidFinishReadData(objc::Object*) {}
  virtual void dataChannelDidFinishWriteData(objc::Object*) {}
  // `error`: kDMErrorCode, kDMDataChannelState and, for blocking transfers
  // that reached the provider, kDMDataChannelProcessedDataLength.
  virtual void dataChannelDidFailWithError(objc::Object*, CFDictionaryRef /*error*/) {}
  // No answer (the default): a close of the channel cancels.
  virtual std::optional<bool> shouldCancelRead(objc::Object*) { return std::nullopt; }
  virtual std::optional<bool> shouldCancelWrite(objc::Object*) { return std::nullopt; }
};

// The microseconds a provider takes for `seconds`: -1 (none) from 1800 s on
// and for a value that is not a number.
DM_EXPORT int32_t DMDataChannelMicroseconds(double seconds);

class DM_EXPORT ADMDuplexDataChannelBase : public objc::Object {
 public:
  ADMDuplexDataChannelBase() = default;
  ~ADMDuplexDataChannelBase() override;
  // False when either is missing.
  virtual bool initWithServiceInfo(ADMServiceInfo* info, CFStringRef channelName);
  // Makes, keeps and opens the provider (with this channel as parent):
  // 0 on success. The base logs that the subclass lacks it and answers -1.
  virtual int createAndOpenProviderWithTimeout(double seconds);

  bool open();
  void close();
  bool isOpened();
  uint32_t maxReadPacketSize();
  uint32_t maxWritePacketSize();
  ADMPOSIXMutex* lockObject() { return _lock; }
  CFStringRef name() { return _name; }                    // not retained
  ADMServiceInfo* serviceInfo() { return _serviceInfo; }  // not retained
  ADMDataChannelDelegate* delegate();
  void setDelegate(ADMDataChannelDelegate* delegate);  // not owned
  void scheduleInRunLoop(CFRunLoopRef runLoop, CFStringRef mode);
  void removeFromRunLoop(CFRunLoopRef runLoop, CFStringRef mode);
  bool shouldCancelRead();
  bool shouldCancelWrite();
  // The code of a provider status.
  static int translateError(int16_t status);

  // Blocking transfers; `error`, when given, receives a new dictionary on
  // failure. Reads append to `data` or fill `buffer`.
  bool readDataUpToLength(CFMutableDataRef data, uint32_t length, double seconds, CFDictionaryRef* error);
  bool readDataOfLength(CFMutableDataRef data, uint32_t length, double seconds, CFDictionaryRef* error);
  uint32_t readDataToBuffer(void* buffer, uint32_t length, double seconds, CFDictionaryRef* error);
  bool writeData(CFDataRef data, double seconds, CFDictionaryRef* error);
  // Scheduled transfers: whether started; a refusal reaches the delegate
  // at once, on this thread.
  bool scheduleReadDataWithTimeout(double seconds);  // packet by packet
  bool scheduleReadDataOfLength(uint32_t length, double seconds);
  bool scheduleWriteData(CFDataRef data, double seconds);

  // From the provider, on the thread that notifies.
  void writeDataOfSize(uint32_t count);
  void writeDataFinished(int16_t status);
  void readDataOfSize(const void* bytes, uint32_t count);
  void readDataFinished(int16_t status);

  // Delegate calls, on the recorded run loop when there is one.
  enum Call { kDidRead, kDidWrite, kDidFinishRead, kDidFinishWrite, kDidFail };
  void invokeDelegate(Call kind, CFTypeRef argument);
  void deliver(Call kind, CFTypeRef argument);

 protected:
  // For createAndOpenProviderWithTimeout: inits the new provider (taken
  // over) with this channel as parent and the subclass's two pointers,
  // keeps it and opens it; -1 when it refuses them.
  int openProvider(ADMConnectionProvider* provider, void* info, void* device);

  ObjectOwner<ADMConnectionProvider> _provider;  // made by the subclass

 private:
  bool ReadInto(CFMutableDataRef data, uint32_t length, uint32_t flags, double seconds, CFDictionaryRef* error);
  void Refuse(int code, int state);
  ObjectOwner<ADMServiceInfo> _serviceInfo;
  TRVCFOwner<CFStringRef> _name;
  TRVCFOwner<CFRunLoopRef> _runLoop;
  TRVCFOwner<CFMutableSetRef> _modes;
  TRVCFOwner<CFRunLoopSourceRef> _notificationPort;
  ObjectOwner<ADMPOSIXMutex> _lock;
  TRVCFOwner<CFDataRef> _writeData;
  std::atomic<ADMDataChannelDelegate*> _delegate{nullptr};
  std::atomic<bool> _shouldClose{false};
};

#endif
