// The simulated disc printer (testsupport's trv-disc-printer-sim) through
// the core's test plug-in of connection type "IP": one port serves the
// device-ID queries and the print channel; updates change the device ID
// and go silent or mute for a while; a scenario it cannot use is one error
// line.
#include <Core/DMDuplexDataChannel.h>
#include <Core/DMServiceInfo.h>

#include "channels/ADMChannelFactoryImp.h"

#include <testsupport/DiscPrinterSimulator.h>
#include <testsupport/TempFolder.h>
#include <testsupport/TreePaths.h>

#include <gtest/gtest.h>

#include <CoreFoundation/TRVCFOwner.h>
#include <ObjectOwner.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

namespace sim_test {
namespace {

std::string Plist(const std::string& body) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>" + body + "</dict></plist>\n";
}

// The simulator on a scenario; its port, or 0 when it did not start.
class Simulator {
 public:
  explicit Simulator(const std::string& scenario) {
    int out[2], err[2];
    if (pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0) return;
    const std::string program = testsupport::BuildPath(TRV_DISC_PRINTER_SIM);
    const pid_t parent = getpid();
    pid_ = fork();
    if (pid_ == 0) {
      // It ends with this test, even one that aborts.
      if (prctl(PR_SET_PDEATHSIG, SIGTERM) != 0 || getppid() != parent) _exit(127);
      dup2(out[1], 1);
      dup2(err[1], 2);
      execl(program.c_str(), program.c_str(), scenario.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    close(out[1]);
    close(err[1]);
    FILE* lines = fdopen(out[0], "r");
    char line[256] = "";
    if (lines && std::fgets(line, sizeof line, lines)) std::sscanf(line, "socket://127.0.0.1:%d/", &port_);
    if (lines) std::fclose(lines);
    char buffer[1024];
    ssize_t n;
    while (port_ == 0 && (n = read(err[0], buffer, sizeof buffer)) > 0)
      errors_.append(buffer, static_cast<std::size_t>(n));
    close(err[0]);
  }
  ~Simulator() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, &status_, 0);
    }
  }
  int port() const { return port_; }
  // Waits for the end of a simulator that did not start.
  int ExitStatus() {
    if (pid_ > 0 && port_ == 0) waitpid(pid_, &status_, 0), pid_ = -1;
    return WIFEXITED(status_) ? WEXITSTATUS(status_) : -1;
  }
  const std::string& errors() const { return errors_; }

 private:
  pid_t pid_ = -1;
  int port_ = 0;
  int status_ = 0;
  std::string errors_;
};

// A device-ID query as the plug-in asks it: nothing sent, then the answer.
std::string AskDeviceID(int port) {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in peer = {};
  peer.sin_family = AF_INET;
  peer.sin_port = htons(static_cast<uint16_t>(port));
  peer.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  std::string answer;
  const timeval most = {30, 0};  // a query the printer never ends fails the test, not hangs it
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &most, sizeof most);
  if (connect(fd, reinterpret_cast<sockaddr*>(&peer), sizeof peer) == 0 && shutdown(fd, SHUT_WR) == 0) {
    char buffer[256];
    ssize_t got;
    while ((got = read(fd, buffer, sizeof buffer)) > 0)
      answer.append(buffer, static_cast<std::size_t>(got));
  }
  close(fd);
  return answer;
}

class Waiter : public ADMServiceInfoDelegate {
 public:
  void serviceInfoDidResolve(ADMServiceInfo*) override { CFRunLoopStop(CFRunLoopGetCurrent()); }
  void serviceInfoDidNotResolve(ADMServiceInfo*, CFDictionaryRef) override { CFRunLoopStop(CFRunLoopGetCurrent()); }
};

