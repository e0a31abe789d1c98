/*
 * Carries single side-channel requests and back-channel reads over plain descriptors, with poll
 * giving each step its time-out. The public functions add what belongs to the process: the fixed
 * descriptor numbers, in most of them the check that CUPS set those up, and the lock around a
 * side-channel exchange. An exchange sends one request and then takes the next message as its
 * answer, so two of them must not overlap on one socket.
 */
#include <dmfinfo/DMFCupsChannel.h>

#include "DMFChannelIO.h"
#include "DMFSideChannelMessage.h"

#include <algorithm>
#include <cerrno>
#include <mutex>
#include <vector>

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The back channel's descriptor; the side channel's comes from CUPS as CUPS_SC_FD.
constexpr int kBackChannelFd = 3;

// Built on first use, so a request made during static initialisation finds it ready.
std::mutex& SideChannelLock() {
  static std::mutex lock;
  return lock;
}

// Waits at most `timeout` seconds (below 0: no limit) for `events` on
// `fd`: false on a time-out or a failure.
bool WaitFor(int fd, short events, double timeout) {
  // Capped before the cast, as a double beyond the int range has no defined conversion: 0.25 s
  // gives 250 ms, 3,000,000 s gives 2147483647 ms.
  const int ms = timeout < 0 ? -1 : static_cast<int>(std::min(timeout * 1000.0, 2147483647.0));
  pollfd wait{fd, events, 0};
  int ready;
  do {
    ready = ::poll(&wait, 1, ms);
  } while (ready < 0 && errno == EINTR);
  // A hang-up or error also counts as ready; the send or read that follows then reports it.
  return ready > 0;
}

// A descriptor that is not open fails fstat and so counts as absent.
bool IsPipeOrSocket(int fd, bool socketOnly) {
  struct stat info {};
  if (::fstat(fd, &info) != 0) return false;
  return S_ISSOCK(info.st_mode) || (!socketOnly && S_ISFIFO(info.st_mode));
}

// Printer states by priority: the first condition that holds names the state.
struct StateRule {
  // A rule holds when the bits under `mask` equal `value`; a value of 0 thus asks for a clear bit.
  unsigned char mask;
  unsigned char value;
  const char* name;
};
// Order decides: online, busy and without media gives "kCDMissingErrorState", as media comes
// before busy.
constexpr StateRule kStateRules[] = {
    {CUPS_SC_STATE_ERROR, CUPS_SC_STATE_ERROR, "kHardErrorState"},
    {CUPS_SC_STATE_ONLINE, 0, "kOffState"},
    {CUPS_SC_STATE_MARKER_EMPTY, CUPS_SC_STATE_MARKER_EMPTY, "kOutOfInkState"},
    {CUPS_SC_STATE_MEDIA_EMPTY, CUPS_SC_STATE_MEDIA_EMPTY, "kCDMissingErrorState"},
    {CUPS_SC_STATE_BUSY, CUPS_SC_STATE_BUSY, "kBusyState"},
};

}  // namespace

bool DMFCupsChannelsPresent() { return IsPipeOrSocket(kBackChannelFd, false) && IsPipeOrSocket(CUPS_SC_FD, true); }

cups_sc_status_t DMFSideChannelExchange(int fd, cups_sc_command_t command, char* data, int* length, double timeout) {
  // The request: a backend that is gone fails it (MSG_NOSIGNAL: no SIGPIPE).
  const auto request = DMFSideChannelRequestBytes(command);
  if (!WaitFor(fd, POLLOUT, timeout)) return CUPS_SC_STATUS_TIMEOUT;
  ssize_t sent;
  do {
    sent = ::send(fd, request.data(), request.size(), MSG_NOSIGNAL);
  } while (sent < 0 && (errno == EINTR || errno == EAGAIN));
  // A request sent only in part counts as not sent.
  if (sent != static_cast<ssize_t>(request.size())) return CUPS_SC_STATUS_TIMEOUT;
  // The answer: one message, read at once.
  if (!WaitFor(fd, POLLIN, timeout)) return CUPS_SC_STATUS_TIMEOUT;
  std::vector<unsigned char> answer(kSideChannelMessageBytes);
  ssize_t got;
  do {
    got = ::recv(fd, answer.data(), answer.size(), 0);
  } while (got < 0 && (errno == EINTR || errno == EAGAIN));
  // No whole header: nothing was answered.
  if (got < static_cast<ssize_t>(kSideChannelHeaderBytes)) return CUPS_SC_STATUS_TIMEOUT;
  int answered = -1;
  const cups_sc_status_t status =
      DMFReadSideChannelAnswer(answer.data(), static_cast<std::size_t>(got), answered, data, length);
  // `answered` stays -1 for a refused answer, whose own status is then passed on.
  if (answered != -1 && answered != static_cast<int>(command)) return CUPS_SC_STATUS_BAD_MESSAGE;
  return status;
}

ssize_t DMFBackChannelReceive(int fd, char* buffer, std::size_t capacity, double timeout) {
  if (!WaitFor(fd, POLLIN, timeout)) {
    // Set by hand because poll leaves errno alone on a time-out, and an old value would mislead
    // the caller.
    errno = EAGAIN;
    return -1;
  }
  ssize_t n;
  do {
    n = ::read(fd, buffer, capacity);
  } while (n < 0 && errno == EINTR);
  return n;
}

ssize_t DMFBackChannelReadFrom(int fd, char* buffer, std::size_t capacity, double timeout) {
  const ssize_t n = DMFBackChannelReceive(fd, buffer, capacity, timeout);
  if (n >= 0) return n;
  return errno == EAGAIN || errno == EWOULDBLOCK ? 0 : -1;
}

cups_sc_status_t DMFSideChannelRequest(cups_sc_command_t command, char* data, int* length, double timeout) {
  if (!DMFCupsChannelsPresent()) return CUPS_SC_STATUS_NOT_IMPLEMENTED;
  // Held from sending to receiving, so that no other thread can take this request's answer.
  std::lock_guard<std::mutex> hold(SideChannelLock());
  return DMFSideChannelExchange(CUPS_SC_FD, command, data, length, timeout);
}

ssize_t DMFBackChannelRead(char* buffer, std::size_t capacity, double timeout) {
  if (!DMFCupsChannelsPresent()) return -1;
  return DMFBackChannelReadFrom(kBackChannelFd, buffer, capacity, timeout);
}

ssize_t DMFCupsBackChannelRead(char* buffer, std::size_t capacity, double timeout) {
  // Without a check for the descriptors: poll reports a closed one as ready and the read fails
  // with EBADF.
  return DMFBackChannelReceive(kBackChannelFd, buffer, capacity, timeout);
}

const char* DMFPrinterStateName(unsigned char state) {
  for (const StateRule& rule : kStateRules)
    if ((state & rule.mask) == rule.value) return rule.name;
  return "kIdleState";
}
