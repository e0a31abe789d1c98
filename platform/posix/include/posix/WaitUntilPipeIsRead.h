// Waits until the reader of a pipe has taken every byte written into it. A
// filter that fails says why in its last message lines and exits: the
// scheduler that reaps the filter before it has read those lines (a busy
// one) shows the job's message as its own "Filter failed" and the filter's
// reason is lost. Waiting until the pipe is empty, the reason has reached
// the scheduler before the exit does.
//
// True once the pipe holds no byte; false when `fd` is no pipe (a terminal,
// a file: nothing to wait for) or when `limit` has passed with bytes still
// unread (a reader that hangs).
#ifndef POSIX_WAITUNTILPIPEISREAD_H
#define POSIX_WAITUNTILPIPEISREAD_H

#include <chrono>
#include <thread>

#include <sys/ioctl.h>
#include <sys/stat.h>

namespace posix {

inline bool WaitUntilPipeIsRead(int fd, std::chrono::milliseconds limit) {
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISFIFO(info.st_mode)) return false;
  // No event says that a pipe became empty: its unread count is asked for
  // (FIONREAD answers on either end of a pipe) until it is 0.
  auto const end = std::chrono::steady_clock::now() + limit;
  for (;;) {
    int unread = 0;
    if (::ioctl(fd, FIONREAD, &unread) != 0) return false;
    if (unread == 0) return true;
    if (std::chrono::steady_clock::now() >= end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

}  // namespace posix

#endif