TEST(DiscPrinterSim, OnePortServesTheDeviceIDAndThePrintChannel) {
  testsupport::TempFolder folder;
  testsupport::WriteFile(folder / "scenario.plist",
                         Plist("<key>device-id</key><string>MFG:Varnholt;MDL:Quenby;SN:S1;</string>"
                               "<key>data-channel</key><dict><key>record</key><string>" +
                               folder / "record" + "</string></dict>"));
  Simulator simulator(folder / "scenario.plist");
  ASSERT_NE(simulator.port(), 0) << simulator.errors();

  TRVCFOwner<CFStringRef> uri(
      CFStringCreateWithFormat(nullptr, nullptr, CFSTR("socket://127.0.0.1:%d/"), simulator.port()));
  ObjectOwner<ADMServiceInfo> info(ADMServiceInfo::newServiceInfoWithURI(uri, kPrinterDeviceClass));
  ASSERT_TRUE(info);
  Waiter waiter;
  info->setDelegate(&waiter);
  info->resolveWithTimeout(10);
  CFRunLoopRunInMode(kCFRunLoopDefaultMode, 20, false);
  info->removeFromRunLoop(CFRunLoopGetCurrent(), kCFRunLoopDefaultMode);
  info->setDelegate(nullptr);
  ASSERT_EQ(info->serviceState(), 1u);

  ObjectOwner<ADMChannelFactoryImp> factory(new ADMChannelFactoryImp());
  ObjectOwner<ADMDuplexDataChannelBase> channel(factory->newDuplexDataChannelWithServiceInfo(info, CFSTR("PRINT")));
  ASSERT_TRUE(channel);
  ASSERT_TRUE(channel->open());
  std::string const job = "\x1b%-12345X@PJL ENTER LANGUAGE=PCL\r\n" + std::string(100000, 'p');
  TRVCFOwner<CFDataRef> data(
      CFDataCreate(nullptr, reinterpret_cast<const UInt8*>(job.data()), static_cast<CFIndex>(job.size())));
  EXPECT_TRUE(channel->writeData(data, 5, nullptr));
  // A device-ID query while the print channel is open.
  EXPECT_EQ(AskDeviceID(simulator.port()), "MFG:Varnholt;MDL:Quenby;SN:S1;");
  channel->close();
  std::string recorded;
  for (int i = 0; i < 200 && recorded.size() < job.size(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    recorded = testsupport::ReadFile(folder / "record");
  }
  EXPECT_EQ(recorded, job);
}

TEST(DiscPrinterSim, UpdatesChangeTheDeviceIDAndGoSilentForAWhile) {
  testsupport::TempFolder folder;
  testsupport::WriteFile(folder / "scenario.plist",
                         Plist("<key>device-id</key><string>MDL:Quenby;S:common;</string>"
                               "<key>updates</key><array>"
                               "<dict><key>device-id</key><string>MDL:Quenby;S:first;</string></dict>"
                               "<dict/>"
                               "<dict><key>silent</key><real>2</real></dict>"
                               "<dict><key>device-id</key><string>MDL:Quenby;S:back;</string></dict>"
                               "</array>"));
  Simulator simulator(folder / "scenario.plist");
  ASSERT_NE(simulator.port(), 0) << simulator.errors();
  EXPECT_EQ(AskDeviceID(simulator.port()), "MDL:Quenby;S:first;");
  EXPECT_EQ(AskDeviceID(simulator.port()), "MDL:Quenby;S:common;");
  const auto silent = std::chrono::steady_clock::now();
  EXPECT_EQ(AskDeviceID(simulator.port()), "");
  EXPECT_EQ(AskDeviceID(simulator.port()), "") << "still silent";
  // A query while silent changes nothing: asked until it answers again.
  std::string back;
  while (back.empty() && std::chrono::steady_clock::now() - silent < std::chrono::seconds(30)) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    back = AskDeviceID(simulator.port());
  }
  EXPECT_GE(std::chrono::steady_clock::now() - silent, std::chrono::seconds(2)) << "silent for its two seconds";
  EXPECT_EQ(back, "MDL:Quenby;S:back;");
  EXPECT_EQ(AskDeviceID(simulator.port()), "MDL:Quenby;S:back;") << "the last update stays";
}

