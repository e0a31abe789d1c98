/*
 * Runs the one transport of the process between its pipe and the callbacks of whoever opened it.
 * At most one read and one write are under way: further writes queue, and the completion
 * functions, called by the pipe, report the result and start the next write. While suspended, new
 * writes queue and a single read is put off until the power-on status. The engine lock guards this
 * state. The read and write callbacks run with it held, so they must not call functions here that
 * take it, while the gone callback runs after it is released.
 */
#include "Transport.h"

#include "EngineLock.h"
#include "USBPipe.h"

#include <unistd.h>

#include <cstring>
#include <new>

namespace dot4 {
namespace {

Dot4Transport* gTransport = nullptr;  // the process's one transport
Dot4PipeOpener gOpener = Dot4OpenUSBPipe;

constexpr std::size_t kWriteBufferSize = 64 * 1024;

int Code(Dot4Pipe::Status status) {
  switch (status) {
    case Dot4Pipe::Status::ok:
      return kTransportOK;
    case Dot4Pipe::Status::notAttached:
      return kTransportNotAttached;
    default:
      return kTransportFailed;
  }
}

// Clears a stall and tries once more; a second stall goes back to the caller, who treats it as a
// failure.
Dot4Pipe::Status StartRead(Dot4Transport* t, std::uint8_t* buffer, std::size_t length) {
  Dot4Pipe::Status status = t->pipe->StartRead(buffer, length);
  if (status == Dot4Pipe::Status::stall) {
    t->pipe->ClearStall(true);
    status = t->pipe->StartRead(buffer, length);
  }
  return status;
}

// Starts the write of `bytes`; the in-flight mark stays only on success.
int StartWrite(Dot4Transport* t, const std::uint8_t* bytes, std::size_t length, void* reference) {
  if (!t->pipe->HasOutPipe()) return kTransportNoOutPipe;
  if (length > t->writeBuffer.size()) return kTransportFailed;
  t->writeInFlight = true;
  // A write makes an answer likely, so the wait after empty reads goes back to its shortest, 1000
  // microseconds.
  t->readDelay = 1000;
  // The pipe writes from the transport's own buffer, so the caller's bytes need not outlive this
  // call.
  std::memcpy(t->writeBuffer.data(), bytes, length);
  t->writeReference = reference;
  Dot4Pipe::Status status = t->pipe->StartWrite(t->writeBuffer.data(), length);
  if (status == Dot4Pipe::Status::stall) {
    t->pipe->ClearStall(false);
    status = t->pipe->StartWrite(t->writeBuffer.data(), length);
  }
  if (status != Dot4Pipe::Status::ok) {
    t->writeInFlight = false;
    t->writeReference = nullptr;
  }
  return Code(status == Dot4Pipe::Status::stall ? Dot4Pipe::Status::failed : status);
}

// Starts the oldest queued write while none is in flight; a write that
// cannot start is reported failed to its sender, and the next one tried.
void StartNextWrite(Dot4Transport* t) {
  while (!t->writeInFlight && !t->suspended && !t->pendingWrites.empty()) {
    // The entry leaves the queue before it is tried, so a callback that queues another write
    // cannot disturb it.
    Dot4Transport::PendingWrite next = std::move(t->pendingWrites.front());
    t->pendingWrites.pop_front();
    if (StartWrite(t, next.bytes.data(), next.bytes.size(), next.reference) != kTransportOK && t->onWriteDone) {
      t->onWriteDone(next.reference, 15);
    }
  }
}

}  // namespace

void Dot4SetPipeOpener(Dot4PipeOpener opener) { gOpener = opener ? opener : Dot4OpenUSBPipe; }

int Dot4TransportOpen(const Dot4DeviceMatch* match, Dot4Transport** out, void* reference, Dot4ReadCallback onRead,
                      Dot4WriteCallback onWriteDone, Dot4GoneCallback onGone) {
  if (!match || !out) return kTransportFailed;
  if (gTransport) return kTransportExists;
  if (!gOpener) return kTransportNotFound;
  auto* t = new (std::nothrow) Dot4Transport;
  if (!t) return kTransportFailed;
  t->match = *match;
  t->onRead = onRead;
  t->onWriteDone = onWriteDone;
  t->onGone = onGone;
  t->goneReference = reference;
  t->writeBuffer.resize(kWriteBufferSize);
  // The transport is filled in and registered before the opener runs, since the pipe gets its
  // pointer. It stays registered, and `*out` set, even if opening fails: the caller must still
  // close it, or the next open answers kTransportExists.
  gTransport = t;
  *out = t;
  int code = kTransportOK;
  t->pipe = gOpener(*match, t, &code);
  if (!t->pipe && code == kTransportOK) code = kTransportNotFound;
  return code;
}

int Dot4TransportClose(Dot4Transport* transport) {
  if (!transport) return kTransportFailed;
  // With the pipe gone first, a write attempted from the callbacks below gets kTransportNotOpen
  // instead of growing the queue being walked.
  transport->pipe.reset();
  for (auto& write : transport->pendingWrites) {
    if (transport->onWriteDone) transport->onWriteDone(write.reference, 21);
  }
  transport->pendingWrites.clear();
  if (gTransport == transport) gTransport = nullptr;
  delete transport;
  return kTransportOK;
}

int Dot4TransportRead(Dot4Transport* t, std::uint8_t* buffer, std::size_t length, void* reference) {
  if (!t) return kTransportNoRecord;
  if (!t->pipe) return kTransportNotOpen;
  // Only the pointer is kept, so the buffer must last until power returns. The length is not
  // checked yet: a zero length is accepted here and reported through the read callback on
  // resuming.
  if (t->suspended) {
    if (t->hasDeferred) return kTransportFailed;
    t->deferred = {buffer, length, reference};
    t->hasDeferred = true;
    return kTransportOK;
  }
  if (length == 0) return kTransportZeroLength;
  // One read at a time: the one under way goes on into the same place.
  if (t->readInFlight) return kTransportOK;
  t->readInFlight = true;
  t->readReference = reference;
  Dot4Pipe::Status status = StartRead(t, buffer, length);
  if (status != Dot4Pipe::Status::ok) {
    t->readInFlight = false;
    return status == Dot4Pipe::Status::notAttached ? kTransportNotAttached : kTransportFailed;
  }
  return kTransportOK;
}

int Dot4TransportWrite(Dot4Transport* t, const std::uint8_t* bytes, std::size_t length, void* reference) {
  if (!t) return kTransportNoRecord;
  if (!t->pipe) return kTransportNotOpen;
  // An idle transport answers a failed start directly, while a queued write answers kTransportOK
  // and fails later through the callback. A write of 70000 bytes, over the 65536 of the buffer,
  // shows either result depending on the moment.
  if (!t->writeInFlight && !t->suspended) return StartWrite(t, bytes, length, reference);
  try {
    t->pendingWrites.push_back({reference, std::vector<std::uint8_t>(bytes, bytes + length)});
  } catch (const std::bad_alloc&) {
    return kTransportFailed;
  }
  return kTransportOK;
}

int Dot4TransportReadDeviceIdentity(Dot4Transport* t, Dot4DeviceIdentity* identity) {
  if (!t) return 1;
  if (!t->pipe || !identity) return 2;
  std::lock_guard<std::mutex> hold(t->transferLock);
  t->pipe->ReadDeviceIdentity(identity);
  // The 0 means that the pipe was asked; its own answer is not passed on.
  return 0;
}

void Dot4TransportReadCompleted(Dot4Transport* t, Dot4Pipe::Status status, std::size_t count) {
  // A stall is cleared in both directions and then counts as an empty read, so the reader is told
  // of no error and backs off.
  if (status == Dot4Pipe::Status::stall) {
    t->pipe->ClearStall(true);
    t->pipe->ClearStall(false);
    status = Dot4Pipe::Status::ok;
    count = 0;
  }
  unsigned backOff = 0;
  {
    // Writes reset the delay under the engine lock too.
    std::lock_guard<std::mutex> hold(Dot4EngineLock());
    if (status == Dot4Pipe::Status::ok && count == 0) {
      backOff = t->readDelay;
      // Successive empty reads wait 1000, 2000, 4000 microseconds and so on; 64000 still doubles
      // to 128000, which is over the limit and stays.
      if (t->readDelay <= 99999) t->readDelay *= 2;
    } else if (count > 0) {
      t->readDelay = 1000;
    }
  }
  // Sleeps without the engine lock, so writes and status changes go on meanwhile.
  if (backOff > 0) usleep(backOff);
  std::lock_guard<std::mutex> hold(Dot4EngineLock());
  // Cleared before the callback, which may then start the next read itself.
  t->readInFlight = false;
  if (t->onRead) t->onRead(t->readReference, status == Dot4Pipe::Status::ok ? 0 : 15, count);
}

void Dot4TransportWriteCompleted(Dot4Transport* t, Dot4Pipe::Status status) {
  std::lock_guard<std::mutex> hold(Dot4EngineLock());
  // Saved and cleared first, because the callback may start a new write that sets its own
  // reference and mark.
  void* reference = t->writeReference;
  t->writeInFlight = false;
  t->writeReference = nullptr;
  if (t->onWriteDone) t->onWriteDone(reference, status == Dot4Pipe::Status::ok ? 0 : 15);
  // The callback may have closed the transport.
  if (gTransport == t) StartNextWrite(t);
}

namespace {

// Under the engine lock; answers the device-gone callback to call after it.
Dot4GoneCallback StatusLocked(Dot4Transport* t, int status, void** goneReference) {
  if (status == 1) {
    t->suspended = true;
  } else if (status == 0) {
    // Must come before the two restarts, since both StartNextWrite and Dot4TransportRead hold back
    // while it is set.
    t->suspended = false;
    StartNextWrite(t);
    if (t->hasDeferred) {
      t->hasDeferred = false;
      Dot4Transport::DeferredRead read = t->deferred;
      // Whoever asked was already told kTransportOK, so a failure to start now can only reach them
      // through the callback.
      if (Dot4TransportRead(t, read.buffer, read.length, read.reference) != kTransportOK && t->onRead) {
        t->onRead(read.reference, 15, 0);
      }
    }
  } else if (status == 2) {
    *goneReference = t->goneReference;
    return t->onGone;
  }
  return nullptr;
}

}  // namespace

void Dot4TransportStatus(Dot4Transport* t, int status) {
  Dot4GoneCallback gone = nullptr;
  void* goneReference = nullptr;
  {
    std::lock_guard<std::mutex> hold(Dot4EngineLock());
    gone = StatusLocked(t, status, &goneReference);
  }
  // Called unlocked, with a copied reference, so the callback may take the engine lock and the
  // transport is not touched again.
  if (gone) gone(goneReference);
}

void Dot4TransportNotice(int status) {
  Dot4GoneCallback gone = nullptr;
  void* goneReference = nullptr;
  {
    // The lock covers the look at gTransport too; with no transport open the notice has no effect.
    std::lock_guard<std::mutex> hold(Dot4EngineLock());
    if (gTransport) gone = StatusLocked(gTransport, status, &goneReference);
  }
  if (gone) gone(goneReference);
}

bool Dot4TransportSettled() {
  std::lock_guard<std::mutex> hold(Dot4EngineLock());
  // Queued writes do not count, as suspension holds them back. Without a transport there is
  // nothing to wait for.
  return !gTransport || !gTransport->writeInFlight;
}

}  // namespace dot4
