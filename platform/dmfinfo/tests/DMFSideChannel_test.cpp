// The plug-in speaks the CUPS channels itself: held against libcups's
// backend side (cupsSideChannelRead/Write, cupsBackChannelWrite, on the
// descriptors a backend has them) for every request the plug-in and the
// driver send, and against libcups's own filter side
// (cupsSideChannelDoRequest) over a backend that answers too much, too
// little, something else, closes or says nothing: the same status, length
// and data.
#include "DMFChannelIO.h"

#include <cups/sidechannel.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

using Bytes = std::vector<unsigned char>;

// A connected pair of sockets, out of the way of descriptors 3 and 4.
struct SocketPair {
  SocketPair() {
    int fds[2];
    if (::socketpair(AF_LOCAL, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0) return;
    filter = ::fcntl(fds[0], F_DUPFD_CLOEXEC, 10);
    backend = ::fcntl(fds[1], F_DUPFD_CLOEXEC, 10);
    ::close(fds[0]);
    ::close(fds[1]);
  }
  ~SocketPair() {
    for (int fd : {filter, backend})
      if (fd >= 0) ::close(fd);
  }
  void CloseBackend() {
    ::close(backend);
    backend = -1;
  }
  int filter = -1;
  int backend = -1;
};

// `fd` placed on descriptor `at` (3 or 4, where libcups's functions use
// them) while the object lives; what was there before comes back.
class Placed {
 public:
  Placed(int fd, int at) : at_(at), saved_(::fcntl(at, F_DUPFD_CLOEXEC, 10)) { ::dup2(fd, at); }
  ~Placed() {
    if (saved_ >= 0) {
      ::dup2(saved_, at_);
      ::close(saved_);
    } else {
      ::close(at_);
    }
  }
  Placed(const Placed&) = delete;
  Placed& operator=(const Placed&) = delete;

 private:
  int at_;
  int saved_;
};

// SIGPIPE ignored while the object lives: libcups writes the side channel
// with write(), which raises it when the backend is gone.
class NoSigpipe {
 public:
  NoSigpipe() { old_ = std::signal(SIGPIPE, SIG_IGN); }
  ~NoSigpipe() { std::signal(SIGPIPE, old_); }

 private:
  void (*old_)(int);
};

struct Outcome {
  int status = CUPS_SC_STATUS_NONE;  // libcups may answer a status that names none
  int length = 0;
  std::string data;
  Bytes request;  // what the backend read
};

enum class Peer { kAnswers, kCloses, kSilent, kGone };

struct Case {
  const char* name;
  Peer peer;
  Bytes answer;  // its first byte: the command answered (0: the one asked)
  int capacity;
};

// One request of `command` on the filter's side, libcups's or ours, to a
// backend that reads the request and does what the case says.
Outcome Exchange(bool libcups, cups_sc_command_t command, const Case& c, double timeout) {
  SocketPair pair;
  if (c.peer == Peer::kGone) pair.CloseBackend();
  Outcome outcome;
  std::thread backend([&] {
    if (c.peer == Peer::kGone) return;
    pollfd in{pair.backend, POLLIN, 0};
    if (::poll(&in, 1, 5000) != 1) return;
    unsigned char request[64];
    const ssize_t n = ::read(pair.backend, request, sizeof request);
    if (n > 0) outcome.request.assign(request, request + n);
    if (c.peer == Peer::kCloses) {
      pair.CloseBackend();
    } else if (c.peer == Peer::kAnswers) {
      Bytes answer = c.answer;
      if (answer[0] == 0) answer[0] = static_cast<unsigned char>(command);
      EXPECT_EQ(::write(pair.backend, answer.data(), answer.size()), static_cast<ssize_t>(answer.size()));
    }
  });
  std::vector<char> data(static_cast<std::size_t>(c.capacity) + 1, '\x7F');
  int length = c.capacity;
  {
    const NoSigpipe noSigpipe;
    if (libcups) {
      const Placed side(pair.filter, CUPS_SC_FD);
      const cups_sc_status_t status = cupsSideChannelDoRequest(command, data.data(), &length, timeout);
      std::memcpy(&outcome.status, &status, sizeof status);
    } else {
      outcome.status = DMFSideChannelExchange(pair.filter, command, data.data(), &length, timeout);
    }
  }
  backend.join();
  outcome.length = length;
  outcome.data.assign(data.data(), static_cast<std::size_t>(std::max(0, std::min(length, c.capacity))));
  return outcome;
}

Bytes Answer(unsigned char status, const std::string& data, int declared = -1) {
  const unsigned length = declared < 0 ? static_cast<unsigned>(data.size()) : static_cast<unsigned>(declared);
  Bytes bytes{0, status, static_cast<unsigned char>(length >> 8), static_cast<unsigned char>(length)};
  bytes.insert(bytes.end(), data.begin(), data.end());
  return bytes;
}

}  // namespace

