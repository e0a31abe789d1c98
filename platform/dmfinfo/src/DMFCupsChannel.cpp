#include <dmfinfo/DMFCupsChannel.h>

#include <cerrno>
#include <csignal>
#include <ctime>
#include <mutex>

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sys/stat.h>

namespace {

constexpr int kBackChannelFd = 3;

std::mutex& SideChannelLock() {
  static std::mutex lock;
  return lock;
}

// libcups writes a side-channel request with write(), which raises SIGPIPE
// when the backend is gone (it died, or CUPS ended it): while one holds,
// SIGPIPE is blocked for the calling thread, and one that came meanwhile is
// taken back before the mask is restored (unless one was already pending),
// so a gone backend is a failed request, never the end of the process.
class SigpipeHold {
 public:
  SigpipeHold() {
    sigemptyset(&pipeOnly_);
    sigaddset(&pipeOnly_, SIGPIPE);
    wasPending_ = Pending();
    pthread_sigmask(SIG_BLOCK, &pipeOnly_, &old_);
  }
  ~SigpipeHold() {
    if (!wasPending_ && Pending()) {
      const timespec none{0, 0};
      while (sigtimedwait(&pipeOnly_, nullptr, &none) < 0 && errno == EINTR) {
      }
    }
    pthread_sigmask(SIG_SETMASK, &old_, nullptr);
  }
  SigpipeHold(const SigpipeHold&) = delete;
  SigpipeHold& operator=(const SigpipeHold&) = delete;

 private:
  static bool Pending() {
    sigset_t pending;
    sigpending(&pending);
    return sigismember(&pending, SIGPIPE) == 1;
  }
  sigset_t pipeOnly_;
  sigset_t old_;
  bool wasPending_;
};

bool IsPipeOrSocket(int fd, bool socketOnly) {
  struct stat info {};
  if (::fstat(fd, &info) != 0) return false;
  return S_ISSOCK(info.st_mode) || (!socketOnly && S_ISFIFO(info.st_mode));
}

// Printer states by priority: the first condition that holds names the state.
struct StateRule {
  unsigned char mask;
  unsigned char value;
  const char* name;
};
constexpr StateRule kStateRules[] = {
    {CUPS_SC_STATE_ERROR, CUPS_SC_STATE_ERROR, "kHardErrorState"},
    {CUPS_SC_STATE_ONLINE, 0, "kOffState"},
    {CUPS_SC_STATE_MARKER_EMPTY, CUPS_SC_STATE_MARKER_EMPTY, "kOutOfInkState"},
    {CUPS_SC_STATE_MEDIA_EMPTY, CUPS_SC_STATE_MEDIA_EMPTY, "kCDMissingErrorState"},
    {CUPS_SC_STATE_BUSY, CUPS_SC_STATE_BUSY, "kBusyState"},
};

}  // namespace

bool DMFCupsChannelsPresent() { return IsPipeOrSocket(kBackChannelFd, false) && IsPipeOrSocket(CUPS_SC_FD, true); }

cups_sc_status_t DMFSideChannelRequest(cups_sc_command_t command, char* data, int* length, double timeout) {
  if (!DMFCupsChannelsPresent()) return CUPS_SC_STATUS_NOT_IMPLEMENTED;
  std::lock_guard<std::mutex> hold(SideChannelLock());
  const SigpipeHold noSigpipe;
  return cupsSideChannelDoRequest(command, data, length, timeout);
}

ssize_t DMFBackChannelRead(char* buffer, std::size_t capacity, double timeout) {
  if (!DMFCupsChannelsPresent()) return -1;
  // cupsBackChannelRead reads on after its time-out, which blocks on a
  // back channel that is not non-blocking: wait here first.
  pollfd in{kBackChannelFd, POLLIN, 0};
  int ready;
  do {
    ready = ::poll(&in, 1, static_cast<int>(timeout * 1000.0));
  } while (ready < 0 && errno == EINTR);
  if (ready < 0) return -1;
  if (ready == 0) return 0;
  errno = 0;
  ssize_t const n = cupsBackChannelRead(buffer, capacity, timeout);
  int const error = errno;
  if (n >= 0) return n;
  if (error == EAGAIN || error == EWOULDBLOCK || error == EINTR || error == ETIMEDOUT) return 0;
  return -1;
}

const char* DMFPrinterStateName(unsigned char state) {
  for (const StateRule& rule : kStateRules)
    if ((state & rule.mask) == rule.value) return rule.name;
  return "kIdleState";
}
