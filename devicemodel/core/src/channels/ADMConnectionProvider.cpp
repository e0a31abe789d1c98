// The connection provider's tickets: blocking transfers on the caller's
// thread or waited for, asynchronous ones served by the worker thread, and
// the reports to the channel.
#include <Core/DMConnectionProvider.h>

#include <Core/DMDuplexDataChannel.h>
#include <Core/DMLog.h>

#include <objcruntime/AutoreleasePool.h>

#include <CoreFoundation/TRVCFOwner.h>
#include <ObjectOwner.h>

#include <cstdlib>
#include <cstring>

// Carries bytes between a duplex channel and a connection, with one ticket for writing and one for
// reading, so one transfer can run in either direction at once. A ticket with data set is in use,
// and a second transfer that way is refused as busy. Blocking transfers run on the caller's thread
// or wait for another thread to finish them; asynchronous ones return once the worker has started.
// notifyParentOnTicket then either wakes the waiting caller or reports to the channel, by the
// ticket's signal: null means report, and this all-ones value means nobody is left to wake.
IDMLock* const kDMTicketSignalled = reinterpret_cast<IDMLock*>(~static_cast<uintptr_t>(0));

namespace {

OBJC_REGISTER_CLASS(kADMConnectionProvider, {"ADMConnectionProvider",
                                             "ADMWorkerThread",
                                             []() -> objc::Object* { return new ADMConnectionProvider(); },
                                             {},
                                             {}});

void Lacks(const char* operation) {
  if (DMIsLoggingEnabled()) {
    TRVCFOwner<CFStringRef> name(CFStringCreateWithCString(nullptr, operation, kCFStringEncodingUTF8));
    DMFLog(CFSTR("errors"), CFSTR("DataChannel: the connection provider does not implement %@"), name.get());
  }
}

// Statuses after which a transfer on the caller's thread leaves the
// connection open.
bool KeepsOpen(int16_t status) {
  return status == 0 || status == kDMProviderTimeout || status == kDMProviderNotOpen || status == -53 || status == -200;
}

// Null data marks the ticket as free for the next transfer. Nothing is released here, so a read
// buffer owned by the ticket must be freed first.
void Clear(ADMConnectionProviderAsyncTicket& ticket) { std::memset(&ticket, 0, sizeof ticket); }

void Fill(ADMConnectionProviderAsyncTicket& ticket, void* data, uint32_t size, IDMLock* signal, uint32_t arg,
          int32_t timeout) {
  Clear(ticket);
  ticket.data = data;
  ticket.size = size;
  ticket.signal = signal;
  ticket.arg.flag = arg;
  ticket.timeout = timeout;
  gettimeofday(&ticket.start, nullptr);
}

}  // namespace

ADMConnectionProvider::~ADMConnectionProvider() {
  // Data with a null signal is the buffer readAsyncDataOfLength allocated; a blocking read's
  // buffer belongs to its caller.
  if (_readTicket.data && !_readTicket.signal) std::free(_readTicket.data);
}

bool ADMConnectionProvider::initWithParent(ADMDuplexDataChannelBase* parent, void* info, void* device) {
  if (!parent || !info || !device) return false;
  _parent = parent;
  // Provider and channel share this one lock, and the channel calls open() while holding it, so it
  // has to be recursive.
  _lock = ObjectOwner<ADMPOSIXMutex>::Retained(parent->lockObject());
  return true;
}

// With this answer left in place transfers are refused as not open, and open() goes on to
// performOpen each time.
bool ADMConnectionProvider::isOpen() {
  Lacks("isOpen");
  return false;
}
int16_t ADMConnectionProvider::performOpen() {
  Lacks("performOpen");
  return kDMProviderIOError;
}
int16_t ADMConnectionProvider::performClose() {
  Lacks("performClose");
  return kDMProviderIOError;
}
int16_t ADMConnectionProvider::performRead() {
  Lacks("performRead");
  return kDMProviderIOError;
}
int16_t ADMConnectionProvider::performWrite() {
  Lacks("performWrite");
  return kDMProviderIOError;
}

int16_t ADMConnectionProvider::open() {
  _lock->lock();
  int16_t status = 0;
  if (!isOpen()) {
    _maxReadPacketSize = _maxWritePacketSize = 0;
    Clear(_readTicket);
    Clear(_writeTicket);
    status = performOpen();
  }
  _lock->unlock();
  return status;
}

int16_t ADMConnectionProvider::close() {
  _lock->lock();
  if (!isOpen()) {
    _lock->unlock();
    return 0;
  }
  // The lock is let go around stop(), so a worker that needs it can still finish.
  if (running_) {
    _lock->unlock();
    stop();
    _lock->lock();
  }
  const int16_t status = performClose();
  _maxReadPacketSize = _maxWritePacketSize = 0;
  _lock->unlock();
  return status;
}

int16_t ADMConnectionProvider::writeData(const void* bytes, uint32_t* length, int32_t timeout) {
  return Blocking(_writeTicket, true, const_cast<void*>(bytes), length, 0, timeout);
}

int16_t ADMConnectionProvider::readData(void* buffer, uint32_t* length, uint32_t flags, int32_t timeout) {
  return Blocking(_readTicket, false, buffer, length, flags, timeout);
}

