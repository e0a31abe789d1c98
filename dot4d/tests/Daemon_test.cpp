// trvdot4d as a process against the stand-in printer: its socket in
// /run/trvdot4d, services by name, the list of names, SIGTERM, a second
// daemon for the same printer, a dead daemon's leftover socket, the idle
// end, the printer misbehaving on cue or withholding credit, who may
// connect, the refusals it writes to the system log, and the machine's
// sleep on a private system bus.
#include "DaemonProcess.h"
#include "FakeSystemBus.h"
#include "LocalSocketChannel.h"

#include <gtest/gtest.h>

#include <grp.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;
using Clock = std::chrono::steady_clock;

std::string Binary(const char* name) {
  const char* dir = std::getenv("TRV_BINARY_DIR");
  return dir ? std::string(dir) + "/dot4d/" + name : name;
}

using dot4test::Start;

bool Exists(const std::string& path) {
  struct stat info;
  return lstat(path.c_str(), &info) == 0;
}

// The exit status, or -1 when the process has not ended within `seconds`.
int WaitFor(pid_t pid, double seconds) {
  const auto end = Clock::now() + std::chrono::duration<double>(seconds);
  int status = 0;
  while (Clock::now() < end) {
    if (waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return -1;
}

class Daemon : public ::testing::Test {
 protected:
  void SetUp() override {
    char dir[] = "/tmp/dot4-daemon-XXXXXX";
    ASSERT_TRUE(mkdtemp(dir));
    folder_ = dir;
    serial_ = "D" + std::to_string(getpid());
    peripheralSocket_ = folder_ + "/printer";
    // The system log of the daemons started here.
    logSocket_ = folder_ + "/log";
    log_ = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", logSocket_.c_str());
    ASSERT_EQ(bind(log_, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_NO_FATAL_FAILURE(StartPeripheral({}, "MFG:Acme;MDL:a/b;SN:" + serial_ + ";"));
  }
  // The stand-in printer with `options` before its socket and device ID,
  // in place of the one running.
  void StartPeripheral(const std::vector<std::string>& options, const std::string& deviceID) {
    if (peripheral_ > 0) {
      kill(peripheral_, SIGKILL);
      waitpid(peripheral_, nullptr, 0);
    }
    unlink(peripheralSocket_.c_str());
    std::vector<std::string> arguments{Binary("trv-dot4-peripheral")};
    arguments.insert(arguments.end(), options.begin(), options.end());
    arguments.push_back(peripheralSocket_);
    arguments.push_back(deviceID);
    peripheral_ = Start(arguments, "");
    for (int i = 0; i < 2000 && !Exists(peripheralSocket_); ++i)  // 20 s: only one that never starts
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_TRUE(Exists(peripheralSocket_));
  }
  // The lines the daemons sent to the system log so far.
  std::string LogLines() {
    char line[2048];
    for (ssize_t n; (n = recv(log_, line, sizeof line, MSG_DONTWAIT)) > 0;)
      logged_.append(line, std::size_t(n)) += '\n';
    return logged_;
  }
  void TearDown() override {
    if (log_ >= 0) close(log_);
    for (pid_t pid : {daemon_, peripheral_}) {
      if (pid > 0 && WaitFor(pid, 0) == -1) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
      }
    }
    std::system(("rm -rf " + folder_).c_str());
  }
  pid_t StartDaemon(const char* option) {
    std::vector<std::string> args{Binary("trvdot4d")};
    if (option) args.push_back(option);
    for (const char* n : {"0x4d2", "5", "0x1200000", "255", "2", "1"})
      args.push_back(n);
    return Start(args, peripheralSocket_, logSocket_);
  }
  std::string SocketOf(pid_t pid, const std::string& prefix = "") {
    return "/run/trvdot4d/" + (prefix.empty() ? "Acme_a-b_" + serial_ : prefix) + "_QV-COMMAND_" + std::to_string(pid);
  }
  bool WaitForSocket(const std::string& path) {
    for (int i = 0; i < 500 && !Exists(path); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    return Exists(path);
  }
  // The daemon serves: its socket exists and the registry of the printer's
  // services is built. The socket comes first; a service asked for by name
  // before the registry is built is unknown (10), while a service-list
  // request waits for the registry.
  bool WaitUntilServing() {
    if (!WaitForSocket(SocketOf(daemon_))) return false;
    si::LocalSocketChannel list;
    const Bytes header = Ask(&list, "", 8);
    si::LocalSocketChannel::Close(&list);
    return header.size() == 8 && header[1] == 0;
  }
  // A client with its request sent; the answer's first `size` bytes.
  Bytes Ask(si::LocalSocketChannel* client, const std::string& name, std::size_t size) {
    Bytes request(102, 0);
    std::copy(name.begin(), name.end(), request.begin());
    request[100] = request[101] = 0xFF;
    if (si::LocalSocketChannel::LinkToServer(folder_.c_str(), SocketOf(daemon_).c_str(), "test", client) != 0 ||
        si::LocalSocketChannel::Send(client, request.data(), request.size()) != 0) {
      return {};
    }
    return Read(client, size);
  }
  Bytes Read(si::LocalSocketChannel* client, std::size_t size) {
    Bytes got(size);
    std::size_t have = 0;
    for (int i = 0; i < 100 && have < size; ++i) {
      std::size_t length = size - have;
      if (si::LocalSocketChannel::Receive(client, got.data() + have, &length, 200000) == 0) have += length;
      if (client->descriptor < 0) break;
    }
    got.resize(have);
    return got;
  }

  std::string folder_, serial_, peripheralSocket_, logSocket_, logged_;
  int log_ = -1;
  pid_t peripheral_ = -1, daemon_ = -1;
};

TEST_F(Daemon, ServesClientsAndEndsOnSigterm) {
  // A leftover socket of a dead daemon for this printer goes at start.
  const std::string leftover = SocketOf(999999999);
  mkdir("/run/trvdot4d", 0755);
  {
    int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", leftover.c_str());
    ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    close(fd);
  }
  daemon_ = StartDaemon("-g");
  ASSERT_TRUE(WaitUntilServing());  // "a/b" named the socket "a-b"
  EXPECT_FALSE(Exists(leftover));

  si::LocalSocketChannel print, list, unknown;
  Bytes reply = Ask(&print, "PRINT", 8);
  ASSERT_EQ(reply.size(), 8u);
  EXPECT_EQ(reply[0], 0);
  EXPECT_EQ(reply[1], 0);
  ASSERT_EQ(si::LocalSocketChannel::Send(&print, "ping", 4), 0);
  EXPECT_EQ(Read(&print, 4), (Bytes{'p', 'i', 'n', 'g'}));  // through the printer and back
  EXPECT_EQ(Ask(&unknown, "QV-FAX", 8), (Bytes{0, 10, 0, 0, 0, 0, 0, 0}));
  const std::string names("PRINT\0QV-MESSAGE\0", 17);
  Bytes expected{0, 0, 0xFF, 0xFF, 0, 0, 0, 17};
  expected.insert(expected.end(), names.begin(), names.end());
  EXPECT_EQ(Ask(&list, "", expected.size()), expected);

  // A second daemon for the same printer leaves without touching the first.
  pid_t second = StartDaemon("-g");
  EXPECT_EQ(WaitFor(second, 30), 0);
  EXPECT_TRUE(Exists(SocketOf(daemon_)));

  // SIGTERM ends the open connection, then the process, and its socket goes.
  ASSERT_EQ(kill(daemon_, SIGTERM), 0);
  std::size_t length = 1;
  std::uint8_t byte;
  int result = 0;
  for (int i = 0; i < 100 && result != -21 && result != -25; ++i) {
    result = si::LocalSocketChannel::Receive(&print, &byte, &length, 100000);
  }
  EXPECT_EQ(result, -21);
  EXPECT_EQ(WaitFor(daemon_, 30), 0);
  EXPECT_FALSE(Exists(SocketOf(daemon_)));
  for (auto* c : {&print, &list, &unknown})
    si::LocalSocketChannel::Close(c);
}

// Waits for the daemon to end a connection: Receive gives -21 or -25.
int Ended(si::LocalSocketChannel* client) {
  std::uint8_t byte;
  int result = 0;
  for (int i = 0; i < 100 && result != -21 && result != -25; ++i) {
    std::size_t length = 1;
    result = si::LocalSocketChannel::Receive(client, &byte, &length, 100000);
  }
  return result;
}

// The printer ends the conversation: Exit, or it is unplugged. Every
// connection ends, then the daemon, and its socket goes.
TEST_F(Daemon, EndsWhenThePrinterEndsTheConversation) {
  for (const char* cue : {"!exit", "!unplug"}) {
    SCOPED_TRACE(cue);
    if (peripheral_ > 0 && WaitFor(peripheral_, 0) != -1) {  // unplugged before: plug it in again
      peripheral_ = -1;
      ASSERT_NO_FATAL_FAILURE(StartPeripheral({}, "MFG:Acme;MDL:a/b;SN:" + serial_ + ";"));
    }
    daemon_ = StartDaemon(nullptr);
    ASSERT_TRUE(WaitUntilServing());
    si::LocalSocketChannel print, other;
    ASSERT_EQ(Ask(&print, "PRINT", 8).at(1), 0);
    ASSERT_EQ(Ask(&other, "QV-MESSAGE", 8).size(), 8u);
    ASSERT_EQ(si::LocalSocketChannel::Send(&print, cue, std::strlen(cue)), 0);
    EXPECT_EQ(Ended(&print), -21);
    EXPECT_EQ(Ended(&other), -21);
    const int status = WaitFor(daemon_, 30);
    EXPECT_EQ(status, 0);
    if (status == -1) {
      kill(daemon_, SIGKILL);
      waitpid(daemon_, nullptr, 0);
    }
    EXPECT_FALSE(Exists(SocketOf(daemon_)));
    for (auto* c : {&print, &other})
      si::LocalSocketChannel::Close(c);
  }
}

// Errors the printer reports are taken quietly; a packet too short for
// its header is answered with Error 128 and dropped with what came after
// it. The link stays up either way.
TEST_F(Daemon, OutlivesErrorsAndShortPackets) {
  daemon_ = StartDaemon(nullptr);
  ASSERT_TRUE(WaitUntilServing());
  si::LocalSocketChannel print;
  ASSERT_EQ(Ask(&print, "PRINT", 8).size(), 8u);
  ASSERT_EQ(si::LocalSocketChannel::Send(&print, "!error 133\nping", 15), 0);
  EXPECT_EQ(Read(&print, 4), (Bytes{'p', 'i', 'n', 'g'}));
  ASSERT_EQ(si::LocalSocketChannel::Send(&print, "!short\nlost", 11), 0);  // the echo follows the short packet
  EXPECT_EQ(Read(&print, 4), (Bytes{'E', '1', '2', '8'}));
  ASSERT_EQ(si::LocalSocketChannel::Send(&print, "pong", 4), 0);
  EXPECT_EQ(Read(&print, 4), (Bytes{'p', 'o', 'n', 'g'}));
  EXPECT_EQ(WaitFor(daemon_, 0), -1);
  si::LocalSocketChannel::Close(&print);
}

// SIGTERM while an open waits for a printer that has stopped answering:
// the open is answered with 5, the open channel's connection ends, and
// so does the process.
TEST_F(Daemon, SigtermAnswersAPendingOpenWith5) {
  daemon_ = StartDaemon(nullptr);
  ASSERT_TRUE(WaitUntilServing());
  si::LocalSocketChannel print, pending;
  ASSERT_EQ(Ask(&print, "PRINT", 8).size(), 8u);
  ASSERT_EQ(si::LocalSocketChannel::Send(&print, "!stall", 6), 0);
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  Bytes request(102, 0);
  std::memcpy(request.data(), "QV-MESSAGE", 10);
  request[100] = request[101] = 0xFF;
  ASSERT_EQ(si::LocalSocketChannel::LinkToServer(folder_.c_str(), SocketOf(daemon_).c_str(), "pending", &pending), 0);
  ASSERT_EQ(si::LocalSocketChannel::Send(&pending, request.data(), request.size()), 0);
  std::uint8_t byte;
  std::size_t length = 1;
  EXPECT_EQ(si::LocalSocketChannel::Receive(&pending, &byte, &length, 500000), -14);  // no answer yet

  ASSERT_EQ(kill(daemon_, SIGTERM), 0);
  Bytes answer = Read(&pending, 8);
  ASSERT_EQ(answer.size(), 8u);
  EXPECT_EQ(answer[0], 0);
  EXPECT_EQ(answer[1], 5);
  EXPECT_EQ(Ended(&print), -21);
  EXPECT_EQ(WaitFor(daemon_, 30), 0);
  EXPECT_FALSE(Exists(SocketOf(daemon_)));
  for (auto* c : {&print, &pending})
    si::LocalSocketChannel::Close(c);
}

// On the USB transport (the simulated bus): the printer named by its
// device ID, Init written to its out pipe, and the daemon's end when the
// printer is unplugged.
TEST_F(Daemon, RunsOnAUSBInterfaceUntilUnplugged) {
  const std::string scenario = folder_ + "/bus.plist", written = folder_ + "/written";
  std::ofstream(scenario) << R"(<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><dict><key>Devices</key><array><dict>
<key>VendorID</key><integer>1234</integer><key>ProductID</key><integer>5</integer>
<key>LocationID</key><integer>18874368</integer>
<key>DeviceID</key><string>MFG:Acme;MDL:USB;SN:)"
                          << serial_ << R"(;</string>
<key>WriteRecord</key><string>)"
                          << written << R"(</string>
<key>Interfaces</key><array><dict><key>Number</key><integer>0</integer>
 <key>Class</key><integer>7</integer><key>Subclass</key><integer>1</integer><key>Protocol</key><integer>2</integer>
 <key>Endpoints</key><array><dict><key>Address</key><integer>1</integer></dict>
  <dict><key>Address</key><integer>130</integer></dict></array></dict></array>
<key>Reads</key><array><dict><key>Timeout</key><true/></dict><dict><key>Unplug</key><true/></dict></array>
</dict></array></dict></plist>
)";
  const char* before = std::getenv("TRV_USB_SCENARIO");
  const std::string kept = before ? before : "";
  setenv("TRV_USB_SCENARIO", scenario.c_str(), 1);
  daemon_ = Start({Binary("trvdot4d"), "1234", "5", "0x1200000", "7", "1", "2"}, "");
  if (before) {
    setenv("TRV_USB_SCENARIO", kept.c_str(), 1);
  } else {
    unsetenv("TRV_USB_SCENARIO");
  }
  const std::string socket = SocketOf(daemon_, "Acme_USB_" + serial_);
  EXPECT_TRUE(WaitForSocket(socket));
  EXPECT_EQ(WaitFor(daemon_, 30), 0);
  EXPECT_FALSE(Exists(socket));
  std::ifstream record(written, std::ios::binary);
  const Bytes init(std::istreambuf_iterator<char>(record), {});
  ASSERT_GE(init.size(), 8u);  // Init (command 0, revision 0x20) on the transaction channel
  EXPECT_EQ(Bytes(init.begin(), init.begin() + 4), (Bytes{0, 0, 0, 8}));
  EXPECT_EQ(Bytes(init.begin() + 6, init.begin() + 8), (Bytes{0, 0x20}));
}

// The daemon on a private system bus with a stand-in logind: it holds a
// delay inhibitor while it serves, lets it go when the machine is about to
// sleep, takes another on wake, and lets that go when it ends.
TEST_F(Daemon, DelaysSleepWithALogindInhibitor) {
  dot4::FakeSystemBus bus;
  ASSERT_FALSE(bus.Address().empty());
  dot4::StandInLogind logind(bus);
  ASSERT_TRUE(logind.Ready());
  setenv("DBUS_SYSTEM_BUS_ADDRESS", bus.Address().c_str(), 1);
  daemon_ = StartDaemon(nullptr);
  unsetenv("DBUS_SYSTEM_BUS_ADDRESS");
  ASSERT_TRUE(WaitUntilServing());
  const auto waitFor = [](const std::function<bool()>& done) {
    for (int i = 0; i < 500 && !done(); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return done();
  };
  ASSERT_TRUE(waitFor([&] { return logind.Calls().size() == 1; }));
  EXPECT_EQ(logind.Calls()[0].mode, "delay");
  EXPECT_TRUE(logind.Held(0));
  logind.PrepareForSleep(true);
  EXPECT_TRUE(waitFor([&] { return !logind.Held(0); }));
  logind.PrepareForSleep(false);
  ASSERT_TRUE(waitFor([&] { return logind.Calls().size() == 2; }));
  EXPECT_TRUE(logind.Held(1));
  kill(daemon_, SIGTERM);
  EXPECT_EQ(WaitFor(daemon_, 10), 0);
  EXPECT_FALSE(logind.Held(1));
}

TEST_F(Daemon, WithGEndsAbout20SecondsAfterItsLastClient) {
  daemon_ = StartDaemon("-g");
  ASSERT_TRUE(WaitForSocket(SocketOf(daemon_)));
  EXPECT_EQ(WaitFor(daemon_, 1), -1);  // no end before a first client
  si::LocalSocketChannel client;
  ASSERT_EQ(Ask(&client, "PRINT", 8).size(), 8u);
  si::LocalSocketChannel::Close(&client);
  const auto left = Clock::now();
  EXPECT_EQ(WaitFor(daemon_, 40), 0);
  const double idle = std::chrono::duration<double>(Clock::now() - left).count();
  EXPECT_GT(idle, 19.0);
  EXPECT_LT(idle, 30.0);
}

// A printer that withholds credit is asked again on a back-off, not at
// once: the channel stays open, the block waits, and it goes out once the
// printer grants credit again.
TEST_F(Daemon, AsksAPrinterWithoutCreditOnABoundedSchedule) {
  const std::string requests = folder_ + "/credit-requests";
  ASSERT_NO_FATAL_FAILURE(StartPeripheral({"-w", "4", "-l", requests}, "MFG:Acme;MDL:a/b;SN:" + serial_ + ";"));
  daemon_ = StartDaemon(nullptr);
  ASSERT_TRUE(WaitUntilServing());
  si::LocalSocketChannel print;
  ASSERT_EQ(Ask(&print, "PRINT", 8).at(1), 0);
  ASSERT_EQ(si::LocalSocketChannel::Send(&print, "ping", 4), 0);
  EXPECT_EQ(Read(&print, 4), (Bytes{'p', 'i', 'n', 'g'}));
  std::ifstream log(requests);
  std::size_t count = 0;
  for (std::string line; std::getline(log, line);)
    ++count;
  // About 4 s without credit: a request every second at most, after a
  // short first wait, for each of the two open channels.
  EXPECT_LT(count, 40u);
  si::LocalSocketChannel::Close(&print);
}

// Socket 1 means the shared message service: a printer that registers
// PRINT there does not get a client's print data on its message channel.
TEST_F(Daemon, NeverServesAnotherServiceAtTheMessageSocket) {
  ASSERT_NO_FATAL_FAILURE(StartPeripheral({"-s", "1:PRINT,2:QV-MESSAGE"}, "MFG:Acme;MDL:a/b;SN:" + serial_ + ";"));
  daemon_ = StartDaemon(nullptr);
  ASSERT_TRUE(WaitUntilServing());
  si::LocalSocketChannel print, message;
  EXPECT_EQ(Ask(&print, "PRINT", 8), (Bytes{0, 10, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(Ask(&message, "QV-MESSAGE", 8).at(1), 0);
  EXPECT_NE(LogLines().find("trvdot4d[" + std::to_string(daemon_) +
                            "]: the printer registers \"PRINT\" at socket 1, which is kept for the message service"),
            std::string::npos)
      << LogLines();
  for (auto* c : {&print, &message})
    si::LocalSocketChannel::Close(c);
}

// Runs `work` in a child process as user nobody; its exit status.
int AsNobody(const std::function<int()>& work) {
  pid_t pid = fork();
  if (pid == 0) {
    if (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0) _exit(100);
    _exit(work());
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A socket bound at `path`: 0, or the error number.
int BindAt(const std::string& path) {
  int fd = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path.c_str());
  if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) return errno;
  listen(fd, 1);
  return 0;
}

// Asks the daemon at `path` for the list of names: 0 answered, 1 turned
// away without an answer, 2 no connection, 3 no answer in 5 s.
int AskForList(const std::string& path) {
  int fd = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path.c_str());
  if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) return 2;
  std::uint8_t request[102] = {};
  request[100] = request[101] = 0xFF;
  if (send(fd, request, sizeof request, MSG_NOSIGNAL) != ssize_t(sizeof request)) return 1;
  pollfd readable{fd, POLLIN, 0};
  if (poll(&readable, 1, 5000) <= 0) return 3;
  std::uint8_t header[8];
  return recv(fd, header, sizeof header, MSG_WAITALL) == ssize_t(sizeof header) ? 0 : 1;
}

// Only those who may use the printer reach it: root, the lp group, and a
// user its device node admits. Another user can neither connect nor
// place a socket where clients look, and a program of theirs named like
// the daemon stops nothing.
TEST_F(Daemon, ServesOnlyThoseWhoMayUseThePrinter) {
  if (geteuid() != 0) GTEST_SKIP() << "acting as another user needs root";
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  const std::string prefix = "Acme_a-b_" + serial_ + "_QV-COMMAND_";
  mkdir("/run/trvdot4d", 0755);
  pid_t impostor = fork();
  if (impostor == 0) {
    prctl(PR_SET_NAME, "trvdot4d");
    if (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0) _exit(100);
    const std::string self = std::to_string(getpid());
    int placed[2] = {BindAt("/run/trvdot4d/" + prefix + self), BindAt("/tmp/" + prefix + self)};
    if (write(ready[1], placed, sizeof placed) != ssize_t(sizeof placed)) _exit(1);
    pause();
    _exit(0);
  }
  int placed[2] = {-1, -1};
  ASSERT_EQ(read(ready[0], placed, sizeof placed), ssize_t(sizeof placed));
  close(ready[0]);
  close(ready[1]);
  EXPECT_EQ(placed[0], EACCES);
  EXPECT_EQ(placed[1], 0);

  daemon_ = StartDaemon(nullptr);
  EXPECT_TRUE(WaitUntilServing());
  struct stat folder;
  ASSERT_EQ(lstat("/run/trvdot4d", &folder), 0);
  EXPECT_TRUE(S_ISDIR(folder.st_mode));
  EXPECT_EQ(folder.st_uid, 0u);
  EXPECT_EQ(folder.st_mode & 07777, 0755u);
  EXPECT_EQ(si::FindDaemonSocket("/run/trvdot4d", "trvdot4d", "%s_%s_%s", "Acme", "a/b", serial_.c_str()),
            SocketOf(daemon_));

  const std::string socket = SocketOf(daemon_);
  EXPECT_EQ(AskForList(socket), 0);                            // root
  EXPECT_EQ(AsNobody([&] { return AskForList(socket); }), 1);  // another user
  // The seat's user, as udev grants it: a named-user entry in the device
  // node's access-control list (version 2; user obj, user 65534, group
  // obj, mask, other; read and write where granted).
  const std::uint8_t acl[] = {2, 0,    0,    0,    1,    0,    6,    0, 0xFF, 0xFF, 0xFF, 0xFF, 2,    0,    6,
                              0, 0xFE, 0xFF, 0,    0,    4,    0,    0, 0,    0xFF, 0xFF, 0xFF, 0xFF, 0x10, 0,
                              6, 0,    0xFF, 0xFF, 0xFF, 0xFF, 0x20, 0, 0,    0,    0xFF, 0xFF, 0xFF, 0xFF};
  ASSERT_EQ(setxattr(peripheralSocket_.c_str(), "system.posix_acl_access", acl, sizeof acl, 0), 0) << errno;
  EXPECT_EQ(AsNobody([&] { return AskForList(socket); }), 0);
  kill(impostor, SIGKILL);
  waitpid(impostor, nullptr, 0);
  unlink(("/tmp/" + prefix + std::to_string(impostor)).c_str());
}

// A printer the daemon cannot name is refused with a line in the system
// log and status 1; control characters never reach the socket's name.
TEST_F(Daemon, RefusalsGoToTheSystemLog) {
  const std::string named = "cannot serve the printer 04d2:0005 at location 0x01200000: ";
  const struct {
    std::string deviceID, reason;
  } cases[] = {
      {"MFG:Acme;MDL:a;", "it names no serial number"},
      {"MFG:Acme;SN:x;", "it names no model"},
      {"MFG:" + std::string(100, 'A') + ";MDL:a;SN:x;", "more than 104"},
      {"", "it names no manufacturer, model, serial number (its device ID request got an empty reply)"},
      {"MFG:Acme;MDL:\xff;SN:x;", "(its device ID request got a reply that is not UTF-8)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reason);
    ASSERT_NO_FATAL_FAILURE(StartPeripheral({}, c.deviceID));
    const pid_t daemon = StartDaemon(nullptr);
    EXPECT_EQ(WaitFor(daemon, 30), 1);
    const std::string line = "<27>", from = " trvdot4d[" + std::to_string(daemon) + "]: " + named;
    const std::string logged = LogLines();
    const std::size_t at = logged.find(from);
    ASSERT_NE(at, std::string::npos) << logged;
    EXPECT_NE(logged.find(c.reason, at), std::string::npos) << logged;
    EXPECT_EQ(logged.rfind(line, at), logged.rfind('<', at));  // a daemon's error line
  }
  ASSERT_NO_FATAL_FAILURE(StartPeripheral({}, "MFG:Ac\x01me;MDL:a\nb\x7f;SN:" + serial_ + ";"));
  daemon_ = StartDaemon(nullptr);
  EXPECT_TRUE(WaitForSocket(SocketOf(daemon_, "Acme_ab_" + serial_)));
}

}  // namespace
