#include "LaunchEvent/EventSocket.h"

#include <gtest/gtest.h>
#include <testsupport/TreePaths.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "LaunchEvent/ApplicationRegistry.h"

namespace {

using launchevent::Event;
using launchevent::Listener;

class EventSocketTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char folder[] = "/tmp/trv-launchevent-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    folder_ = folder;
    setenv("XDG_RUNTIME_DIR", folder_.c_str(), 1);
    launchevent::SetLog([this](const std::string& line) { log_.push_back(line); });
  }
  void TearDown() override {
    launchevent::SetLog(nullptr);
    std::system(("rm -rf " + folder_).c_str());
  }
  static bool CanRunAsNobody() { return geteuid() == 0 && access("/usr/sbin/runuser", X_OK) == 0; }
  // A listener of ours on a socket the user nobody may reach, in a folder
  // nobody may enter, which the send stub has sent to as nobody.
  void SentToByNobody(std::optional<Listener>& listener) {
    ASSERT_EQ(chmod(folder_.c_str(), 0755), 0);
    listener = Listener::AtPath(folder_ + "/open.sock", geteuid());
    ASSERT_TRUE(listener);
    ASSERT_EQ(chmod(listener->Path().c_str(), 0777), 0);
    const std::string command = "/usr/sbin/runuser -u nobody -- " + testsupport::BuildPath(TRV_SEND_STUB) + " " +
                                listener->Path() + " >/dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0);
  }
  // The one log line of a message from nobody refused.
  void ExpectRefusedNobody() {
    ASSERT_EQ(log_.size(), 1u);
    EXPECT_NE(log_[0].find("of user 65534"), std::string::npos) << log_[0];
  }
  std::string folder_;
  std::vector<std::string> log_;
};

