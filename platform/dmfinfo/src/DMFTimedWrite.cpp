/*
 * Alternates between waiting for room and writing what fits, against one deadline for the whole
 * call.
 */
#include "DMFObjects.h"

#include <posix/WriteWithoutSigpipe.h>

#include <algorithm>
#include <cerrno>
#include <chrono>

#include <poll.h>
#include <unistd.h>

long long DMFTimedWrite(int fd, const UInt8* bytes, std::size_t length, double timeout) {
  using Clock = std::chrono::steady_clock;
  auto const deadline =
      Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(timeout));
  std::size_t done = 0;
  while (done < length) {
    // Whole milliseconds, so less than one left counts as passed.
    auto const left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) break;
    pollfd out{fd, POLLOUT, 0};
    // Waits at most a second at a time, which also keeps the value within an int.
    int const ready = ::poll(&out, 1, static_cast<int>(std::min<long long>(left, 1000)));
    if (ready < 0 && errno != EINTR) return done > 0 ? static_cast<long long>(done) : -1;
    // Nothing ready or a signal: the deadline is looked at again.
    if (ready <= 0) continue;
    int error = 0;
    ssize_t const n = posix::WriteWithoutSigpipe(fd, bytes + done, length - done, error);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
    } else if (n < 0 && error != EAGAIN && error != EWOULDBLOCK && error != EINTR) {
      // Bytes already written outweigh the failure, so the caller gets their count.
      return done > 0 ? static_cast<long long>(done) : -1;
    }
  }
  return static_cast<long long>(done);
}
