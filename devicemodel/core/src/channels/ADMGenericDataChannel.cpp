// The generic data channel: blocking and scheduled transfers through the
// duplex data channel of its service, in blocks of that channel's packet
// sizes, reported to a delegate.
#include <Core/DMDataChannel.h>

#include <Core/DMDataChannelFactory.h>
#include <Core/DMDuplexDataChannel.h>
#include <Core/DMLog.h>
#include <Core/DMServiceInfo.h>
#include <Core/DMServiceResolver.h>

#include <objcruntime/AutoreleasePool.h>

#include <CoreFoundation/TRVCFOwner.h>
#include <ObjectOwner.h>

#include "support/DMSetValues.h"
#include "threads/DMRunLoopPerform.h"

#include <algorithm>
#include <cmath>
#include <thread>
#include <utility>
#include <vector>

namespace {

// The lambda makes a bare channel: it has no service info, run loop source or mode set until
// initWithServiceInfo has run.
OBJC_REGISTER_CLASS(
    kADMGenericDataChannel,
    {"ADMGenericDataChannel", nullptr, []() -> objc::Object* { return new ADMGenericDataChannel(); }, {}, {}});

// The size of one blocking read. A reply shorter than this ends the loop in readData; a full one
// asks for another round.
constexpr CFIndex kReadBlock = 65536;

// The caller owns the result. The dictionary retains the number, so the local owner can let go of
// it on return.
CFDictionaryRef NewCodeError(int code) {
  TRVCFOwner<CFNumberRef> number(CFNumberCreate(nullptr, kCFNumberIntType, &code));
  const void* keys[] = {kDMErrorCode};
  const void* values[] = {number.get()};
  return CFDictionaryCreate(nullptr, keys, values, 1, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks);
}

// Gives `missing` for a null dictionary, an absent key or a value that is not a number, so callers
// need no check of their own before asking.
long long Number(CFDictionaryRef error, CFStringRef key, long long missing) {
  CFTypeRef value = error ? CFDictionaryGetValue(error, key) : nullptr;
  long long n = missing;
  if (value && CFGetTypeID(value) == CFNumberGetTypeID())
    CFNumberGetValue(static_cast<CFNumberRef>(value), kCFNumberLongLongType, &n);
  return n;
}

// The status of a duplex channel's error.
long StatusOf(CFDictionaryRef error) {
  // A null error or one without a code reads as -1 and falls to the default. For example code 1
  // gives -14, the status readData also uses for a full block that came after the deadline.
  switch (Number(error, kDMErrorCode, -1)) {
    case 1:
      return -14;
    case 2:
      return -12;
    case 3:
      return -25;
    case 4:
      return -52;
    case 5:
      return -53;
    case 6:
      return -21;
    default:
      return -1;
  }
}

// 70000 gives 65535, where a plain cast would give 4464.
uint16_t Clamped(uint32_t size) { return static_cast<uint16_t>(std::min<uint32_t>(size, 65535)); }

}  // namespace

ADMGenericDataChannel::ADMGenericDataChannel() = default;

// Workers and queued deliveries each hold a reference, so none of them is still using the channel
// here. The source has to leave its run loop modes while they are still recorded, and is
// invalidated last.
ADMGenericDataChannel::~ADMGenericDataChannel() {
  close();
  _connection.reset();
  setRunLoop(nullptr, nullptr);
  if (_notificationPort) CFRunLoopSourceInvalidate(_notificationPort);
}

// Works once: a second call finds _serviceInfo set and returns false, leaving the channel as it
// was.
bool ADMGenericDataChannel::initWithServiceInfo(ADMServiceInfo* info, CFStringRef name) {
  if (!info || _serviceInfo) return false;
  _serviceInfo = ObjectOwner<ADMServiceInfo>::Retained(info);
  // The context stays empty, so the source has no callback. Its presence in a mode is what counts:
  // a run loop returns at once from a mode with no source or timer.
  CFRunLoopSourceContext context = {};
  _notificationPort.reset(CFRunLoopSourceCreate(nullptr, 0, &context));
  _modes.reset(CFSetCreateMutable(nullptr, 0, &kCFTypeSetCallBacks));
  setName(name);
  _continueAsynchronOperation = true;
  return true;
}