TEST(DMFSideChannel, AnswersReadAsLibcupsReadsThem) {
  const std::string id = "MFG:Varnholt;MDL:Quenby;SN:Drell5;";
  Bytes otherCommand = Answer(CUPS_SC_STATUS_OK, "x");
  otherCommand[0] = CUPS_SC_CMD_SOFT_RESET;
  const Case cases[] = {
      {"an answer that fits", Peer::kAnswers, Answer(CUPS_SC_STATUS_OK, id), 4096},
      {"an answer that fills the buffer", Peer::kAnswers, Answer(CUPS_SC_STATUS_OK, id), static_cast<int>(id.size())},
      {"an answer too long", Peer::kAnswers, Answer(CUPS_SC_STATUS_OK, id), 8},
      {"an answer longer than what came", Peer::kAnswers, Answer(CUPS_SC_STATUS_OK, "abc", 10), 4096},
      {"an answer without data", Peer::kAnswers, Answer(CUPS_SC_STATUS_NO_RESPONSE, ""), 4096},
      {"an answer with more bytes than it says", Peer::kAnswers, Answer(CUPS_SC_STATUS_OK, "abcdef", 2), 4096},
      {"an answer shorter than its header", Peer::kAnswers, Bytes{0, CUPS_SC_STATUS_OK, 0}, 4096},
      {"an answer to another command", Peer::kAnswers, otherCommand, 4096},
      {"a status that names none", Peer::kAnswers, Answer(CUPS_SC_STATUS_NOT_IMPLEMENTED + 1, "x"), 16},
      {"a status of none", Peer::kAnswers, Answer(CUPS_SC_STATUS_NONE, "x"), 4096},
      {"a backend that closes", Peer::kCloses, {}, 4096},
      {"a backend that says nothing", Peer::kSilent, {}, 4096},
      {"a backend that is gone", Peer::kGone, {}, 4096},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto start = std::chrono::steady_clock::now();
    const Outcome theirs = Exchange(true, CUPS_SC_CMD_GET_DEVICE_ID, c, 0.3);
    const auto theirTime = std::chrono::steady_clock::now() - start;
    const Outcome ours = Exchange(false, CUPS_SC_CMD_GET_DEVICE_ID, c, 0.3);
    const auto ourTime = std::chrono::steady_clock::now() - start - theirTime;
    EXPECT_EQ(ours.request, theirs.request);
    if (c.peer == Peer::kAnswers && c.answer[1] > CUPS_SC_STATUS_NOT_IMPLEMENTED) {
      // libcups hands the number on as a status; here it is a bad message.
      EXPECT_EQ(theirs.status, c.answer[1]);
      EXPECT_EQ(ours.status, CUPS_SC_STATUS_BAD_MESSAGE);
      EXPECT_EQ(ours.length, c.capacity);
      continue;
    }
    EXPECT_EQ(ours.status, theirs.status);
    EXPECT_EQ(ours.length, theirs.length);
    EXPECT_TRUE(ours.data == theirs.data)
        << "data of " << ours.data.size() << " and " << theirs.data.size() << " bytes";
    if (c.peer == Peer::kSilent) {
      // Both wait the time-out, and not much longer.
      EXPECT_GE(ourTime, std::chrono::milliseconds(250));
      EXPECT_LT(ourTime, theirTime + std::chrono::seconds(2));
    }
  }
}

