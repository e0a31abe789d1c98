// The duplex data channel's base: argument checks, time-outs, error
// dictionaries, delivery to the delegate and the calls into the provider.
#include <Core/DMDuplexDataChannel.h>

#include <Core/DMLog.h>
#include <Core/DMServiceInfo.h>
#include <Core/DMServiceResolver.h>

#include <objcruntime/AutoreleasePool.h>

#include <CoreFoundation/TRVCFOwner.h>
#include <ObjectOwner.h>

#include "support/DMSetValues.h"
#include "threads/DMRunLoopPerform.h"

#include <cmath>
#include <cstdlib>
#include <utility>
#include <vector>

extern "C" {
// Checks a caller's transfer request, hands it to the connection provider and turns the outcome
// into a return value, an error dictionary or a delegate call. Blocking transfers answer through
// their result and out parameter. Scheduled ones come back through readDataOfSize, writeDataOfSize
// and the two finished callbacks, which pass through invokeDelegate to reach the delegate on the
// scheduled run loop, or directly if there is none. initWithServiceInfo has to succeed first,
// because it makes the lock that the channel shares with its provider, and open() has to succeed
// before any transfer is accepted.
const CFStringRef kDMDataChannelState = CFSTR("State");
const CFStringRef kDMDataChannelProcessedDataLength = CFSTR("ProcessedDataLength");
}

namespace {

OBJC_REGISTER_CLASS(
    kADMDuplexDataChannelBase,
    {"ADMDuplexDataChannelBase", nullptr, []() -> objc::Object* { return new ADMDuplexDataChannelBase(); }, {}, {}});

// {code, State[, ProcessedDataLength]}, a new dictionary.
CFDictionaryRef NewChannelError(int code, int state, const uint32_t* processed = nullptr) {
  CFMutableDictionaryRef error =
      CFDictionaryCreateMutable(nullptr, 3, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks);
  CFDictionarySetValue(error, kDMErrorCode, TRVCFOwner<CFNumberRef>(CFNumberCreate(nullptr, kCFNumberIntType, &code)));
  CFDictionarySetValue(error, kDMDataChannelState,
                       TRVCFOwner<CFNumberRef>(CFNumberCreate(nullptr, kCFNumberIntType, &state)));
  // Present only when a blocking transfer reached the provider. The wide type keeps counts above
  // the signed 32-bit range, such as 3000000000, positive.
  if (processed) {
    const long long count = *processed;
    CFDictionarySetValue(error, kDMDataChannelProcessedDataLength,
                         TRVCFOwner<CFNumberRef>(CFNumberCreate(nullptr, kCFNumberLongLongType, &count)));
  }
  return error;
}

// Takes over the dictionary in either case: without an out parameter it is released on return.
void Give(CFDictionaryRef* out, CFDictionaryRef made) {
  TRVCFOwner<CFDictionaryRef> error(made);
  if (out) *out = error.release();  // a new error for the caller's out parameter: the caller owns it
}

}  // namespace

int32_t DMDataChannelMicroseconds(double seconds) {
  // The limit keeps the result inside int32_t: 1799.5 s gives 1799500000, below the maximum of
  // 2147483647. Infinity and NaN give -1, while 0.25 s gives 250000. Callers refuse negative times
  // beforehand.
  if (std::isnan(seconds) || seconds >= 1800) return -1;
  return static_cast<int32_t>(seconds * 1000000.0);
}

ADMDuplexDataChannelBase::~ADMDuplexDataChannelBase() {
  // The provider goes first, as it calls back into this channel and uses its lock.
  if (_provider && _provider->isOpen()) _provider->close();
  _provider.reset();
  if (_notificationPort) {
    if (_runLoop) {
      for (const void* mode : dmcore::SetValues(_modes)) {
        CFRunLoopRemoveSource(_runLoop, _notificationPort, static_cast<CFStringRef>(mode));
      }
    }
    CFRunLoopSourceInvalidate(_notificationPort);
  }
}

