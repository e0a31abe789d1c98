// trv-dm against the test plug-in's listeners: discover, resolve and send,
// and one error line with status 1 for URIs it cannot use.
#include "TestListener.h"

#include <gtest/gtest.h>
#include <testsupport/TreePaths.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

namespace tool_test {
namespace {

struct ToolRun {
  std::string out;
  int status = -1;
};

// Runs the tool with the arguments (a shell word each); standard error joins
// the output.
ToolRun Tool(const std::string& arguments) {
  ToolRun run;
  FILE* pipe = popen((testsupport::BuildPath(TRV_DM_TOOL) + " " + arguments + " 2>&1").c_str(), "r");
  if (!pipe) return run;
  char buffer[4096];
  std::size_t got;
  while ((got = fread(buffer, 1, sizeof buffer, pipe)) > 0)
    run.out.append(buffer, got);
  const int status = pclose(pipe);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

TEST(DeviceModelTool, DiscoverResolveAndSend) {
  setenv("TRV_TEST_IP_LISTENERS", "40101@50,40102@100", 1);
  ToolRun found = Tool("discover --timeout 0.3 --type IP");
  unsetenv("TRV_TEST_IP_LISTENERS");
  // Each listener offers every data-channel service; the lines come in order.
  const std::string expected =
      "socket://127.0.0.1:40101/ Echo - 1\n"
      "socket://127.0.0.1:40101/ Embedded Web Server - 1\n"
      "socket://127.0.0.1:40101/ Print - 1\n"
      "socket://127.0.0.1:40101/ QV-CONFIGURATION-DOWNLOAD - 1\n"
      "socket://127.0.0.1:40101/ QV-CONFIGURATION-UPLOAD - 1\n"
      "socket://127.0.0.1:40101/ Scan - 1\n";
  EXPECT_EQ(found.out.substr(0, expected.size()), expected);
  EXPECT_EQ(found.out.size(), 2 * expected.size());
  EXPECT_NE(found.out.find("socket://127.0.0.1:40102/ Print - 1\n"), std::string::npos);
  EXPECT_EQ(found.status, 0);

  dmtest::Listener device(dmtest::Peer::kDeviceID);
  const std::string uri = "socket://127.0.0.1:" + std::to_string(device.port()) + "/";
  ToolRun resolved = Tool("resolve " + uri);
  EXPECT_EQ(resolved.out, uri + " state 1 vendor Varnholt model Quenby name Quenby\n");
  EXPECT_EQ(resolved.status, 0);

  dmtest::Listener echo(dmtest::Peer::kEcho);
  // Of this process alone: other runs of the tests share the folder.
  const std::string file = ::testing::TempDir() + "trv-dm-send-" + std::to_string(getpid()) + ".bin";
  std::string bytes;
  for (int i = 0; i < 70000; ++i)
    bytes += static_cast<char>(i * 31 + 7);
  std::ofstream(file, std::ios::binary) << bytes;
  ToolRun sent = Tool("send socket://127.0.0.1:" + std::to_string(echo.port()) + "/ " + file);
  EXPECT_EQ(sent.status, 0) << sent.out.substr(0, 200);
  EXPECT_TRUE(echo.received() == bytes) << "the listener received the file byte for byte";
  EXPECT_TRUE(sent.out == bytes) << "the echo came back";
  std::remove(file.c_str());
}

TEST(DeviceModelTool, UnusableURIsGiveOneErrorLine) {
  for (const char* uri : {"'not a uri'", "usb://Acme/Jet?serial=1"}) {
    for (const std::string command : {"resolve ", "send "}) {
      ToolRun run = Tool(command + uri + (command == "send " ? " /dev/null" : ""));
      EXPECT_EQ(run.status, 1) << command << uri;
      EXPECT_EQ(run.out.find('\n'), run.out.size() - 1) << "one line: " << run.out;
      EXPECT_EQ(run.out.rfind("trv-dm: ", 0), 0u) << run.out;
    }
  }
}

}  // namespace
}  // namespace tool_test
