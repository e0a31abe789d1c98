// One write with SIGPIPE held back from the process: a reader that went away
// shows as EPIPE only. The signal is blocked for the calling thread around
// the write, and one that the write raised is taken back before the mask is
// restored (unless one was already pending). `error` is errno right after
// the write.
#ifndef POSIX_WRITEWITHOUTSIGPIPE_H
#define POSIX_WRITEWITHOUTSIGPIPE_H

#include <cerrno>
#include <csignal>
#include <cstddef>
#include <ctime>

#include <pthread.h>
#include <unistd.h>

namespace posix {

inline ssize_t WriteWithoutSigpipe(int fd, void const* data, std::size_t length, int& error) {
  sigset_t pipeOnly;
  sigset_t old;
  sigemptyset(&pipeOnly);
  sigaddset(&pipeOnly, SIGPIPE);
  sigset_t pending;
  sigpending(&pending);
  bool const wasPending = sigismember(&pending, SIGPIPE) == 1;
  pthread_sigmask(SIG_BLOCK, &pipeOnly, &old);
  ssize_t const n = ::write(fd, data, length);
  error = errno;
  if (n < 0 && error == EPIPE && !wasPending) {
    timespec const none{0, 0};
    while (sigtimedwait(&pipeOnly, nullptr, &none) < 0 && errno == EINTR) {
    }
  }
  pthread_sigmask(SIG_SETMASK, &old, nullptr);
  return n;
}

}  // namespace posix

#endif
