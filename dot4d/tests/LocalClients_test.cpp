// Local programs through the daemon's socket: a service opened by name
// with its data carried to the printer and back, an unknown name, the
// list of names, and the end of every connection when the engine stops.
// The printer's side is scripted on the test's thread; the server and its
// connections run on threads of their own.
#include "IPCServer.h"
#include "SocketName.h"
#include "ScriptedPeer.h"

#include "LocalSocketChannel.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <chrono>
#include <thread>

namespace dot4 {
namespace {

using Bytes = std::vector<std::uint8_t>;

Packet On(std::uint8_t psid, std::uint8_t ssid, std::uint8_t credit, Bytes payload) {
  return BuildPacket(psid, ssid, credit, payload.data(), payload.size());
}

class LocalClients : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(peer_.created, 0);
    peer_.Init(0);
    peer_.AnswerRegistry({{2, "PRINT"}, {9, "QV-SCAN"}});
    serial_ = "T" + std::to_string(getpid()) + "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name();
    ASSERT_EQ(Dot4PrepareSocketFolder(), "");
    server_.SetDeviceVendor("Acme", "Jet/5", serial_);
    stop_.lock();  // held as the engine thread holds it while its run loop runs
    serverThread_ = std::thread([this] { served_ = server_.RunWithStopMutex(&stop_); });
    char dir[] = "/tmp/dot4-clients-XXXXXX";
    ASSERT_TRUE(mkdtemp(dir));
    folder_ = dir;
    const std::string path =
        std::string(kDot4SocketFolder) + "/Acme_Jet-5_" + serial_ + "_QV-COMMAND_" + std::to_string(getpid());
    for (int i = 0; i < 2000 && !Exists(path); ++i)  // 20 s: only a server that never listens
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_TRUE(Exists(path));
    socketPath_ = path;
  }
  void TearDown() override {
    stop_.unlock();  // the engine thread has ended: the server stops
    if (serverThread_.joinable()) serverThread_.join();
    EXPECT_FALSE(Exists(socketPath_));
    std::system(("rm -rf " + folder_).c_str());
  }
  static bool Exists(const std::string& path) {
    struct stat info;
    return lstat(path.c_str(), &info) == 0;
  }
  // A client with its request sent.
  void Connect(si::LocalSocketChannel* client, const std::string& name, std::uint16_t socket = 0xFFFF) {
    ASSERT_EQ(si::LocalSocketChannel::LinkToServer(folder_.c_str(), socketPath_.c_str(), "test", client), 0);
    Bytes request(kRequestSize, 0);
    std::memcpy(request.data(), name.data(), std::min<std::size_t>(name.size(), 100));
    request[100] = static_cast<std::uint8_t>(socket >> 8);
    request[101] = static_cast<std::uint8_t>(socket);
    ASSERT_EQ(si::LocalSocketChannel::Send(client, request.data(), request.size()), 0);
  }
  // Plays the printer until `done` holds: opens are accepted, credit is
  // granted, and data is echoed back on its channel.
  template <typename Done>
  void Play(Done done) {
    for (int turn = 0; turn < 500 && !done(); ++turn) {
      for (const Packet& p : peer_.Written()) {
        if (p[0] == 0 && p[6] == kOpenChannel) {
          peer_.Send(On(0, 0, 1, {kReply | kOpenChannel, 0, p[7], p[8], 0x01, 0x00, 0x01, 0x00, 0, 4, 0, 4}));
        } else if (p[0] == 0 && p[6] == kCredit) {
          peer_.Send(On(0, 0, 1, {kReply | kCredit, 0, p[7], p[8]}));
        } else if (p[0] == 0 && p[6] == kCloseChannel) {
          closes_.push_back(p[7]);
          peer_.Send(On(0, 0, 1, {kReply | kCloseChannel, 0, p[7], p[8]}));
        } else if (p[0] != 0) {
          echoed_ += std::string(p.begin() + 6, p.end());
          peer_.Send(BuildPacket(p[0], p[1], 0, p.data() + 6, p.size() - 6));
        }
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }
  Bytes Receive(si::LocalSocketChannel* client, std::size_t size) {
    Bytes got;
    for (int i = 0; i < 100 && got.size() < size; ++i) {
      Play([&] { return si::LocalSocketChannel::IsDataAvailable(client, 1000); });
      Bytes piece(size - got.size());
      std::size_t length = piece.size();
      if (si::LocalSocketChannel::Receive(client, piece.data(), &length, 100000) == 0) {
        got.insert(got.end(), piece.begin(), piece.begin() + static_cast<long>(length));
      }
    }
    return got;
  }

  ScriptedPeer peer_;
  ADMIPCEngine server_{-1, 0};
  std::mutex stop_;
  std::thread serverThread_;
  std::atomic<bool> served_{false};
  std::string serial_, folder_, socketPath_, echoed_;
  std::vector<int> closes_;
};

TEST_F(LocalClients, ServiceByNameCarriesDataBothWays) {
  si::LocalSocketChannel client;
  Connect(&client, "PRINT");
  // Accepted: result 0, channel 1/2, 250 bytes each way.
  EXPECT_EQ(Receive(&client, 8), (Bytes{0, 0, 1, 2, 0, 250, 0, 250}));
  ASSERT_EQ(si::LocalSocketChannel::Send(&client, "ping", 4), 0);
  EXPECT_EQ(Receive(&client, 4), (Bytes{'p', 'i', 'n', 'g'}));
  EXPECT_EQ(echoed_, "ping");
  si::LocalSocketChannel::Close(&client);
  Play([&] { return !closes_.empty(); });
  EXPECT_EQ(closes_, std::vector<int>{1});  // CloseChannel for the client's channel
}

TEST_F(LocalClients, UnknownNamesAndTheListOfNames) {
  si::LocalSocketChannel unknown, list;
  Connect(&unknown, "QV-FAX");
  EXPECT_EQ(Receive(&unknown, 8), (Bytes{0, 10, 0, 0, 0, 0, 0, 0}));
  Connect(&list, "");
  const std::string names("PRINT\0QV-SCAN\0", 14);
  Bytes expected{0, 0, 0xFF, 0xFF, 0, 0, 0, 14};
  expected.insert(expected.end(), names.begin(), names.end());
  EXPECT_EQ(Receive(&list, expected.size()), expected);
  for (auto* c : {&unknown, &list})
    si::LocalSocketChannel::Close(c);
}

// A second server for the same printer finds the first by its listening
// socket, whatever the process is called, and leaves it alone.
TEST_F(LocalClients, ASecondServerLeavesTheFirstAlone) {
  ADMIPCEngine second(-1, 0);
  second.SetDeviceVendor("Acme", "Jet/5", serial_);
  std::mutex stop;  // not held: a server that started would end at once
  EXPECT_FALSE(second.RunWithStopMutex(&stop));
  EXPECT_TRUE(Exists(socketPath_));
  si::LocalSocketChannel list;
  Connect(&list, "");
  EXPECT_EQ(Receive(&list, 8).size(), 8u);  // the first still serves
  si::LocalSocketChannel::Close(&list);
}

TEST_F(LocalClients, EngineStopEndsEveryConnection) {
  si::LocalSocketChannel client;
  Connect(&client, "", 2);  // socket 2 by number
  EXPECT_EQ(Receive(&client, 8), (Bytes{0, 0, 1, 2, 0, 250, 0, 250}));
  {
    std::lock_guard<std::mutex> hold(Dot4EngineLock());
    Dot4EngineTearDown();  // as when the engine thread ends: every channel is told
  }
  Bytes byte(1);
  std::size_t length = 1;
  int result = 0;
  for (int i = 0; i < 50 && result != -21; ++i)
    result = si::LocalSocketChannel::Receive(&client, byte.data(), &length, 100000);
  EXPECT_EQ(result, -21);  // the daemon closed the connection
  si::LocalSocketChannel::Close(&client);
}

}  // namespace
}  // namespace dot4
