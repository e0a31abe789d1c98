// The transport on the USB layer, over the simulated bus: the interface
// found by its kind, the alternate setting chosen, a stall cleared, bytes
// both ways through transfers that complete on the run loop, the device
// ID, the end of a device that is unplugged (its failed read, or the
// bus's removal notice alone), and another holder of the interface waited
// out for about a second.
#include "DeviceGoneNotice.h"
#include "EngineLock.h"
#include "NoticeLines.h"
#include "Transport.h"

#include <CoreFoundation/CFRunLoop.h>
#include <CoreFoundation/CoreFoundation.h>
#include <usb/USBBus.h>

#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <thread>

namespace dot4 {
namespace {

// The bus is chosen once per process, at its first use: the scenario is
// named before anything runs and written before this file's tests use it.
const std::string& ScenarioPath() {
  static const std::string path = "/tmp/dot4-usb-" + std::to_string(getpid()) + ".plist";
  return path;
}
const bool kScenarioNamed = setenv(trvusb::kUSBScenarioVariable, ScenarioPath().c_str(), 1) == 0;

std::string WrittenPath() { return ScenarioPath() + ".written"; }
std::string PresentPath() { return ScenarioPath() + ".present"; }

struct RemoveFiles {
  ~RemoveFiles() {
    std::remove(ScenarioPath().c_str());
    std::remove(WrittenPath().c_str());
    std::remove(PresentPath().c_str());
  }
} gRemoveFiles;

// Interface 0: a printer-class setting, then the 1284.4 one as alternate 1.
std::string Device(int product, const std::string& reads, const std::string& presentWhile = "") {
  std::ostringstream d;
  d << "<dict>";
  if (!presentWhile.empty()) d << "<key>PresentWhile</key><string>" << presentWhile << "</string>";
  d << "<key>VendorID</key><integer>1234</integer><key>ProductID</key><integer>" << product << R"(</integer>
<key>LocationID</key><integer>18874368</integer>
<key>DeviceID</key><string>MFG:Acme;MDL:Jet;SN:U1;</string>
<key>WriteRecord</key><string>)"
    << WrittenPath() << R"(</string>
<key>Interfaces</key><array>
 <dict><key>Number</key><integer>0</integer><key>Alternate</key><integer>0</integer>
  <key>Class</key><integer>7</integer><key>Subclass</key><integer>1</integer><key>Protocol</key><integer>2</integer>
  <key>Endpoints</key><array><dict><key>Address</key><integer>1</integer></dict>
   <dict><key>Address</key><integer>130</integer></dict></array></dict>
 <dict><key>Number</key><integer>0</integer><key>Alternate</key><integer>1</integer>
  <key>Class</key><integer>255</integer><key>Subclass</key><integer>2</integer><key>Protocol</key><integer>1</integer>
  <key>Endpoints</key><array><dict><key>Address</key><integer>131</integer></dict>
   <dict><key>Address</key><integer>133</integer><key>Type</key><integer>3</integer></dict>
   <dict><key>Address</key><integer>4</integer></dict></array></dict>
</array><key>Reads</key><array>)"
    << reads << "</array></dict>";
  return d.str();
}

void WriteScenario() {
  static bool written = false;
  if (written) return;
  written = true;
  std::ofstream(ScenarioPath()) << R"(<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><dict><key>Devices</key><array>)"
                                << Device(5, R"(<dict><key>Stall</key><true/></dict>
<dict><key>Data</key><data>aGVsbG8=</data></dict><dict><key>Unplug</key><true/></dict>)")
                                << Device(7, "") << Device(8, "", PresentPath()) << "</array></dict></plist>\n";
}

struct Seen {
  std::vector<std::pair<int, std::size_t>> reads;
  std::vector<int> writes;
};
Seen& Events() {
  static Seen seen;
  return seen;
}

Dot4DeviceMatch Match(std::uint16_t product = 5, std::uint16_t alternate = 0xFFFF) {
  Dot4DeviceMatch m;
  m.vendorID = 1234;
  m.productID = product;
  m.locationID = 0x1200000;
  m.interfaceClass = 255;
  m.interfaceSubClass = 2;
  m.interfaceProtocol = 1;
  m.alternateSetting = alternate;
  return m;
}

int Open(const Dot4DeviceMatch& match, Dot4Transport** t) {
  return Dot4TransportOpen(
      &match, t, nullptr, [](void*, int status, std::size_t count) { Events().reads.emplace_back(status, count); },
      [](void*, int status) { Events().writes.push_back(status); }, nullptr);
}

// Runs the run loop until `done` or 10 s.
bool RunUntil(const std::function<bool()>& done) {
  for (int i = 0; i < 1000 && !done(); ++i)
    CFRunLoopRunInMode(kCFRunLoopDefaultMode, 0.01, true);
  return done();
}
void RunFor(int ms) {
  for (int i = 0; i < ms / 10; ++i)
    CFRunLoopRunInMode(kCFRunLoopDefaultMode, 0.01, true);
}