bool ADMDuplexDataChannelBase::initWithServiceInfo(ADMServiceInfo* info, CFStringRef channelName) {
  // A channel that already has its service info refuses a second call, so the lock and source in
  // use are not replaced.
  if (!info || !channelName || _serviceInfo) return false;
  _serviceInfo = ObjectOwner<ADMServiceInfo>::Retained(info);
  _name = TRVCFOwner<CFStringRef>::Retained(channelName);
  // The context has no perform callback, so the source does no work itself; deliveries go through
  // PerformInModes. Adding it to a mode keeps that mode from being empty, and a run loop returns
  // at once from an empty mode.
  CFRunLoopSourceContext context = {};
  _notificationPort.reset(CFRunLoopSourceCreate(nullptr, 0, &context));
  // Recursive because open() holds it while the provider's open() locks it again.
  _lock.reset(ADMPOSIXMutex::newRecursiveMutex());
  _modes.reset(CFSetCreateMutable(nullptr, 0, &kCFTypeSetCallBacks));
  return true;
}

int ADMDuplexDataChannelBase::createAndOpenProviderWithTimeout(double) {
  if (DMIsLoggingEnabled()) {
    DMFLog(CFSTR("errors"), CFSTR("DataChannel: the duplex data channel does not implement %@"),
           CFSTR("createAndOpenProviderWithTimeout:"));
  }
  // Any status other than 0 makes open() return false, so a channel without its own version cannot
  // be opened.
  return -1;
}

int ADMDuplexDataChannelBase::openProvider(ADMConnectionProvider* made, void* info, void* device) {
  // Ownership of the provider passes in here, so it is released if initWithParent fails.
  ObjectOwner<ADMConnectionProvider> provider(made);
  if (!provider || !provider->initWithParent(this, info, device)) return -1;
  // Stored before opening: if the open fails the provider stays, and the next open() tries it
  // again instead of making another.
  _provider = std::move(provider);
  return _provider->open();
}

// Opening and closing.

bool ADMDuplexDataChannelBase::open() {
  if (!_serviceInfo || !_serviceInfo->device()) return false;
  _lock->lock();
  // Cleared first, since isOpened() answers false for as long as it is set.
  _shouldClose = false;
  int status = 0;
  if (!_provider) {
    // Until the distant future: no time-out.
    status = createAndOpenProviderWithTimeout(HUGE_VAL);
  } else {
    status = _provider->open();
  }
  _lock->unlock();
  return status == 0;
}

void ADMDuplexDataChannelBase::close() {
  // Set before waiting for the lock, so that shouldCancelRead and shouldCancelWrite can already
  // see it in a running transfer.
  _shouldClose = true;
  _lock->lock();
  // The provider is retained and closed outside the lock. Its close() unlocks once around stopping
  // the worker; with a recursive lock held here too, that would leave the lock taken during the
  // stop.
  auto provider = ObjectOwner<ADMConnectionProvider>::Retained(_provider);
  _lock->unlock();
  if (provider) provider->close();
}

bool ADMDuplexDataChannelBase::isOpened() {
  if (_shouldClose) return false;
  _lock->lock();
  const bool open = _provider && _provider->isOpen();
  _lock->unlock();
  return open;
}

uint32_t ADMDuplexDataChannelBase::maxReadPacketSize() {
  _lock->lock();
  const uint32_t size = _provider ? _provider->maxReadPacketSize() : 0;
  _lock->unlock();
  return size;
}

uint32_t ADMDuplexDataChannelBase::maxWritePacketSize() {
  _lock->lock();
  const uint32_t size = _provider ? _provider->maxWritePacketSize() : 0;
  _lock->unlock();
  return size;
}

ADMDataChannelDelegate* ADMDuplexDataChannelBase::delegate() { return _delegate; }

void ADMDuplexDataChannelBase::setDelegate(ADMDataChannelDelegate* delegate) { _delegate = delegate; }

bool ADMDuplexDataChannelBase::shouldCancelRead() {
  ADMDataChannelDelegate* target = _delegate;
  if (target) {
    objc::AutoreleasePool pool;
    // An answer from the delegate decides, even a false one after close(); an empty answer falls
    // back to _shouldClose.
    if (std::optional<bool> answer = target->shouldCancelRead(this)) return *answer;
  }
  return _shouldClose;
}

bool ADMDuplexDataChannelBase::shouldCancelWrite() {
  ADMDataChannelDelegate* target = _delegate;
  if (target) {
    objc::AutoreleasePool pool;
    if (std::optional<bool> answer = target->shouldCancelWrite(this)) return *answer;
  }
  return _shouldClose;
}

