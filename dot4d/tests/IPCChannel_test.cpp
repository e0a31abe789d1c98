// The local socket channel's client side: client paths of one process, a
// link that waits for its server, the daemon finder and the launcher.
#include "IPCChannel.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

namespace dot4 {
namespace {

// Exercises the channel against real sockets, files and processes inside a new temporary folder
// for each test. SetUp makes the folder and TearDown deletes it with whatever is left in it, so
// tests never meet each other's paths. The tests judge results from outside the client: by the
// peer names the server sees, by which paths exist, and by what a launched shell writes down.
class ChannelRoles : public ::testing::Test {
 protected:
  void SetUp() override {
    char dir[] = "/tmp/dot4-roles-XXXXXX";
    ASSERT_TRUE(mkdtemp(dir));
    folder_ = dir;
  }
  void TearDown() override { std::system(("rm -rf " + folder_).c_str()); }
  bool Present(const std::string& path) const {
    struct stat info;
    return lstat(path.c_str(), &info) == 0;
  }
  std::string folder_;
};

TEST_F(ChannelRoles, ClientsOfOneProcessGetPathsOfTheirOwn) {
  const std::string server = folder_ + "/server";
  auto listening = ADMIPCChannel::InitServerChannel(server);
  ASSERT_TRUE(listening);
  // The first two ask for the same name, so the second finds the base path taken and gets "_1"
  // added; a null name becomes GENERIC.
  auto first = ADMIPCChannel::NewLinkedChannelToDaemon(server.c_str(), folder_.c_str(), "scan");
  auto second = ADMIPCChannel::NewLinkedChannelToDaemon(server.c_str(), folder_.c_str(), "scan");
  auto generic = ADMIPCChannel::NewLinkedChannelToDaemon(server.c_str(), folder_.c_str(), nullptr);
  ASSERT_TRUE(first && second && generic);
  const std::string base = folder_ + "/" + std::to_string(getpid()) + "_scan";
  EXPECT_TRUE(first->IsConnected());

  // The server sees each client's own path; a closed client's path goes.
  std::vector<std::string> peers;
  // All three clients linked before anything was accepted, so their connections wait in the queue
  // and come out in linking order, which the expected list relies on.
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(listening->IsDataAvailable(5));
    auto accepted = listening->CreateChannelWithAcceptedConnection();
    ASSERT_TRUE(accepted);
    peers.push_back(accepted->PeerName().value_or(""));
  }
  EXPECT_EQ(peers,
            (std::vector<std::string>{base, base + "_1", folder_ + "/" + std::to_string(getpid()) + "_GENERIC"}));
  first->Close();
  EXPECT_FALSE(Present(base));
  EXPECT_TRUE(Present(base + "_1"));

  // Paths over 104 bytes are refused, not cut.
  EXPECT_FALSE(ADMIPCChannel::InitClientWithChannelName(folder_ + "/" + std::string(110, 'c')));
  EXPECT_FALSE(ADMIPCChannel::NewLinkedChannelToDaemon(server.c_str(), folder_.c_str(), std::string(110, 's').c_str()));
}

TEST_F(ChannelRoles, LinkTriesAgainUntilTheServerListens) {
  const std::string server = folder_ + "/late";
  auto client = ADMIPCChannel::InitClientWithChannelName(folder_ + "/client");
  ASSERT_TRUE(client);
  EXPECT_FALSE(client->LinkToServerChannel(server, 0));  // one attempt
  EXPECT_FALSE(client->LinkToServerChannel(server, -1));
  std::unique_ptr<ADMIPCChannel> listening;
  // The server appears 300 ms into the wait, so the link has to survive refused attempts first.
  // The thread writes `listening`, hence the join before the test goes on.
  std::thread later([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    listening = ADMIPCChannel::InitServerChannel(server);
  });
  EXPECT_TRUE(client->LinkToServerChannel(server, 3));
  later.join();
  EXPECT_TRUE(client->IsConnected());
  EXPECT_FALSE(client->LinkToServerChannel(server, 3));  // already linked
}

TEST_F(ChannelRoles, FinderMatchesTheMadeSafePrefixOfALiveProcess) {
  std::string self;
  // Linux keeps at most 15 characters of a process name here, so the name is read back instead of
  // written out.
  std::getline(std::ifstream("/proc/self/comm"), self);
  const std::string live = "Acme_a-b_SN1_QV-COMMAND_" + std::to_string(getpid());
  // Only `live` fits: the others have a process id above Linux's limit, no number, no suffix at
  // all, or another serial number. The slash in "a/b" has to match as "a-b".
  for (const std::string& name :
       {std::string("Acme_a-b_SN1_QV-COMMAND_999999999"), std::string("Acme_a-b_SN1_QV-COMMAND_x"),
        std::string("Acme_a-b_SN1"), live, std::string("Acme_a-b_SN2_QV-COMMAND_") + std::to_string(getpid())}) {
    std::ofstream(folder_ + "/" + name) << "";
  }
  EXPECT_EQ(ADMIPCChannel::FindDaemon(self.c_str(), folder_.c_str(), "%s_%s_%s", "Acme", "a/b", "SN1"),
            folder_ + "/" + live);
  EXPECT_EQ(ADMIPCChannel::FindDaemon("trvdot4d", folder_.c_str(), "%s_%s_%s", "Acme", "a/b", "SN1"), std::nullopt);
  EXPECT_EQ(ADMIPCChannel::FindDaemon(self.c_str(), folder_.c_str(), "%s", "Other"), std::nullopt);
}

TEST_F(ChannelRoles, LaunchedProgramRunsAloneWithAnEmptyEnvironment) {
  const std::string out = folder_ + "/launched";
  setenv("TRV_LAUNCH_MARK", "inherited", 1);
  // Session id (field 6 of stat) and process id, then the environment.
  const std::string script =
      "set -- $(cat /proc/$$/stat);"
      "echo \"$6 $$\" > " +
      out + ".tmp; env >> " + out + ".tmp; mv " + out + ".tmp " + out;
  char* const arguments[] = {const_cast<char*>("sh"), const_cast<char*>("-c"), const_cast<char*>(script.c_str()),
                             nullptr};
  EXPECT_EQ(ADMIPCChannel::LaunchDaemon("/bin/sh", arguments), 0);
  unsetenv("TRV_LAUNCH_MARK");
  // Waits up to 5 s (500 times 10 ms). The script renames its finished .tmp file to this name, so
  // once the path is present its content is complete.
  for (int i = 0; i < 500 && !Present(out); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  std::ifstream launched(out);
  std::string session, pid;
  launched >> session >> pid;
  std::stringstream environment;
  environment << launched.rdbuf();
  // Without this check a missing file would leave both strings empty, and the comparison below
  // would pass.
  EXPECT_FALSE(pid.empty());
  EXPECT_EQ(session, pid);  // leader of a session of its own
  // Looks for the mark alone, because a shell may set variables such as PWD itself even when
  // started with none.
  EXPECT_EQ(environment.str().find("TRV_LAUNCH_MARK"), std::string::npos);
  EXPECT_EQ(ADMIPCChannel::LaunchDaemon(nullptr, arguments), -1);
}

}  // namespace
}  // namespace dot4