// Lent, not retained for the caller. A channel whose name was set to null answers with the print
// channel's name.
CFStringRef ADMGenericDataChannel::name() { return _name ? _name.get() : kDMPrintChannelName; }

void ADMGenericDataChannel::setName(CFStringRef name) { _name = TRVCFOwner<CFStringRef>::Retained(name); }

CFDictionaryRef ADMGenericDataChannel::lastError() {
  std::lock_guard<std::mutex> guard(_fieldGuard);
  return _lastError;
}

void ADMGenericDataChannel::setLastError(CFDictionaryRef error) {
  auto held = TRVCFOwner<CFDictionaryRef>::Retained(error);
  {
    std::lock_guard<std::mutex> guard(_fieldGuard);
    std::swap(_lastError, held);
  }
  // `held` lets the previous error go outside the guard.
}

// Every format passed here must take two objects, the channel name first and then the service's
// URI.
void ADMGenericDataChannel::Log(CFStringRef level, CFStringRef format) {
  if (DMIsLoggingEnabled()) DMFLog(level, format, name(), _serviceInfo ? _serviceInfo->uri() : nullptr);
}

// Records the error before calling the delegate, so lastError() already answers with it inside the
// callback. The call is made directly on the current thread; the block workers go through
// fireTimer instead.
void ADMGenericDataChannel::ReportError(int code) {
  TRVCFOwner<CFDictionaryRef> error(NewCodeError(code));
  setLastError(error);
  if (ADMDataChannelClientDelegate* target = _delegate) target->dataChannelDidReceiveError(this, error);
}

// Run loops and delivery.

CFRunLoopRef ADMGenericDataChannel::runLoop() {
  std::lock_guard<std::mutex> guard(_fieldGuard);
  return _runLoop;
}

// Takes _fieldGuard, which is not recursive, so callers must have released it. The source is taken
// out of the old modes first, because the recorded set is the only note of where it was added.
void ADMGenericDataChannel::setRunLoop(CFRunLoopRef runLoop, CFSetRef modes) {
  std::lock_guard<std::mutex> guard(_fieldGuard);
  if (_runLoop) {
    for (const void* mode : dmcore::SetValues(_modes)) {
      CFRunLoopRemoveSource(_runLoop, _notificationPort, static_cast<CFStringRef>(mode));
    }
  }
  if (!modes) return;  // the run loop and modes stay recorded
  _runLoop = TRVCFOwner<CFRunLoopRef>::Retained(runLoop);
  _modes.reset(CFSetCreateMutableCopy(nullptr, 0, modes));
  if (_runLoop) {
    for (const void* mode : dmcore::SetValues(_modes)) {
      CFRunLoopAddSource(_runLoop, _notificationPort, static_cast<CFStringRef>(mode));
    }
  }
}

// Adds a mode when the loop is the recorded one and otherwise starts a new set. Loop A with mode
// x, then A with y, leaves A with both; B with x after that leaves only B with x. If another
// thread holds _lock the request is dropped without a report.
void ADMGenericDataChannel::scheduleInRunLoop(CFRunLoopRef runLoop, CFStringRef mode) {
  if (!mode) return;
  std::unique_lock<std::recursive_mutex> guard(_lock, std::try_to_lock);
  if (!guard.owns_lock()) return;
  TRVCFOwner<CFMutableSetRef> modes;
  // Read before the guard below is taken, since runLoop() locks the same non-recursive mutex.
  CFRunLoopRef recorded = runLoop ? this->runLoop() : nullptr;
  if (runLoop && runLoop == recorded) {
    std::lock_guard<std::mutex> fields(_fieldGuard);
    modes = TRVCFOwner<CFMutableSetRef>(CFSetCreateMutableCopy(nullptr, 0, _modes));
  } else {
    // With a null run loop this set stays empty but is not null, so setRunLoop goes past its early
    // return and clears the recorded loop too.
    modes = TRVCFOwner<CFMutableSetRef>(CFSetCreateMutable(nullptr, 0, &kCFTypeSetCallBacks));
  }
  if (runLoop) CFSetAddValue(modes, mode);
  setRunLoop(runLoop, modes);
}