int ADMDuplexDataChannelBase::translateError(int16_t status) {
  switch (status) {
    case 0:
      return kDMDataChannelNoError;
    case kDMProviderTimeout:
      return kDMDataChannelTimeout;
    case kDMProviderBadArgument:
      return kDMDataChannelBadArgument;
    case kDMProviderNotOpen:
      return kDMDataChannelNotOpen;
    case kDMProviderBusy:
      return kDMDataChannelBusy;
    case -53:
      return kDMDataChannelFailed;
    case -200:
      return kDMDataChannelOther;
    default:
      // Takes in kDMProviderIOError and any status not listed above.
      return kDMDataChannelIOError;
  }
}

// Run loops and delivery.

void ADMDuplexDataChannelBase::scheduleInRunLoop(CFRunLoopRef runLoop, CFStringRef mode) {
  if (!runLoop || !mode) return;
  _lock->lock();
  // The channel serves one run loop at a time. Scheduled in loop A with two modes and then in loop
  // B with one, it leaves both modes of A and keeps only the one in B.
  if (runLoop != _runLoop) {
    if (_runLoop) {
      for (const void* old : dmcore::SetValues(_modes)) {
        CFRunLoopRemoveSource(_runLoop, _notificationPort, static_cast<CFStringRef>(old));
      }
    }
    CFSetRemoveAllValues(_modes);
    _runLoop = TRVCFOwner<CFRunLoopRef>::Retained(runLoop);
  }
  if (!CFSetContainsValue(_modes, mode)) {
    CFRunLoopAddSource(_runLoop, _notificationPort, mode);
    CFSetAddValue(_modes, mode);
  }
  _lock->unlock();
}

void ADMDuplexDataChannelBase::removeFromRunLoop(CFRunLoopRef runLoop, CFStringRef mode) {
  if (!runLoop || !mode) return;
  _lock->lock();
  // _runLoop stays set even when the last mode goes, so the channel does not return to direct
  // delivery.
  if (runLoop == _runLoop && CFSetContainsValue(_modes, mode)) {
    CFRunLoopRemoveSource(_runLoop, _notificationPort, mode);
    CFSetRemoveValue(_modes, mode);
  }
  _lock->unlock();
}

void ADMDuplexDataChannelBase::invokeDelegate(Call kind, CFTypeRef argument) {
  if (!_delegate) return;
  _lock->lock();
  auto loop = TRVCFOwner<CFRunLoopRef>::Retained(_runLoop);
  // A copy, because _modes may change once the lock is released.
  TRVCFOwner<CFSetRef> modes(_modes ? CFSetCreateCopy(nullptr, _modes) : nullptr);
  _lock->unlock();
  // Without a run loop the delegate is called on the reporting thread, before this method returns.
  // The queued path below instead retains the channel and the argument until the delivery has run.
  if (!loop) {
    deliver(kind, argument);
    return;
  }
  // With a run loop but no mode left the delivery is lost.
  dmcore::PerformInModes(loop, modes, 0,
                         [channel = ObjectOwner<ADMDuplexDataChannelBase>::Retained(this), kind,
                          held = TRVCFOwner<CFTypeRef>::Retained(argument)] { channel->deliver(kind, held); });
}

void ADMDuplexDataChannelBase::deliver(Call kind, CFTypeRef argument) {
  ADMDataChannelDelegate* target = _delegate;
  // Checked again because the delegate may have been removed while the delivery was queued.
  if (!target) return;
  switch (kind) {
    case kDidRead:
      target->dataChannelDidReadDataBlock(this, static_cast<CFDataRef>(argument));
      break;
    case kDidWrite: {
      long long count = 0;
      if (argument) CFNumberGetValue(static_cast<CFNumberRef>(argument), kCFNumberLongLongType, &count);
      target->dataChannelDidWriteDataBlockOfLength(this, static_cast<uint32_t>(count));
      break;
    }
    case kDidFinishRead:
      target->dataChannelDidFinishReadData(this);
      break;
    case kDidFinishWrite:
      target->dataChannelDidFinishWriteData(this);
      break;
    case kDidFail:
      target->dataChannelDidFailWithError(this, static_cast<CFDictionaryRef>(argument));
      break;
  }
}