int16_t ADMConnectionProvider::Blocking(ADMConnectionProviderAsyncTicket& ticket, bool write, void* bytes,
                                        uint32_t* length, uint32_t flags, int32_t timeout) {
  // On entry *length is the size wanted, on return the bytes moved; a refusal for a closed or busy
  // connection sets it to 0.
  if (!length) return kDMProviderBadArgument;
  _lock->lock();
  if (!isOpen() || ticket.data) {
    const int16_t refused = ticket.data && isOpen() ? kDMProviderBusy : kDMProviderNotOpen;
    *length = 0;
    _lock->unlock();
    return refused;
  }
  Fill(ticket, bytes, *length, kDMTicketSignalled, write ? 0 : flags, timeout);
  int16_t status = 0;
  if (!running_ && !hasPrivateAsyncThread()) {
    // Inline, on the caller's thread.
    _lock->unlock();
    // Runs unlocked; the ticket's data, still set, keeps a second transfer in this direction out
    // meanwhile.
    status = write ? performWrite() : performRead();
    _lock->lock();
    *length = ticket.offset;
    Clear(ticket);
    // Takes the held lock a second time. The waiting path below does not close the connection on
    // failure.
    if (!KeepsOpen(status)) close();
    _lock->unlock();
    return status;
  }
  // Served by another thread: wait for the completion.
  ObjectOwner<ADMPOSIXMutex> completion(ADMPOSIXMutex::newMutex());
  completion->lock();
  ticket.signal = completion;
  _lock->unlock();
  // This second lock blocks until notifyParentOnTicket unlocks the mutex, which works only because
  // newMutex's lock is not recursive.
  completion->lock();
  _lock->lock();
  completion->unlock();
  completion.reset();
  *length = ticket.offset;
  status = static_cast<int16_t>(ticket.arg.status);
  Clear(ticket);
  _lock->unlock();
  return status;
}

bool ADMConnectionProvider::StartWorker() {
  if (running_ || hasPrivateAsyncThread()) return true;
  ObjectOwner<ADMPOSIXMutex> started(ADMPOSIXMutex::newMutex());
  started->lock();
  _context.init = started;
  const bool ok = start() == 0;
  // If start() fails no thread will release the mutex, so the wait is skipped; both paths end
  // holding it once.
  if (ok) started->lock();  // until the worker body releases it
  _context.init = nullptr;
  started->unlock();
  return ok;
}

int16_t ADMConnectionProvider::writeAsyncData(const void* bytes, uint32_t length, int32_t timeout) {
  _lock->lock();
  if (!isOpen() || _writeTicket.data) {
    const int16_t refused = isOpen() ? kDMProviderBusy : kDMProviderNotOpen;
    _lock->unlock();
    return refused;
  }
  // The bytes are not copied, so they must stay valid until writeDataFinished.
  Fill(_writeTicket, const_cast<void*>(bytes), length, nullptr, 0, timeout);
  if (!StartWorker()) {
    close();
    Clear(_writeTicket);
    _lock->unlock();
    return kDMProviderIOError;
  }
  _lock->unlock();
  return 0;
}

int16_t ADMConnectionProvider::readAsyncDataOfLength(uint32_t length, int32_t timeout) {
  _lock->lock();
  if (!isOpen() || _readTicket.data) {
    const int16_t refused = isOpen() ? kDMProviderBusy : kDMProviderNotOpen;
    _lock->unlock();
    return refused;
  }
  // A length of 0 asks for a stream of packets in a buffer of one packet's size; if that size is
  // still 0 the read fails with kDMProviderIOError.
  const uint32_t size = length > 0 ? length : _maxReadPacketSize;
  void* buffer = size > 0 ? std::malloc(size) : nullptr;
  if (!buffer) {
    _lock->unlock();
    return kDMProviderIOError;
  }
  Fill(_readTicket, buffer, size, nullptr, length > 0 ? 1 : 0, timeout);
  if (!StartWorker()) {
    close();
    std::free(buffer);
    Clear(_readTicket);
    _lock->unlock();
    return kDMProviderIOError;
  }
  _lock->unlock();
  return 0;
}

void ADMConnectionProvider::notifyParentOnTicket(ADMConnectionProviderAsyncTicket* ticket, int16_t status) {
  if (!ticket || !ticket->data) return;
  if (ticket->signal) {
    // A blocking transfer: wake its caller once.
    if (ticket->signal != kDMTicketSignalled) {
      ticket->arg.status = status;
      IDMLock* completion = ticket->signal;
      // Replaced before the unlock, since the woken caller clears the ticket.
      ticket->signal = kDMTicketSignalled;
      completion->unlock();
    }
    return;
  }
  objc::AutoreleasePool pool;
  if (ticket == &_writeTicket) {
    // Only new progress is reported: for 1000 bytes, offsets of 400 and then 1000 report 400 and
    // 600, and the second also ends the write.
    if (ticket->offset > ticket->reported) {
      _parent->writeDataOfSize(ticket->offset - ticket->reported);
      ticket->reported = ticket->offset;
    }
    if (status == 0 && ticket->offset != ticket->size) return;
    Clear(*ticket);
    _parent->writeDataFinished(status);
    return;
  }
  const bool exact = ticket->arg.flag == 1;
  if (ticket->offset > ticket->reported) {
    _parent->readDataOfSize(static_cast<const char*>(ticket->data) + ticket->reported,
                            ticket->offset - ticket->reported);
    if (exact) {
      ticket->reported = ticket->offset;
    } else {
      ticket->offset = 0;  // the next packet from the buffer's start
    }
  }
  // An exact read ends when its buffer is full or on a failure. A stream has its offset back at 0
  // here, which differs from size, so only a status other than 0 ends it.
  if (status == 0 && ticket->offset != ticket->size) return;
  std::free(ticket->data);
  Clear(*ticket);
  _parent->readDataFinished(status);
}