void ADMGenericDataChannel::removeFromRunLoop(CFRunLoopRef runLoop, CFStringRef mode) {
  std::unique_lock<std::recursive_mutex> guard(_lock, std::try_to_lock);
  if (!guard.owns_lock() || !mode || !runLoop || runLoop != this->runLoop()) return;
  TRVCFOwner<CFMutableSetRef> modes;
  {
    std::lock_guard<std::mutex> fields(_fieldGuard);
    modes = TRVCFOwner<CFMutableSetRef>(CFSetCreateMutableCopy(nullptr, 0, _modes));
  }
  // Only the copy loses the mode. _modes still lists it, so setRunLoop takes the source out of it
  // before adding it back to the rest.
  CFSetRemoveValue(modes, mode);
  setRunLoop(runLoop, modes);
}

// Hands a delegate call from a worker to the client's run loop. The loop and modes are copied
// under the guard and used after it, and the closure retains both channel and object until the
// call has run.
void ADMGenericDataChannel::fireTimer(Call kind, CFTypeRef object) {
  TRVCFOwner<CFRunLoopRef> loop;
  TRVCFOwner<CFSetRef> modes;
  {
    std::lock_guard<std::mutex> guard(_fieldGuard);
    loop = TRVCFOwner<CFRunLoopRef>::Retained(_runLoop);
    if (_modes) modes.reset(CFSetCreateCopy(nullptr, _modes));
  }
  dmcore::PerformInModes(loop, modes, 0.0001,
                         [channel = ObjectOwner<ADMGenericDataChannel>::Retained(this), kind,
                          held = TRVCFOwner<CFTypeRef>::Retained(object)] { channel->deliver(kind, held); });
}

// The casts are unchecked, so the kind must match the object: an error dictionary for
// kDidReceiveError, data for the others. The delegate is read at delivery, so a call queued before
// it was cleared is dropped.
void ADMGenericDataChannel::deliver(Call kind, CFTypeRef object) {
  ADMDataChannelClientDelegate* target = _delegate;
  if (!target) return;
  switch (kind) {
    case kDidRead:
      target->dataChannelDidReadDataBlock(this, static_cast<CFDataRef>(object));
      break;
    case kDidWrite:
      target->dataChannelDidWriteDataBlock(this, static_cast<CFDataRef>(object));
      break;
    case kDidFinishRead:
      target->dataChannelDidFinishReadData(this, static_cast<CFDataRef>(object));
      break;
    case kDidFinishWrite:
      target->dataChannelDidFinishWriteData(this, static_cast<CFDataRef>(object));
      break;
    case kDidReceiveError:
      target->dataChannelDidReceiveError(this, static_cast<CFDictionaryRef>(object));
      break;
  }
}

// Connecting, opening and closing.

bool ADMGenericDataChannel::connectToDevice() {
  // Makes the duplex channel once and keeps it until the destructor; later calls find it and
  // return true. It does not open it, and unlike open() it waits for _lock.
  setLastError(nullptr);
  std::lock_guard<std::recursive_mutex> guard(_lock);
  if (_connection) return true;
  ObjectOwner<ADMDataChannelFactory> factory(ADMDataChannelFactory::newDataChannelFactory());
  _connection.reset(factory->newDuplexDataChannelWithServiceInfo(_serviceInfo, name()));
  if (_connection) return true;
  Log(CFSTR("errors"), CFSTR("DataChannel: can't create connectionfor <%@> on <%@>"));
  ReportError(2);
  return false;
}

bool ADMGenericDataChannel::open() {
  setLastError(nullptr);
  if (!connectToDevice()) return false;
  // Stays 1 when another thread holds _lock at the try below, and becomes 3 when the connection
  // itself refuses to open.
  int code = 1;
  {
    std::unique_lock<std::recursive_mutex> guard(_lock, std::try_to_lock);
    if (guard.owns_lock()) {
      // A channel that is already open keeps the packet sizes read when it was opened.
      if (_connection->isOpened()) return true;
      if (_connection->open()) {
        // Block sizes over 16 bits are clamped, never cut: 65536 would be 0.
        _maxReadPacketSize = Clamped(_connection->maxReadPacketSize());
        _maxWritePacketSize = Clamped(_connection->maxWritePacketSize());
        return true;
      }
      code = 3;
    }
  }
  // The inner scope has ended, so this call does not itself hold _lock while the delegate runs.
  ReportError(code);
  Log(CFSTR("errors"), CFSTR("DataChannel: can't open connection for <%@> on <%@>"));
  return false;
}

