// Local socket channels: path limits, client names, receiving in pieces,
// connecting without a server, and finding a daemon's socket.
#include "LocalSocketChannel.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <thread>

namespace si {
namespace {

// The times this thread gave up the processor to wait.
long VoluntarySwitches() {
  rusage usage{};
  getrusage(RUSAGE_THREAD, &usage);
  return usage.ru_nvcsw;
}

class LocalSockets : public ::testing::Test {
 protected:
  void SetUp() override {
    char dir[] = "/tmp/lsc-XXXXXX";
    ASSERT_TRUE(mkdtemp(dir));
    folder_ = dir;
  }
  void TearDown() override { std::system(("rm -rf " + folder_).c_str()); }
  // A path of exactly `size` characters inside the folder.
  std::string PathOf(std::size_t size) {
    std::string path = folder_ + "/";
    path += std::string(size - path.size(), 'p');
    return path;
  }
  std::string folder_;
};

TEST_F(LocalSockets, PathsUpTo104Characters) {
  LocalSocketChannel server;
  EXPECT_EQ(LocalSocketChannel::Create(&server, PathOf(105).c_str(), 0), -12);
  EXPECT_EQ(LocalSocketChannel::Create(&server, "", 0), -12);
  ASSERT_EQ(LocalSocketChannel::Create(&server, PathOf(104).c_str(), 0), 0);
  EXPECT_EQ(server.state, LocalSocketChannel::kListening);
  EXPECT_EQ(LocalSocketChannel::Create(&server, PathOf(104).c_str(), 0), -12);  // already made
  LocalSocketChannel::Close(&server);
  struct stat info;
  EXPECT_NE(lstat(PathOf(104).c_str(), &info), 0);  // its file went with it
}

TEST_F(LocalSockets, ClientsReceiveInPiecesOf2048) {
  const std::string serverPath = folder_ + "/server";
  LocalSocketChannel server, first, second, accepted;
  ASSERT_EQ(LocalSocketChannel::Create(&server, serverPath.c_str(), 0), 0);
  ASSERT_EQ(LocalSocketChannel::LinkToServer(folder_.c_str(), serverPath.c_str(), "tool", &first), 0);
  ASSERT_EQ(LocalSocketChannel::LinkToServer(folder_.c_str(), serverPath.c_str(), "tool", &second), 0);
  const std::string base = folder_ + "/" + std::to_string(getpid()) + "_tool";
  EXPECT_EQ(first.path, base);
  EXPECT_EQ(second.path, base + "_1");
  ASSERT_EQ(LocalSocketChannel::Accept(&server, &accepted), 0);
  EXPECT_EQ(LocalSocketChannel::CopyPeerName(&accepted), base);

  // 3000 bytes sent as 2048, then 952 a moment later: one receive takes both.
  std::vector<std::uint8_t> data(3000);
  for (std::size_t i = 0; i < data.size(); ++i)
    data[i] = static_cast<std::uint8_t>(i * 7);
  ASSERT_EQ(LocalSocketChannel::Send(&first, data.data(), 2048), 0);
  std::thread later([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    LocalSocketChannel::Send(&first, data.data() + 2048, 952);
  });
  std::vector<std::uint8_t> got(5000);
  std::size_t length = got.size();
  EXPECT_EQ(LocalSocketChannel::Receive(&accepted, got.data(), &length, 2000000), 0);
  later.join();
  ASSERT_EQ(length, 3000u);
  EXPECT_TRUE(std::equal(data.begin(), data.end(), got.begin()));

  // Nothing waiting: a time-out; -1 asks without waiting and answers it too.
  length = got.size();
  EXPECT_EQ(LocalSocketChannel::Receive(&accepted, got.data(), &length, 100000), -14);
  EXPECT_FALSE(LocalSocketChannel::IsDataAvailable(&accepted, -1));
  EXPECT_EQ(LocalSocketChannel::Send(&first, nullptr, 1), -12);
  EXPECT_EQ(LocalSocketChannel::Send(&server, data.data(), 1), -25);

  // Send buffers: a small size is raised to 2048; more than fits would block.
  ASSERT_GT(LocalSocketChannel::SetSendBufferSize(&first, 100), 0);
  // What the first call set, as the system keeps it (doubled, with a floor of its own).
  EXPECT_GE(LocalSocketChannel::SetSendBufferSize(&first, 8192), 2 * 2048);
  EXPECT_EQ(LocalSocketChannel::PacketWouldBlock(&first, 1u << 20), 1);
  EXPECT_EQ(LocalSocketChannel::PacketWouldBlock(&first, 100), 0);
  EXPECT_EQ(LocalSocketChannel::PacketWouldBlock(&first, 0), 0);

  // The peer closing ends a receive with -21 and closes the channel.
  LocalSocketChannel::Close(&first);
  length = got.size();
  EXPECT_EQ(LocalSocketChannel::Receive(&accepted, got.data(), &length, 1000000), -21);
  EXPECT_EQ(accepted.descriptor, -1);
  for (LocalSocketChannel* c : {&second, &server})
    LocalSocketChannel::Close(c);
}

TEST_F(LocalSockets, ConnectWithoutServerTriesOnceForMinusOne) {
  LocalSocketChannel client;
  ASSERT_EQ(LocalSocketChannel::Create(&client, (folder_ + "/client").c_str(), 1), 0);
  // A retry waits 100 ms first: a wait is a voluntary switch of this thread,
  // which a refused connect alone never makes (a busy machine's preemptions
  // count apart), however long the call takes.
  const long waitsBefore = VoluntarySwitches();
  EXPECT_EQ(LocalSocketChannel::Connect(&client, (folder_ + "/nobody").c_str(), -1), -1);
  EXPECT_EQ(VoluntarySwitches(), waitsBefore) << "it waited for a retry";
  EXPECT_EQ(LocalSocketChannel::Connect(&client, (folder_ + "/nobody").c_str(), -2), -12);
  LocalSocketChannel::Close(&client);
}

TEST_F(LocalSockets, DaemonSocketsFoundByPrefixAndRunningProcess) {
  std::string self;
  std::getline(std::ifstream("/proc/self/comm"), self);
  const std::string mine = folder_ + "/Acme_a-b_S1_QV-COMMAND_" + std::to_string(getpid());
  std::ofstream(mine).put('x');
  std::ofstream(folder_ + "/Acme_a-b_S1_QV-COMMAND_999999999").put('x');  // no such process
  EXPECT_EQ(FindDaemonSocket(folder_.c_str(), self.c_str(), "%s_%s_%s", "Acme", "a/b", "S1"), mine);
  EXPECT_FALSE(FindDaemonSocket(folder_.c_str(), "other", "%s_%s_%s", "Acme", "a/b", "S1"));
  EXPECT_TRUE(IsProcessRunning(getpid(), self.c_str()));
  std::vector<ProcessEntry> table;
  ASSERT_EQ(ListProcesses(&table), 0);
  EXPECT_TRUE(std::any_of(table.begin(), table.end(), [](const ProcessEntry& e) { return e.pid == getpid(); }));
}

}  // namespace
}  // namespace si