// Mute, the printer keeps the query that reached the update and those that
// come meanwhile, unanswered, and closes them when its time is up.
TEST(DiscPrinterSim, AMutePrinterHoldsItsQueriesUnansweredForItsTime) {
  testsupport::TempFolder folder;
  testsupport::WriteFile(folder / "scenario.plist",
                         Plist("<key>device-id</key><string>MDL:Quenby;S:common;</string>"
                               "<key>updates</key><array><dict/>"
                               "<dict><key>mute</key><real>1</real></dict>"
                               "<dict><key>device-id</key><string>MDL:Quenby;S:back;</string></dict>"
                               "</array>"));
  Simulator simulator(folder / "scenario.plist");
  ASSERT_NE(simulator.port(), 0) << simulator.errors();
  EXPECT_EQ(AskDeviceID(simulator.port()), "MDL:Quenby;S:common;");
  using Clock = std::chrono::steady_clock;
  const Clock::time_point mute = Clock::now();
  double first = 0;
  std::thread reaching([&] {
    EXPECT_EQ(AskDeviceID(simulator.port()), "");
    first = std::chrono::duration<double>(Clock::now() - mute).count();
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_EQ(AskDeviceID(simulator.port()), "");
  const double second = std::chrono::duration<double>(Clock::now() - mute).count();
  reaching.join();
  for (double seconds : {first, second}) {
    EXPECT_GE(seconds, 1.0) << "held for the mute second";
    EXPECT_LT(seconds, 1.5) << "closed when the second was up";
  }
  EXPECT_EQ(AskDeviceID(simulator.port()), "MDL:Quenby;S:back;");
}

TEST(DiscPrinterSim, AScenarioItCannotUseIsOneErrorLine) {
  testsupport::TempFolder folder;
  testsupport::WriteFile(folder / "scenario.plist",
                         Plist("<key>updates</key><array><dict><key>silent</key><string>1</string></dict></array>"));
  Simulator simulator(folder / "scenario.plist");
  EXPECT_EQ(simulator.port(), 0);
  EXPECT_EQ(simulator.ExitStatus(), 1);
  EXPECT_EQ(simulator.errors(), "trv-disc-printer-sim: scenario " + folder / "scenario.plist" +
                                    ": \"updates\" item 1 \"silent\": not a number\n");
}

// Kills what is left of a simulator on the scenario (a failure's clean-up).
void KillSimulatorsOf(const std::string& scenario) {
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    std::string command;
    std::getline(std::ifstream(entry.path() / "cmdline"), command);
    if (command.find(scenario) != std::string::npos) kill(std::atoi(entry.path().filename().c_str()), SIGKILL);
  }
}

// A test that aborts runs no destructor: the simulator it started ends with
// it all the same, and with it the test's output it inherited, which the
// test's runner waits on. Both ways of starting it, the shared one and this
// file's; the simulator inherits the write end of `held` as it would the
// output, and the read end sees its end once every holder has gone.
TEST(DiscPrinterSim, EndsWithTheTestThatStartedIt) {
  for (const bool shared : {true, false}) {
    SCOPED_TRACE(shared ? "shared launcher" : "this file's launcher");
    testsupport::TempFolder folder;
    const std::string scenario = folder / "scenario.plist";
    testsupport::WriteFile(scenario, Plist("<key>device-id</key><string>MDL:Quenby;</string>"));
    int held[2];
    ASSERT_EQ(pipe2(held, O_CLOEXEC), 0);
    const pid_t test = fork();
    ASSERT_GE(test, 0);
    if (test == 0) {
      fcntl(held[1], F_SETFD, 0);
      int port = 0;
      if (shared) {
        auto* printer = new testsupport::DiscPrinterSimulator(testsupport::BuildPath(TRV_DISC_PRINTER_SIM), scenario);
        port = printer->port();
      } else {
        port = (new Simulator(scenario))->port();
      }
      _exit(port != 0 ? 0 : 1);  // as an abort would: no destructor runs
    }
    close(held[1]);
    int status = -1;
    ASSERT_EQ(waitpid(test, &status, 0), test);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the simulator did not start";
    // The output's end; only a simulator that outlives the test reaches the limit.
    bool ended = false;
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    for (pollfd ready = {held[0], POLLIN, 0}; !ended && std::chrono::steady_clock::now() < limit;) {
      char bytes[256];
      if (poll(&ready, 1, 100) == 1) ended = read(held[0], bytes, sizeof bytes) <= 0;
    }
    close(held[0]);
    if (!ended) KillSimulatorsOf(scenario);
    EXPECT_TRUE(ended) << "the simulator outlived the test and holds its output";
  }
}

}  // namespace
}  // namespace sim_test