void ADMDuplexDataChannelBase::Refuse(int code, int state) {
  TRVCFOwner<CFDictionaryRef> error(NewChannelError(code, state));
  // Called directly, not through the run loop, so the delegate hears of a refusal before the
  // schedule method returns false.
  if (ADMDataChannelDelegate* target = _delegate) target->dataChannelDidFailWithError(this, error);
}

// Blocking transfers.

bool ADMDuplexDataChannelBase::writeData(CFDataRef data, double seconds, CFDictionaryRef* error) {
  if (!data || CFDataGetLength(data) == 0 || seconds < 0) {
    Give(error, NewChannelError(kDMDataChannelBadArgument, kDMDataChannelWrite));
    return false;
  }
  if (!isOpened()) {
    Give(error, NewChannelError(kDMDataChannelNotOpen, kDMDataChannelWrite));
    return false;
  }
  uint32_t length = static_cast<uint32_t>(CFDataGetLength(data));
  const int16_t status = _provider->writeData(CFDataGetBytePtr(data), &length, DMDataChannelMicroseconds(seconds));
  if (status == 0) return true;
  // length now holds the bytes written: a time-out after 400 of 1000 gives a ProcessedDataLength
  // of 400.
  Give(error, NewChannelError(translateError(status), kDMDataChannelWrite, &length));
  return false;
}

uint32_t ADMDuplexDataChannelBase::readDataToBuffer(void* buffer, uint32_t length, double seconds,
                                                    CFDictionaryRef* error) {
  if (!buffer || length == 0 || seconds < 0) {
    Give(error, NewChannelError(kDMDataChannelBadArgument, kDMDataChannelRead));
    return 0;
  }
  if (!isOpened()) {
    Give(error, NewChannelError(kDMDataChannelNotOpen, kDMDataChannelRead));
    return 0;
  }
  uint32_t n = length;
  const int16_t status = _provider->readData(buffer, &n, 0, DMDataChannelMicroseconds(seconds));
  // A time-out with some bytes counts as success: 100 of 4096 returns 100. After any other failure
  // the result is 0, and the count of bytes already in the buffer is found only in the error.
  if (status == 0 || (status == kDMProviderTimeout && n > 0)) return n;
  Give(error, NewChannelError(translateError(status), kDMDataChannelRead, &n));
  return 0;
}

bool ADMDuplexDataChannelBase::ReadInto(CFMutableDataRef data, uint32_t length, uint32_t flags, double seconds,
                                        CFDictionaryRef* error) {
  if (!data || length == 0 || seconds < 0) {
    Give(error, NewChannelError(kDMDataChannelBadArgument, kDMDataChannelRead));
    return false;
  }
  if (!isOpened()) {
    Give(error, NewChannelError(kDMDataChannelNotOpen, kDMDataChannelRead));
    return false;
  }
  void* buffer = std::malloc(length);
  if (!buffer) {
    Give(error, NewChannelError(kDMDataChannelIOError, kDMDataChannelRead));
    return false;
  }
  uint32_t n = length;
  const int16_t status = _provider->readData(buffer, &n, flags, DMDataChannelMicroseconds(seconds));
  // Appended before the status is looked at, so data may have grown even when false is returned.
  CFDataAppendBytes(data, static_cast<const UInt8*>(buffer), n);
  std::free(buffer);
  // With flags 1 the whole length is required: 30 of 100 bytes at the time-out is a failure, with
  // those 30 appended and counted in the error. With flags 0 the same outcome is a success.
  if (status == 0 || (flags == 0 && status == kDMProviderTimeout && n > 0)) return true;
  Give(error, NewChannelError(translateError(status), kDMDataChannelRead, &n));
  return false;
}

bool ADMDuplexDataChannelBase::readDataOfLength(CFMutableDataRef data, uint32_t length, double seconds,
                                                CFDictionaryRef* error) {
  return ReadInto(data, length, 1, seconds, error);
}

bool ADMDuplexDataChannelBase::readDataUpToLength(CFMutableDataRef data, uint32_t length, double seconds,
                                                  CFDictionaryRef* error) {
  return ReadInto(data, length, 0, seconds, error);
}

// Scheduled transfers.