// Does not wait for another thread's lock: it reports 1 and leaves the connection open. The
// connection object is kept after closing, so open() can use it again.
void ADMGenericDataChannel::close() {
  setLastError(nullptr);
  std::unique_lock<std::recursive_mutex> guard(_lock, std::try_to_lock);
  if (!guard.owns_lock()) {
    ReportError(1);
    Log(CFSTR("warnings"), CFSTR("DataChannel: can't close connection for <%@> on <%@>"));
    return;
  }
  if (_connection && _connection->isOpened()) _connection->close();
}

bool ADMGenericDataChannel::isOpened() {
  std::lock_guard<std::recursive_mutex> guard(_lock);
  return _connection && _connection->isOpened();
}

// Says whether a new transfer may begin. A lock held elsewhere gives a silent false, while a
// running transfer is logged and reported as 1.
bool ADMGenericDataChannel::checkState() {
  std::unique_lock<std::recursive_mutex> guard(_lock, std::try_to_lock);
  if (!guard.owns_lock()) return false;
  if (_state != kDMDataChannelIdle) {
    // Released first, so the delegate is not called with this lock held.
    guard.unlock();
    Log(CFSTR("errors"), CFSTR("DataChannel: can't get <%@> state for <%@>"));
    ReportError(1);
    return false;
  }
  return true;
}

// The block loops poll the flag each round. Raising it here keeps a stop meant for an earlier
// transfer from ending this one.
void ADMGenericDataChannel::startOperationOfType(int type) {
  _state = type == 1 ? kDMDataChannelWriting : kDMDataChannelReading;
  _continueAsynchronOperation = true;
}

// Each path that has called startOperationOfType must end here, or checkState refuses every later
// transfer.
void ADMGenericDataChannel::finishOperation() {
  _continueAsynchronOperation = true;
  _state = kDMDataChannelIdle;
}

// Blocking transfers.

long ADMGenericDataChannel::writeData(CFDataRef data) {
  setLastError(nullptr);
  if (!data || !open() || !checkState()) return -1;
  startOperationOfType(1);
  TRVCFOwner<CFDictionaryRef> error;
  // An infinite wait: a blocking write has no deadline of its own.
  const bool ok = _connection->writeData(data, HUGE_VAL, error.out());
  ADMDataChannelClientDelegate* target = _delegate;
  if (ok) {
    // The state is still writing during this callback, so a transfer begun from inside it is
    // refused by checkState.
    if (target) target->dataChannelDidFinishWriteData(this, data);
    finishOperation();
    return static_cast<long>(CFDataGetLength(data));
  }
  // A write that failed part way still announces its finish, with the whole data, before the error
  // is reported.
  if (target && Number(error, kDMDataChannelProcessedDataLength, 0) > 0)
    target->dataChannelDidFinishWriteData(this, data);
  const long status = StatusOf(error);
  finishOperation();
  // The delegate gets the general code 5 while the caller gets the mapped status: a connection
  // error of code 1 returns -14 here.
  ReportError(5);
  return status;
}

// Appends to `data` in blocks until one comes back short, fails or passes the deadline. With
// 150000 bytes waiting, the reads bring 65536, 65536 and 18928, and the result is 150000.
long ADMGenericDataChannel::readData(CFMutableDataRef data, double seconds) {
  if (!data) return -1;
  setLastError(nullptr);
  if (!open()) return -1;
  // A refused state check is a failure (busy), not an empty read.
  if (!checkState()) return -52;
  startOperationOfType(0);
  const CFAbsoluteTime deadline = CFAbsoluteTimeGetCurrent() + seconds;
  const CFIndex initial = CFDataGetLength(data);
  TRVCFOwner<CFDictionaryRef> error;
  bool ok = true, fullBlockLate = false;
  for (double left = seconds;;) {
    const CFIndex before = CFDataGetLength(data);
    ok = _connection->readDataUpToLength(data, kReadBlock, std::max(left, 0.0), error.out());
    const CFIndex n = CFDataGetLength(data) - before;
    if (n <= kReadBlock - 1) break;
    left = deadline - CFAbsoluteTimeGetCurrent();
    if (!ok || left <= 0) {
      // Only a full block can be late. A short one has already left the loop and counts as a
      // normal end.
      fullBlockLate = ok && left < 0;
      break;
    }
  }
  if (ADMDataChannelClientDelegate* target = _delegate) target->dataChannelDidFinishReadData(this, data);
  const long status = !ok ? StatusOf(error) : (fullBlockLate ? -14 : 0);
  error = TRVCFOwner<CFDictionaryRef>();
  if (status != 0) {
    // The stored code is the status itself, such as -14, not a general code like the 4 of
    // readDataBytesToRead.
    TRVCFOwner<CFDictionaryRef> stored(NewCodeError(static_cast<int>(status)));
    setLastError(stored);
    if (ADMDataChannelClientDelegate* target = _delegate) target->dataChannelDidReceiveError(this, stored);
    if (DMIsLoggingEnabled()) {
      DMFLog(CFSTR("debug"), CFSTR("Generic Data Channel: could not read data from device '%@'"), _serviceInfo->uri());
    }
  }
  finishOperation();
  // The count of all the reads.
  const long total = static_cast<long>(CFDataGetLength(data) - initial);
  // Bytes win over the status: after a partial read the caller sees the count, and the failure
  // shows only in lastError() and the delegate's call.
  return total > 0 ? total : status;
}