// Sends raw bytes as one message to the socket at `path`.
bool SendRaw(const std::string& path, const std::string& bytes) {
  const int fd = socket(AF_UNIX, SOCK_SEQPACKET, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
  const bool sent = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
                    send(fd, bytes.data(), bytes.size(), 0) == static_cast<ssize_t>(bytes.size());
  close(fd);
  return sent;
}

TEST_F(EventSocketTest, AnEventSentToTheBundleArrivesAndTheListenerIsFound) {
  auto listener = Listener::ForBundle("com.example.stub");
  ASSERT_TRUE(listener);
  EXPECT_EQ(listener->Path(), folder_ + "/trv-launch/com.example.stub.sock");
  struct stat info;
  ASSERT_EQ(stat((folder_ + "/trv-launch").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u);
  EXPECT_EQ(launchevent::ListeningProcess("com.example.stub"), getpid());
  // The look-up's own connection is no event.
  EXPECT_FALSE(listener->Receive(0));

  Event event{"aevt", "oapp", {}};
  event.AddText("prdt", "disc");
  event.AddList("AKWP", {"a", "b"});
  ASSERT_TRUE(launchevent::SendEventToBundle("com.example.stub", event));
  const auto got = listener->Receive(1000);
  ASSERT_TRUE(got);
  EXPECT_EQ(got->Find("prdt")->text, "disc");
  EXPECT_EQ(got->Find("AKWP")->items, (std::vector<std::string>{"a", "b"}));
  EXPECT_TRUE(log_.empty());
}

TEST_F(EventSocketTest, NoListenerNoSendAndBadIdentifiersHaveNoSocket) {
  Event event{"aevt", "oapp", {}};
  EXPECT_FALSE(launchevent::SendEventToBundle("com.example.none", event));
  EXPECT_EQ(launchevent::ListeningProcess("com.example.none"), 0);
  for (const char* bad : {"", "../x", ".hidden", "a/b", "a b"})
    EXPECT_EQ(launchevent::SocketPath(bad), "") << bad;
}

TEST_F(EventSocketTest, AFolderOthersMayEnterIsRefused) {
  ASSERT_EQ(mkdir((folder_ + "/trv-launch").c_str(), 0755), 0);
  EXPECT_FALSE(Listener::ForBundle("com.example.stub"));
  ASSERT_EQ(log_.size(), 1u);
  EXPECT_NE(log_[0].find("not a folder of this user alone"), std::string::npos);
}

// Without a runtime folder the sockets' folder is in the user's cache
// folder, which no other user can make first: a folder another user made
// where every user may write (/tmp) takes nothing away. Run as root in a
// mount namespace of its own, with /tmp and /run/user of its own.
TEST_F(EventSocketTest, WithoutARuntimeFolderAnotherUserCannotTakeTheFolderFirst) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root for a mount namespace";
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // 2: no namespace; 3: the other user's folder or the home not made;
    // 4: no listener; 5: not in the cache folder, or not the user's alone.
    if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        mount("tmpfs", "/tmp", "tmpfs", 0, "mode=1777") != 0 ||
        (access("/run/user", F_OK) == 0 && mount("tmpfs", "/run/user", "tmpfs", 0, "mode=755") != 0))
      _exit(2);
    const std::string taken = "/tmp/trv-launch-" + std::to_string(geteuid());
    const std::string home = "/tmp/home";
    if (mkdir(taken.c_str(), 0700) != 0 || chown(taken.c_str(), 65534, 65534) != 0 || mkdir(home.c_str(), 0700) != 0)
      _exit(3);
    unsetenv("XDG_RUNTIME_DIR");
    unsetenv("XDG_CACHE_HOME");
    setenv("HOME", home.c_str(), 1);
    launchevent::SetLog(nullptr);
    const auto listener = Listener::ForBundle("com.example.stub");
    if (!listener) _exit(4);
    struct stat info;
    _exit(listener->Path() == home + "/.cache/trv-launch/com.example.stub.sock" &&
                  stat((home + "/.cache/trv-launch").c_str(), &info) == 0 && (info.st_mode & 0777) == 0700
              ? 0
              : 5);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

// A started application is waited for only until a look-up finds it: no
// pause follows the look-up that found it. The program listens once the
// first pause has begun (it waits for the file that pause makes).
TEST_F(EventSocketTest, AStartedApplicationIsReturnedOnceFound) {
  const std::string program = folder_ + "/listener.py";
  const std::string go = folder_ + "/go";
  std::ofstream(program) << "#!/usr/bin/python3\n"
                            "import os, socket, time\n"
                            "while not os.path.exists('"
                         << go
                         << "'): time.sleep(0.01)\n"
                            "s = socket.socket(socket.AF_UNIX, socket.SOCK_SEQPACKET)\n"
                            "s.bind(os.environ['XDG_RUNTIME_DIR'] + '/trv-launch/com.example.started.sock')\n"
                            "s.listen(4)\n"
                            "time.sleep(60)\n";
  ASSERT_EQ(chmod(program.c_str(), 0755), 0);
  ASSERT_FALSE(launchevent::SocketFolder().empty());
  int pauses = 0;
  launchevent::LaunchWait wait{8, std::chrono::milliseconds(500), [&](std::chrono::milliseconds) {
                                 if (++pauses == 1) std::ofstream(go) << "go";
                                 for (int i = 0; i < 500 && launchevent::ListeningProcess("com.example.started") == 0;
                                      ++i)
                                   std::this_thread::sleep_for(std::chrono::milliseconds(20));
                               }};
  bool started = false;
  const pid_t pid = launchevent::RunningOrStarted("com.example.started", program, wait, started);
  EXPECT_TRUE(started);
  ASSERT_NE(pid, 0);
  EXPECT_EQ(pauses, 1) << "a pause after the look-up that found it";
  kill(pid, SIGTERM);
  waitpid(pid, nullptr, 0);
}

TEST_F(EventSocketTest, BadEventsAreDroppedAndLogged) {
  auto listener = Listener::ForBundle("com.example.stub");
  ASSERT_TRUE(listener);
  Event event{"aevt", "oapp", {}};
  event.AddText("odoc", "x");
  const std::string good = launchevent::Encode(event);
  ASSERT_TRUE(SendRaw(listener->Path(), good.substr(0, good.size() - 1)));
  EXPECT_FALSE(listener->Receive(1000));
  ASSERT_TRUE(SendRaw(listener->Path(), std::string(launchevent::kMaxEventBytes + 10, 'x')));
  EXPECT_FALSE(listener->Receive(1000));
  std::string notUtf8 = good;
  notUtf8.back() = '\xFF';
  ASSERT_TRUE(SendRaw(listener->Path(), notUtf8));
  EXPECT_FALSE(listener->Receive(1000));
  EXPECT_EQ(log_, (std::vector<std::string>{"dropped a launch event: a truncated parameter",
                                            "dropped an oversized launch event of 65546 bytes",
                                            "dropped a launch event: a text that is not UTF-8"}));
}

TEST_F(EventSocketTest, AnEventOfAnotherUserIsRefused) {
  // A listener that takes events of another user only refuses ours.
  auto listener = Listener::AtPath(folder_ + "/other.sock", geteuid() + 1);
  ASSERT_TRUE(listener);
  Event event{"aevt", "oapp", {}};
  ASSERT_TRUE(launchevent::SendEvent(listener->Path(), event));
  EXPECT_FALSE(listener->Receive(1000));
  ASSERT_EQ(log_.size(), 1u);
  EXPECT_EQ(log_[0].rfind("refused a launch event from process ", 0), 0u) << log_[0];
}

TEST_F(EventSocketTest, AnEventSentByNobodyIsRefused) {
  if (!CanRunAsNobody()) GTEST_SKIP() << "needs root and runuser";
  std::optional<Listener> listener;
  ASSERT_NO_FATAL_FAILURE(SentToByNobody(listener));
  EXPECT_FALSE(listener->Receive(1000));
  ExpectRefusedNobody();
}

TEST_F(EventSocketTest, ARequestIsAnsweredToASenderOfTheSameUserOnly) {
  auto listener = Listener::AtPath(folder_ + "/ask.sock", geteuid());
  ASSERT_TRUE(listener);
  std::optional<Event> answer;
  std::thread asker([&] { answer = launchevent::SendRequest(listener->Path(), Event{"KLDd", "dreq", {}}, 5000); });
  auto request = listener->ReceiveRequest(5000);
  ASSERT_TRUE(request);
  EXPECT_EQ(request->Taken().eventID, "dreq");
  Event reply{"KLDd", "drsp", {}};
  reply.AddText("data", "report");
  EXPECT_TRUE(request->Answer(reply));
  EXPECT_FALSE(request->Answer(reply));  // one answer per request
  asker.join();
  ASSERT_TRUE(answer);
  ASSERT_TRUE(answer->Find("data"));
  EXPECT_EQ(answer->Find("data")->text, "report");

  // A listener for another user takes no request of ours, and we send none
  // to it: the asker is left without an answer.
  auto other = Listener::AtPath(folder_ + "/other.sock", geteuid() + 1);
  ASSERT_TRUE(other);
  std::thread refused([&] { answer = launchevent::SendRequest(other->Path(), Event{"KLDd", "dreq", {}}, 2000); });
  EXPECT_FALSE(other->ReceiveRequest(2000));
  refused.join();
  EXPECT_FALSE(answer);
  ASSERT_EQ(log_.size(), 1u);
  EXPECT_EQ(log_[0].rfind("refused a launch event from process ", 0), 0u) << log_[0];
}

TEST_F(EventSocketTest, ARequestOfNobodyIsRefused) {
  if (!CanRunAsNobody()) GTEST_SKIP() << "needs root and runuser";
  std::optional<Listener> listener;
  ASSERT_NO_FATAL_FAILURE(SentToByNobody(listener));
  EXPECT_FALSE(listener->ReceiveRequest(1000));
  ExpectRefusedNobody();
}

TEST(ApplicationRegistryTest, EnclosingBundle) {
  EXPECT_EQ(launchevent::EnclosingBundle("/opt/A/B.app/Contents/MacOS/B"), "/opt/A/B.app");
  EXPECT_EQ(launchevent::EnclosingBundle("/opt/A/X.app/Y.app/Contents/MacOS/B"), "/opt/A/X.app/Y.app");
  EXPECT_EQ(launchevent::EnclosingBundle("/usr/bin/tool"), "");
  EXPECT_EQ(launchevent::EnclosingBundle("/.app"), "");
}

// The program of a bundle is the one its Info.plist names (the installed
// utility's is not named as its bundle); a bundle without one falls back on
// the bundle's name.
TEST(ApplicationRegistryTest, BundleExecutable) {
  char pattern[] = "/tmp/trv-registry-XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const std::filesystem::path root(pattern);
  const std::filesystem::path named = root / "QV Utility.app";
  std::filesystem::create_directories(named / "Contents/MacOS");
  std::ofstream(named / "Contents/MacOS/qv-utility") << "#!/bin/sh\n";
  std::ofstream(named / "Contents/Info.plist")
      << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
         "<key>CFBundleExecutable</key><string>qv-utility</string>"
         "<key>CFBundleIdentifier</key><string>com.example.named</string></dict></plist>\n";
  const std::filesystem::path bare = root / "Other.app";
  std::filesystem::create_directories(bare / "Contents/MacOS");

  EXPECT_EQ(launchevent::BundleExecutableAt(named.string()), (named / "Contents/MacOS/qv-utility").string());
  EXPECT_EQ(launchevent::BundleExecutableAt(bare.string()), (bare / "Contents/MacOS/Other").string());
  std::filesystem::remove_all(root);
}

}  // namespace