bool ADMDuplexDataChannelBase::scheduleWriteData(CFDataRef data, double seconds) {
  if (!data || CFDataGetLength(data) == 0 || seconds < 0) {
    Refuse(kDMDataChannelBadArgument, kDMDataChannelWrite);
    return false;
  }
  if (!isOpened()) {
    Refuse(kDMDataChannelNotOpen, kDMDataChannelWrite);
    return false;
  }
  _lock->lock();
  // Kept before the start: a write that ends at once finds it to let go.
  TRVCFOwner<CFDataRef> previous = std::exchange(_writeData, TRVCFOwner<CFDataRef>::Retained(data));
  // The provider keeps just the pointer, so _writeData is what holds these bytes in memory during
  // the write.
  const int16_t status = _provider->writeAsyncData(CFDataGetBytePtr(data), static_cast<uint32_t>(CFDataGetLength(data)),
                                                   DMDataChannelMicroseconds(seconds));
  // A busy refusal means an earlier write is still sending from the previous data, which must
  // therefore stay retained.
  if (status != 0) {
    // The write did not start: the previous data goes back into the field, this one goes.
    _writeData = std::move(previous);
  }
  _lock->unlock();
  if (status == 0) return true;
  // After the unlock, so this method's hold on the lock does not extend over the delegate's code.
  Refuse(translateError(status), kDMDataChannelWrite);
  return false;
}

bool ADMDuplexDataChannelBase::scheduleReadDataOfLength(uint32_t length, double seconds) {
  // A length of 0 is refused here because the provider would take it as a request for a stream.
  if (length == 0 || seconds < 0) {
    Refuse(kDMDataChannelBadArgument, kDMDataChannelRead);
    return false;
  }
  if (!isOpened()) {
    Refuse(kDMDataChannelNotOpen, kDMDataChannelRead);
    return false;
  }
  const int16_t status = _provider->readAsyncDataOfLength(length, DMDataChannelMicroseconds(seconds));
  if (status == 0) return true;
  Refuse(translateError(status), kDMDataChannelRead);
  return false;
}

bool ADMDuplexDataChannelBase::scheduleReadDataWithTimeout(double seconds) {
  if (seconds < 0) {
    Refuse(kDMDataChannelBadArgument, kDMDataChannelRead);
    return false;
  }
  if (!isOpened()) {
    Refuse(kDMDataChannelNotOpen, kDMDataChannelRead);
    return false;
  }
  // Length 0 starts the stream: packets arrive as separate blocks until a status other than 0 ends
  // it, so the closing report is a failure such as a time-out.
  const int16_t status = _provider->readAsyncDataOfLength(0, DMDataChannelMicroseconds(seconds));
  if (status == 0) return true;
  Refuse(translateError(status), kDMDataChannelRead);
  return false;
}

// Provider callbacks.

void ADMDuplexDataChannelBase::readDataOfSize(const void* bytes, uint32_t count) {
  // Copied, because the provider reuses or frees its buffer as soon as this returns.
  invokeDelegate(kDidRead, TRVCFOwner<CFDataRef>(
                               CFDataCreate(nullptr, static_cast<const UInt8*>(bytes), static_cast<CFIndex>(count))));
}

void ADMDuplexDataChannelBase::writeDataOfSize(uint32_t count) {
  // deliver() reads the number back with this same type.
  const long long value = count;
  invokeDelegate(kDidWrite, TRVCFOwner<CFNumberRef>(CFNumberCreate(nullptr, kCFNumberLongLongType, &value)));
}

void ADMDuplexDataChannelBase::readDataFinished(int16_t status) {
  if (status == 0) {
    invokeDelegate(kDidFinishRead, nullptr);
    return;
  }
  // No processed length is given, since the bytes that arrived were already reported block by
  // block.
  invokeDelegate(kDidFail, TRVCFOwner<CFDictionaryRef>(NewChannelError(translateError(status), kDMDataChannelRead)));
}

void ADMDuplexDataChannelBase::writeDataFinished(int16_t status) {
  if (status == 0) {
    invokeDelegate(kDidFinishWrite, nullptr);
  } else {
    invokeDelegate(kDidFail, TRVCFOwner<CFDictionaryRef>(NewChannelError(translateError(status), kDMDataChannelWrite)));
  }
  _lock->lock();
  // Moved out under the lock, but released at the end of the method, after the unlock.
  TRVCFOwner<CFDataRef> finished = std::move(_writeData);
  _lock->unlock();
}