// Makes one read and never opens the connection. Without one it reports 4 and returns -1, and a
// refused state check also returns -1. A failed read that brought some bytes reports 4 but returns
// their count.
long ADMGenericDataChannel::readDataBytesToRead(CFMutableDataRef data, long count, double seconds) {
  if (!data || count < 1) return -1;
  setLastError(nullptr);
  TRVCFOwner<CFDictionaryRef> error;
  if (checkState()) {
    startOperationOfType(0);
    const CFIndex before = CFDataGetLength(data);
    bool ok = false;
    if (_connection) {
      // The connection takes a 32-bit length, so a larger count is capped, not wrapped.
      ok = _connection->readDataOfLength(data, static_cast<uint32_t>(std::min<long>(count, UINT32_MAX)), seconds,
                                         error.out());
    }
    const long n = static_cast<long>(CFDataGetLength(data) - before);
    if (n > 0) {
      if (ADMDataChannelClientDelegate* target = _delegate) target->dataChannelDidFinishReadData(this, data);
    }
    if (!ok) ReportError(4);
    finishOperation();
    if (n > 0) return n;
  }
  return StatusOf(error);
}

// Scheduled transfers.

void ADMGenericDataChannel::scheduleWriteData(CFDataRef data, double seconds) {
  if (!data || !checkState() || !open()) return;
  // Set on the caller's thread before the worker exists, so a second request made right after this
  // one is already refused.
  startOperationOfType(1);
  // The thread is detached and nobody joins it; `self` and the retained data keep everything it
  // uses alive until it ends.
  std::thread([this, self = ObjectOwner<ADMGenericDataChannel>::Retained(this),
               data = TRVCFOwner<CFDataRef>(static_cast<CFDataRef>(CFRetain(data))), seconds] {
    WriteBlocks(data, seconds);
  }).detach();
}

void ADMGenericDataChannel::scheduleReadData(CFMutableDataRef data, double seconds) { ScheduleRead(data, -1, seconds); }

void ADMGenericDataChannel::scheduleReadDataBytesToRead(CFMutableDataRef data, long count, double seconds) {
  ScheduleRead(data, count, seconds);
}

// A count of -1 reads until the time runs out, a read fails or the flag drops. The worker appends
// to the caller's own `data` without a lock, so the caller must leave it alone until the transfer
// has ended.
void ADMGenericDataChannel::ScheduleRead(CFMutableDataRef data, long count, double seconds) {
  if (!data || !checkState()) return;
  if (!open()) {
    if (count >= 0) Log(CFSTR("errors"), CFSTR("DataChannel: can't open connectionfor <%@> on <%@>"));
    return;
  }
  startOperationOfType(0);
  std::thread([this, self = ObjectOwner<ADMGenericDataChannel>::Retained(this),
               data = TRVCFOwner<CFMutableDataRef>(static_cast<CFMutableDataRef>(const_cast<void*>(CFRetain(data)))),
               count, seconds] {
    ReadBlocks(data, count, seconds);
  }).detach();
}

