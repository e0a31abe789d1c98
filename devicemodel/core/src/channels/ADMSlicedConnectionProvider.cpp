// Transfers in slices: on the caller's thread until a ticket ends, or on
// the worker, which serves both tickets in turn.
#include <Core/DMSlicedConnectionProvider.h>

#include <Core/DMDuplexDataChannel.h>

#include <sys/time.h>
#include <unistd.h>

namespace {

// Widened before the multiplication, so the product is computed in 64 bits: 2 s and 500 µs give
// 2000500.
long long Microseconds(const timeval& t) { return static_cast<long long>(t.tv_sec) * 1000000 + t.tv_usec; }

long long Now() {
  timeval now{};
  gettimeofday(&now, nullptr);
  return Microseconds(now);
}

}  // namespace

int16_t ADMSlicedConnectionProvider::performRead() { return Finish(_readTicket, false); }
int16_t ADMSlicedConnectionProvider::performWrite() { return Finish(_writeTicket, true); }

// Blocks the caller, slice after slice, until a slice ends with some other status than in
// progress.
int16_t ADMSlicedConnectionProvider::Finish(ADMConnectionProviderAsyncTicket& ticket, bool write) {
  int16_t status = kSliceInProgress;
  while (status == kSliceInProgress)
    status = Slice(ticket, write);
  return status;
}

// Tests run in order: closed, cancelled, out of time. A negative timeout means no deadline. The
// last slice is cut to the time left, so the wait asked for does not pass the deadline.
int16_t ADMSlicedConnectionProvider::Slice(ADMConnectionProviderAsyncTicket& ticket, bool write) {
  if (!isOpen()) return kDMProviderNotOpen;
  if (write ? _parent->shouldCancelWrite() : _parent->shouldCancelRead()) return kDMProviderCancelled;
  int32_t wait = kSliceMicroseconds;
  if (ticket.timeout >= 0) {
    const long long left = Microseconds(ticket.start) + ticket.timeout - Now();
    if (left <= 0) return kDMProviderTimeout;
    if (left < wait) wait = static_cast<int32_t>(left);
  }
  return transferSlice(ticket, write, wait);
}

void* ADMSlicedConnectionProvider::run() {
  if (IDMLock* started = _context.init) started->unlock();
  while (!shouldStop()) {
    bool busy = false;
    // One slice for each direction per round, so a long write cannot hold up a read.
    for (bool write : {true, false}) {
      ADMConnectionProviderAsyncTicket& ticket = write ? _writeTicket : _readTicket;
      // Held only to look at the ticket and to notify. The slice itself runs unlocked, so others
      // can reach the tickets during a transfer.
      _lock->lock();
      const bool served = ticket.data && ticket.signal != kDMTicketSignalled;
      _lock->unlock();
      if (!served) continue;
      busy = true;
      const uint32_t before = ticket.offset;
      const int16_t status = Slice(ticket, write);
      _lock->lock();
      if (status != kSliceInProgress) {
        notifyParentOnTicket(&ticket, status);
      } else if (!ticket.signal && ticket.offset != before) {
        notifyParentOnTicket(&ticket, 0);  // progress of a scheduled transfer
      }
      _lock->unlock();
    }
    // Rests only when neither ticket had work, so a busy worker goes straight to the next slice.
    if (!busy) usleep(kSliceMicroseconds / 4);
  }
  // Stopped (the channel closes): what is still pending ends cancelled.
  _lock->lock();
  for (ADMConnectionProviderAsyncTicket* ticket : {&_writeTicket, &_readTicket}) {
    if (ticket->data && ticket->signal != kDMTicketSignalled) notifyParentOnTicket(ticket, kDMProviderCancelled);
  }
  _lock->unlock();
  return nullptr;
}
