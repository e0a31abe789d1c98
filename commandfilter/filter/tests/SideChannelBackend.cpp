/*
 * Plays the CUPS backend for a test: a forked child answers side-channel requests at one end of a
 * socket pair, while the test and the programs it starts hold the other end as descriptor 4. For
 * each request it reads, the child puts one byte into a pipe, and requests() adds these up. The
 * constructor takes over descriptors 3 and 4 and the destructor puts back what was there, so
 * backends that overlap must end in reverse order.
 */
#include "SideChannelBackend.h"

#include <cups/sidechannel.h>

#include <cerrno>
#include <csignal>

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

[[noreturn]] void Serve(SideChannelBackend::Answer answer, const std::string& deviceID, int counts) {
  for (;;) {
    cups_sc_command_t command;
    cups_sc_status_t status;
    char data[65540];
    // Set again in each round, because the read replaces it with the number of bytes received.
    int length = sizeof data;
    if (cupsSideChannelRead(&command, &status, data, &length, 30.0) != 0) _exit(0);
    const char one = 1;
    // Sent before the answer, so a request whose answer the test has seen is already counted.
    if (::write(counts, &one, 1) != 1) _exit(1);
    if (answer == SideChannelBackend::Answer::kTimeout) {
      cupsSideChannelWrite(command, CUPS_SC_STATUS_TIMEOUT, nullptr, 0, 1.0);
    } else if (answer == SideChannelBackend::Answer::kTooBig) {
      cupsSideChannelWrite(command, CUPS_SC_STATUS_TOO_BIG, nullptr, 0, 1.0);
    } else if (command == CUPS_SC_CMD_GET_DEVICE_ID) {
      cupsSideChannelWrite(command, CUPS_SC_STATUS_OK, deviceID.data(), static_cast<int>(deviceID.size()), 1.0);
    } else if (command == CUPS_SC_CMD_GET_STATE) {
      const char state = CUPS_SC_STATE_ONLINE;
      cupsSideChannelWrite(command, CUPS_SC_STATUS_OK, &state, 1, 1.0);
    } else {
      cupsSideChannelWrite(command, CUPS_SC_STATUS_NOT_IMPLEMENTED, nullptr, 0, 1.0);
    }
  }
}

// The descriptor moved above the ones the test puts in place (3 and 4 may
// be free, and so be what a new socket or pipe gets), closed on exec.
int Above(int fd) {
  const int moved = ::fcntl(fd, F_DUPFD_CLOEXEC, 20);
  ::close(fd);
  return moved;
}

}  // namespace

SideChannelBackend::SideChannelBackend(Answer answer, std::string deviceID) {
  int pair[2];
  // Its read end becomes descriptor 3; no data is written to it.
  int back[2];
  int counts[2];
  if (::socketpair(AF_LOCAL, SOCK_STREAM, 0, pair) != 0 || ::pipe(back) != 0 || ::pipe(counts) != 0) return;
  for (int* fd : {&pair[0], &pair[1], &back[0], &back[1], &counts[0], &counts[1]})
    *fd = Above(*fd);
  savedFd3_ = ::fcntl(3, F_DUPFD_CLOEXEC, 10);
  savedFd4_ = ::fcntl(4, F_DUPFD_CLOEXEC, 10);
  child_ = ::fork();
  if (child_ == 0) {
    ::close(pair[0]);
    ::dup2(pair[1], CUPS_SC_FD);
    ::close(counts[0]);
    if (answer == Answer::kGone) _exit(0);
    Serve(answer, deviceID, counts[1]);
  }
  ::close(pair[1]);
  ::close(counts[1]);
  counts_ = counts[0];
  ::dup2(back[0], 3);
  ::dup2(pair[0], CUPS_SC_FD);
  ::close(back[0]);
  ::close(back[1]);
  ::close(pair[0]);
  // Waiting here makes sure that the other end is closed before the test's first request. The -1
  // keeps the destructor from waiting again.
  if (answer == Answer::kGone) {
    int status = 0;
    ::waitpid(child_, &status, 0);
    child_ = -1;
  }
}

SideChannelBackend::~SideChannelBackend() {
  // The backend ends when its end of the socket pair reads nothing more.
  for (int fd : {3, 4})
    ::close(fd);
  if (child_ > 0) {
    int status = 0;
    while (::waitpid(child_, &status, 0) < 0 && errno == EINTR) {
    }
  }
  // A saved value of -1 means that the descriptor was not open before, and it stays closed.
  if (savedFd3_ >= 0) ::dup2(savedFd3_, 3), ::close(savedFd3_);
  if (savedFd4_ >= 0) ::dup2(savedFd4_, 4), ::close(savedFd4_);
  if (counts_ >= 0) ::close(counts_);
}

int SideChannelBackend::requests() {
  char buffer[256];
  for (;;) {
    pollfd ready{counts_, POLLIN, 0};
    // The zero time-out takes what has arrived without blocking; seen_ keeps the total from one
    // call to the next.
    if (::poll(&ready, 1, 0) <= 0 || !(ready.revents & POLLIN)) break;
    const ssize_t n = ::read(counts_, buffer, sizeof buffer);
    if (n <= 0) break;
    seen_ += static_cast<int>(n);
  }
  return seen_;
}