// Sends one packet-sized block per round and queues a notice for each. With 150000 bytes and a
// packet size of 65535 the blocks are 65535, 65535 and 18930.
void ADMGenericDataChannel::WriteBlocks(CFDataRef data, double seconds) {
  objc::AutoreleasePool pool;
  const CFIndex length = CFDataGetLength(data);
  CFIndex remaining = length, position = 0;
  const CFAbsoluteTime deadline = CFAbsoluteTimeGetCurrent() + seconds;
  double left = seconds;
  bool ok = true, stopped = false, late = false;
  while (_continueAsynchronOperation) {
    // The floor of 1 matters when the packet size is 0: blocks of no bytes would never bring
    // `remaining` down.
    const CFIndex chunk = std::min<CFIndex>(remaining, std::max<CFIndex>(_maxWritePacketSize, 1));
    TRVCFOwner<CFDataRef> block(CFDataCreate(nullptr, CFDataGetBytePtr(data) + position, chunk));
    TRVCFOwner<CFDictionaryRef> error;
    ok = _connection->writeData(block, std::max(left, 0.0), error.out());
    if (!ok) break;
    fireTimer(kDidWrite, block);
    remaining -= chunk;
    position += chunk;
    left = deadline - CFAbsoluteTimeGetCurrent();
    // Tested before the deadline, so a last block that goes out late still counts as a finished
    // write.
    if (remaining <= 0) break;
    if (!_continueAsynchronOperation) {
      stopped = true;
      break;
    }
    if (left <= 0) {
      late = true;
      break;
    }
  }
  if (late) {
    // Cut by its deadline before all was written: a failure, not a finish.
    ok = false;
  } else if (remaining != length || stopped) {
    fireTimer(kDidFinishWrite, data);
  }
  if (!ok) {
    Log(CFSTR("errors"), CFSTR("DataChannel: can't perform asyncronous data writing to <%@> on <%@>"));
    TRVCFOwner<CFDictionaryRef> error(NewCodeError(5));
    setLastError(error);
    fireTimer(kDidReceiveError, error);
  }
  finishOperation();
}

// Collects blocks into `data` and queues a notice for each. A counted read of 100000 with a packet
// size of 65535 asks for 65535 and then, if that came in full, 34465.
void ADMGenericDataChannel::ReadBlocks(CFMutableDataRef data, long count, double seconds) {
  objc::AutoreleasePool pool;
  const CFIndex initial = CFDataGetLength(data);
  const bool counted = count >= 0;
  long remaining = count;
  const CFAbsoluteTime deadline = CFAbsoluteTimeGetCurrent() + seconds;
  double left = seconds;
  bool ok = true;
  TRVCFOwner<CFDictionaryRef> error;
  const uint32_t packet = std::max<uint32_t>(_maxReadPacketSize, 1);
  while (_continueAsynchronOperation) {
    // A fresh buffer each round, because the queued notice still holds the previous one.
    TRVCFOwner<CFMutableDataRef> block(CFDataCreateMutable(nullptr, 0));
    if (counted) {
      ok = _connection->readDataOfLength(block, static_cast<uint32_t>(std::min<long>(remaining, packet)),
                                         std::max(left, 0.0), error.out());
    } else {
      ok = _connection->readDataUpToLength(block, packet, std::max(left, 0.0), error.out());
    }
    if (CFDataGetLength(block) > 0) {
      if (counted) remaining -= static_cast<long>(CFDataGetLength(block));
      CFDataAppendBytes(data, CFDataGetBytePtr(block), CFDataGetLength(block));
      fireTimer(kDidRead, block);
    }
    left = deadline - CFAbsoluteTimeGetCurrent();
    if (!ok || !_continueAsynchronOperation || (counted && remaining <= 0) || left <= 0) break;
  }
  bool failed = !ok;
  if (CFDataGetLength(data) != initial) {
    fireTimer(kDidFinishRead, data);
    const long long code = Number(error, kDMErrorCode, -1);
    // An open-ended read has no other natural end than its timeout, so once it has brought bytes,
    // a timeout (code 1) finishes it without an error. A counted read that fails this way stays a
    // failure.
    if (!ok && !counted && (code == 1 || (!error && left < 0))) failed = false;
  }
  error = TRVCFOwner<CFDictionaryRef>();
  if (failed) {
    Log(CFSTR("errors"), CFSTR("DataChannel: can't perform asyncronous data reading from <%@> on <%@>"));
    TRVCFOwner<CFDictionaryRef> stored(NewCodeError(4));
    setLastError(stored);
    fireTimer(kDidReceiveError, stored);
  }
  finishOperation();
}