TEST(USBPipe, MovesBytesOnTheRunLoopUntilTheDeviceGoes) {
  ASSERT_TRUE(kScenarioNamed);
  WriteScenario();
  std::remove(WrittenPath().c_str());
  Events() = Seen();
  Dot4Transport* t = nullptr;
  NoticeLines lines;
  ASSERT_EQ(Open(Match(), &t), kTransportOK);

  Dot4DeviceIdentity identity;
  EXPECT_EQ(Dot4TransportReadDeviceIdentity(t, &identity), 0);
  EXPECT_EQ(identity.manufacturer, "Acme");
  EXPECT_EQ(identity.serialNumber, "U1");

  std::uint8_t buffer[64];
  const std::uint8_t bytes[] = {'a', 'b', 'c'};
  {
    std::lock_guard<std::mutex> hold(Dot4EngineLock());
    ASSERT_EQ(Dot4TransportRead(t, buffer, sizeof buffer, nullptr), kTransportOK);
    ASSERT_EQ(Dot4TransportWrite(t, bytes, sizeof bytes, nullptr), kTransportOK);
  }
  // The stalled read is cleared and reported empty; the next brings the data.
  ASSERT_TRUE(RunUntil([] { return Events().reads.size() == 1 && Events().writes.size() == 1; }));
  EXPECT_EQ(Events().reads[0], std::make_pair(0, std::size_t{0}));
  EXPECT_EQ(Events().writes[0], 0);
  std::stringstream written;
  written << std::ifstream(WrittenPath()).rdbuf();
  EXPECT_EQ(written.str(), "abc");  // on the out pipe of alternate setting 1
  {
    std::lock_guard<std::mutex> hold(Dot4EngineLock());
    ASSERT_EQ(Dot4TransportRead(t, buffer, sizeof buffer, nullptr), kTransportOK);
  }
  ASSERT_TRUE(RunUntil([] { return Events().reads.size() == 2; }));
  EXPECT_EQ(Events().reads[1], std::make_pair(0, std::size_t{5}));
  EXPECT_EQ(std::string(buffer, buffer + 5), "hello");
  {
    std::lock_guard<std::mutex> hold(Dot4EngineLock());
    ASSERT_EQ(Dot4TransportRead(t, buffer, sizeof buffer, nullptr), kTransportOK);
  }
  ASSERT_TRUE(RunUntil([] { return Events().reads.size() == 3; }));
  EXPECT_EQ(Events().reads[2].first, 15);  // unplugged: the engine stops on this
  RunFor(200);                             // the bus's removal notice comes too, and is not told again
  ASSERT_EQ(lines.Get().size(), 1u);
  EXPECT_EQ(lines.Get()[0], "the printer is gone (sim:0): the session ends");
  Dot4TransportClose(t);
}

// Nothing in flight: the bus's removal notice alone ends the session.
TEST(USBPipe, AnUnplugWithoutTransferEndsTheSessionWithItsLine) {
  ASSERT_TRUE(kScenarioNamed);
  WriteScenario();
  std::ofstream(PresentPath()) << "";
  static int gone;
  gone = 0;
  NoticeLines lines;
  Dot4DeviceMatch match = Match(8);
  Dot4Transport* t = nullptr;
  ASSERT_EQ(Dot4TransportOpen(&match, &t, &gone, nullptr, nullptr, [](void* count) { ++*static_cast<int*>(count); }),
            kTransportOK);
  RunFor(200);
  EXPECT_EQ(gone, 0);  // attached: no notice
  std::remove(PresentPath().c_str());
  EXPECT_TRUE(RunUntil([] { return gone > 0; }));
  EXPECT_EQ(gone, 1);
  ASSERT_EQ(lines.Get().size(), 1u);
  EXPECT_EQ(lines.Get()[0], "the printer is gone (sim:2): the session ends");
  Dot4TransportClose(t);
}

// A bus that announces no removals (libusb without hotplug) gives no
// device-gone notices, and one line says so.
TEST(USBPipe, WithoutRemovalNoticesOneLine) {
  class QuietBus final : public trvusb::USBBus {
   public:
    std::vector<std::shared_ptr<trvusb::USBDeviceHandle>> Devices() override { return {}; }
    std::unique_ptr<trvusb::DeviceWatch> WatchDevices(trvusb::DeviceWatch::Callback, void*) override { return nullptr; }
    const std::string& Error() const override { return error_; }
    std::string error_;
  } bus;
  NoticeLines lines;
  Dot4DeviceGoneNotice notice(bus, "usb:1:2", nullptr);
  EXPECT_FALSE(notice.Watching());
  ASSERT_EQ(lines.Get().size(), 1u);
  EXPECT_EQ(lines.Get()[0].rfind("no device-gone notices", 0), 0u) << lines.Get()[0];
}

TEST(USBPipe, FindsOnlyTheInterfaceAskedForAndWaitsOutItsHolder) {
  ASSERT_TRUE(kScenarioNamed);
  WriteScenario();
  const struct {
    Dot4DeviceMatch match;
    int code;
  } cases[] = {
      {Match(6), kTransportNotFound},     // no such product
      {Match(7, 0), kTransportNotFound},  // alternate 0 is of another kind
      {Match(7, 1), kTransportOK},
      {Match(7), kTransportOK},
  };
  for (const auto& c : cases) {
    Dot4Transport* t = nullptr;
    EXPECT_EQ(Open(c.match, &t), c.code);
    Dot4TransportClose(t);
  }

  // Another holder: waited out while it lets go within the second, else not found.
  std::shared_ptr<trvusb::USBDeviceHandle> device;
  for (const auto& d : trvusb::USBBus::Shared().Devices()) {
    if (d->Descriptor().productID == 7) device = d;
  }
  ASSERT_TRUE(device);
  trvusb::Result claimed;
  auto holder = device->Claim(0, claimed);
  ASSERT_TRUE(holder);
  Dot4Transport* t = nullptr;
  EXPECT_EQ(Open(Match(7), &t), kTransportNotFound);
  Dot4TransportClose(t);
  std::thread release([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    holder.reset();
  });
  EXPECT_EQ(Open(Match(7), &t), kTransportOK);
  release.join();
  Dot4TransportClose(t);
}

}  // namespace
}  // namespace dot4