// Every request the plug-in and the driver send, answered by libcups's
// backend side: the backend reads the command without data, the filter
// gets the backend's status and data.
TEST(DMFSideChannel, RequestsReachLibcupsBackendSide) {
  const cups_sc_command_t commands[] = {CUPS_SC_CMD_SOFT_RESET,    CUPS_SC_CMD_DRAIN_OUTPUT, CUPS_SC_CMD_GET_BIDI,
                                        CUPS_SC_CMD_GET_DEVICE_ID, CUPS_SC_CMD_GET_STATE,    CUPS_SC_CMD_GET_CONNECTED};
  for (cups_sc_command_t command : commands) {
    SCOPED_TRACE(command);
    SocketPair pair;
    const std::string answer = command == CUPS_SC_CMD_GET_DEVICE_ID ? "MFG:Varnholt;SN:Drell5;" : "\x03";
    cups_sc_command_t asked = CUPS_SC_CMD_NONE;
    std::thread backend([&] {
      const Placed side(pair.backend, CUPS_SC_FD);
      cups_sc_status_t status = CUPS_SC_STATUS_NONE;
      char data[64];
      int length = sizeof data;
      ASSERT_EQ(cupsSideChannelRead(&asked, &status, data, &length, 5.0), 0);
      EXPECT_EQ(status, CUPS_SC_STATUS_NONE);
      EXPECT_EQ(length, 0);
      EXPECT_EQ(cupsSideChannelWrite(asked, CUPS_SC_STATUS_OK, answer.data(), static_cast<int>(answer.size()), 5.0), 0);
    });
    char data[4096];
    int length = sizeof data;
    const cups_sc_status_t status = DMFSideChannelExchange(pair.filter, command, data, &length, 5.0);
    backend.join();
    EXPECT_EQ(asked, command);
    EXPECT_EQ(status, CUPS_SC_STATUS_OK);
    EXPECT_EQ(std::string(data, static_cast<std::size_t>(std::max(0, length))), answer);
  }
}

// The back channel as libcups's backend side writes it: what came is read
// (in pieces when the buffer is smaller), nothing within the wait and a
// back channel that ended read 0 bytes.
TEST(DMFSideChannel, BackChannelReadsWhatLibcupsBackendWrites) {
  SocketPair pair;
  const std::string status = "@PJL USTATUS DEVICE\r\nCODE=10001\r\n\f";
  {
    const Placed back(pair.backend, 3);
    ASSERT_EQ(cupsBackChannelWrite(status.data(), status.size(), 1.0), static_cast<ssize_t>(status.size()));
  }
  std::string got;
  char piece[8];
  while (got.size() < status.size()) {
    const ssize_t n = DMFBackChannelReadFrom(pair.filter, piece, sizeof piece, 1.0);
    ASSERT_GT(n, 0);
    got.append(piece, static_cast<std::size_t>(n));
  }
  EXPECT_EQ(got, status);

  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(DMFBackChannelReadFrom(pair.filter, piece, sizeof piece, 0.2), 0);
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(190));

  pair.CloseBackend();
  EXPECT_EQ(DMFBackChannelReadFrom(pair.filter, piece, sizeof piece, 1.0), 0);
  // A descriptor that is not open fails.
  const int closed = pair.filter;
  pair.filter = -1;
  ::close(closed);
  EXPECT_EQ(DMFBackChannelReadFrom(closed, piece, sizeof piece, 0.1), -1);
}

namespace {

// The driver's two-way channel reads the back channel as libcups's filter
// side (cupsBackChannelRead) reads it, on a non-blocking pipe as cupsd gives
// it: the bytes that came, -1 with EAGAIN when nothing came within the wait,
// 0 once the backend's end is closed.
TEST(DMFSideChannel, BackChannelReceivesAsLibcupsReads) {
  int ends[2];
  ASSERT_EQ(::pipe2(ends, O_CLOEXEC | O_NONBLOCK), 0);
  const int reader = ::fcntl(ends[0], F_DUPFD_CLOEXEC, 10);
  int writer = ::fcntl(ends[1], F_DUPFD_CLOEXEC, 10);
  ::close(ends[0]);
  ::close(ends[1]);
  const Placed back(reader, 3);
  auto receive = [](bool libcups) {
    char buffer[16];
    errno = 0;
    const ssize_t n = libcups ? cupsBackChannelRead(buffer, sizeof buffer, 0.1)
                              : DMFBackChannelReceive(3, buffer, sizeof buffer, 0.1);
    return std::tuple{n, n < 0 ? errno : 0, std::string(buffer, static_cast<std::size_t>(std::max<ssize_t>(n, 0)))};
  };
  for (const char* step : {"status", "nothing", "ended"}) {
    SCOPED_TRACE(step);
    const std::string what = step;
    if (what == "status") ASSERT_EQ(::write(writer, "CODE=10001", 10), 10);
    if (what == "ended") {
      ::close(writer);
      writer = -1;
    }
    const auto theirs = receive(true);
    if (what == "status") ASSERT_EQ(::write(writer, "CODE=10001", 10), 10);
    EXPECT_EQ(receive(false), theirs);
  }
  EXPECT_EQ(std::get<0>(receive(false)), 0);
  ::close(reader);
}

}  // namespace
