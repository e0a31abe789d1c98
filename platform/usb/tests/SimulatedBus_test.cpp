// The simulated bus: what a scenario makes its devices answer, and the
// scenarios it refuses.
#include "DeviceChanges.h"
#include "SimulatedBus.h"

#include <gtest/gtest.h>

#include <poll.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <string>
#include <unistd.h>

namespace trvusb {
namespace {

// Builds small property lists, parses them into scenarios and checks the simulated bus through the
// same interface the system's bus offers. Plist wraps device dictionaries in the outer document,
// and Bus parses the result and makes the bus. The tests then claim interfaces and run reads,
// writes and control requests against the script, whose steps are used up in order, so the
// sequence of calls inside a test matters. Presence is driven by a flag file in a temporary
// folder, and Recorder collects what a watch reports about it. The last test feeds the parser
// faulty lists and checks its error texts.
std::string Plist(const std::string& body) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict><key>Devices</key><array>" + body +
         "</array></dict></plist>\n";
}

// One device for several tests. It has no Product key, which the descriptor test relies on.
// Address 129 is 0x81, the in endpoint, and 2 is the out endpoint. The read script is data, stall,
// timeout, unplug.
const char* kPrinter =
    "<dict><key>VendorID</key><integer>1234</integer><key>ProductID</key><integer>5</integer>"
    "<key>Manufacturer</key><string>Acme</string><key>SerialNumber</key><string>S1</string>"
    "<key>DeviceID</key><string>MFG:Acme;MDL:Jet 5;</string>"
    "<key>Interfaces</key><array><dict><key>Number</key><integer>0</integer><key>Class</key><integer>7</integer>"
    "<key>Subclass</key><integer>1</integer><key>Protocol</key><integer>2</integer><key>Endpoints</key><array>"
    "<dict><key>Address</key><integer>129</integer><key>MaxPacketSize</key><integer>512</integer></dict>"
    "<dict><key>Address</key><integer>2</integer></dict></array></dict></array>"
    "<key>Reads</key><array><dict><key>Data</key><data>QUJD</data></dict><dict><key>Stall</key><true/></dict>"
    "<dict><key>Timeout</key><true/></dict><dict><key>Unplug</key><true/></dict></array></dict>";

std::unique_ptr<USBBus> Bus(const std::string& body) {
  SimulatedScenario scenario;
  std::string error;
  std::string text = Plist(body);
  // EXPECT and not ASSERT, since the fatal form returns without a value and cannot stand in a
  // function that returns one.
  EXPECT_TRUE(ParseSimulatedScenario(reinterpret_cast<const std::uint8_t*>(text.data()), text.size(), scenario, error))
      << error;
  return MakeSimulatedBus(std::move(scenario), error);
}

TEST(SimulatedBus, DescriptorsStringsAndDeviceID) {
  auto bus = Bus(kPrinter);
  auto devices = bus->Devices();
  ASSERT_EQ(devices.size(), 1u);
  const DeviceDescriptor& d = devices[0]->Descriptor();
  EXPECT_EQ(d.vendorID, 1234);
  EXPECT_EQ(d.productID, 5);
  // The absent product string gets index 0, which in USB means no string, while the serial number
  // keeps index 3.
  EXPECT_EQ(d.manufacturerIndex, 1);
  EXPECT_EQ(d.productIndex, 0);
  EXPECT_EQ(d.serialIndex, 3);
  EXPECT_EQ(devices[0]->LocationID(), 0x01000000u);

  std::uint8_t buffer[256];
  std::size_t n = 0;
  // A standard request for a descriptor: type 3 (string) in the high byte of the value, index 1 in
  // the low byte, language 0x0409. "Acme" gives 2 + 4 * 2 = 10 bytes.
  ASSERT_EQ(devices[0]->ControlIn(0x80, 6, 0x0301, 0x0409, buffer, 256, 1000, n), Result::ok);
  ASSERT_EQ(n, 10u);  // header and four UTF-16 characters
  EXPECT_EQ(buffer[0], 10);
  EXPECT_EQ(buffer[2], 'A');
  // Index 2 would be the product string, which this device lacks, so the request stalls as on a
  // real device.
  EXPECT_EQ(devices[0]->ControlIn(0x80, 6, 0x0302, 0x0409, buffer, 256, 1000, n), Result::stall);

  ASSERT_EQ(devices[0]->ControlIn(0xA1, 0, 0, 0, buffer, 256, 1000, n), Result::ok);
  // The length field counts its own two bytes: 19 characters and 2 make 21. It is big-endian, so
  // the 21 stands in the second byte.
  ASSERT_EQ(n, 21u);
  EXPECT_EQ(buffer[1], 21);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer) + 2, 19), "MFG:Acme;MDL:Jet 5;");
  // Shorter buffers get the first bytes only.
  ASSERT_EQ(devices[0]->ControlIn(0xA1, 0, 0, 0, buffer, 4, 1000, n), Result::ok);
  EXPECT_EQ(n, 4u);
}

TEST(SimulatedBus, ScriptedReadsThenUnplug) {
  auto bus = Bus(kPrinter);
  auto device = bus->Devices().at(0);
  Result r;
  auto itf = device->Claim(0, r);
  ASSERT_TRUE(itf);
  Result again;
  EXPECT_FALSE(device->Claim(0, again));  // exclusive
  EXPECT_EQ(again, Result::busy);

  std::uint8_t buffer[8];
  std::size_t n = 0;
  // The script's data step holds three bytes. This read takes two, and the third stays for the
  // next read instead of being lost.
  ASSERT_EQ(itf->BulkRead(0x81, buffer, 2, 100, n), Result::ok);
  EXPECT_EQ(n, 2u);
  ASSERT_EQ(itf->BulkRead(0x81, buffer, 8, 100, n), Result::ok);
  EXPECT_EQ(n, 1u);
  EXPECT_EQ(buffer[0], 'C');
  EXPECT_EQ(itf->BulkRead(0x81, buffer, 8, 100, n), Result::stall);
  EXPECT_EQ(itf->BulkRead(0x81, buffer, 8, 20, n), Result::timeout);
  // A refused read uses up no step of the script: the unplug is still to come for the next read of
  // 0x81.
  EXPECT_EQ(itf->BulkRead(0x02, buffer, 8, 20, n), Result::invalid);  // an out endpoint
  ASSERT_EQ(itf->BulkWrite(0x02, buffer, 8, 0, n), Result::ok);
  EXPECT_EQ(n, 8u);
  // The unplug step. From here on the device is missing from the bus's list, and the interface
  // claimed earlier answers noDevice to writes as well.
  EXPECT_EQ(itf->BulkRead(0x81, buffer, 8, 20, n), Result::noDevice);
  EXPECT_TRUE(bus->Devices().empty());
  EXPECT_EQ(itf->BulkWrite(0x02, buffer, 8, 0, n), Result::noDevice);
}

// A printer whose device ID changes from request to request and whose
// writes are scripted: a short one, one that takes nothing, a stall.
const char* kScriptedPrinter =
    "<dict><key>DeviceIDs</key><array><string>MDL:A;</string><string>MDL:B;</string><string>MDL:C;S:0123;</string></"
    "array>"
    "<key>Interfaces</key><array><dict><key>Number</key><integer>0</integer><key>Class</key><integer>7</integer>"
    "<key>Endpoints</key><array><dict><key>Address</key><integer>2</integer></dict></array></dict></array>"
    "<key>Writes</key><array><dict><key>Accept</key><integer>3</integer></dict>"
    "<dict><key>Accept</key><integer>0</integer></dict><dict><key>Stall</key><true/></dict></array></dict>";

TEST(SimulatedBus, DeviceIDsInTurnAndScriptedWrites) {
  auto bus = Bus(kScriptedPrinter);
  auto device = bus->Devices().at(0);
  std::uint8_t buffer[64];
  std::size_t n = 0;
  // Returns the ID without its two length bytes, so a room of 4 leaves two characters.
  auto deviceID = [&](std::uint16_t room) {
    EXPECT_EQ(device->ControlIn(0xA1, 0, 0, 0, buffer, room, 1000, n), Result::ok);
    return std::string(reinterpret_cast<char*>(buffer) + 2, n - 2);
  };
  EXPECT_EQ(deviceID(64), "MDL:A;");
  EXPECT_EQ(deviceID(4), "MD");  // a request for its beginning does not move on
  EXPECT_EQ(deviceID(64), "MDL:B;");
  EXPECT_EQ(deviceID(64), "MDL:C;S:0123;");
  EXPECT_EQ(deviceID(64), "MDL:C;S:0123;");  // the last one stays

  Result r;
  auto itf = device->Claim(0, r);
  ASSERT_TRUE(itf);
  const std::uint8_t bytes[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  // The first three rows follow the script: 3 of 8 bytes taken, none taken but still a success, a
  // stall. The last two show that writes past the end of the script take everything.
  const struct {
    Result result;
    std::size_t transferred;
  } writes[] = {{Result::ok, 3}, {Result::ok, 0}, {Result::stall, 0}, {Result::ok, 8}, {Result::ok, 8}};
  for (const auto& expected : writes) {
    EXPECT_EQ(itf->BulkWrite(0x02, bytes, 8, 0, n), expected.result);
    EXPECT_EQ(n, expected.transferred);
  }
}

TEST(SimulatedBus, PresentWhileItsFileExists) {
  // A writable array, because mkdtemp replaces the X's in place with the name it made.
  char folder[] = "/tmp/usb-sim-XXXXXX";
  ASSERT_TRUE(mkdtemp(folder));
  std::string flag = std::string(folder) + "/plugged";
  auto bus = Bus("<dict><key>PresentWhile</key><string>" + flag + "</string></dict>");
  EXPECT_TRUE(bus->Devices().empty());
  std::FILE* f = std::fopen(flag.c_str(), "w");
  ASSERT_TRUE(f);
  std::fclose(f);
  // The same bus object sees the file appear and vanish: presence is looked up anew for each list,
  // without a watch.
  EXPECT_EQ(bus->Devices().size(), 1u);
  ::unlink(flag.c_str());
  EXPECT_TRUE(bus->Devices().empty());
  ::rmdir(folder);
}

// Turns a watch's callbacks into strings such as "+sim:0" that tests can compare. The watch keeps
// a pointer to it, so it must outlive the watch; the tests declare it first for that reason.
struct Recorder {
  std::vector<std::string> changes;
  // Static, because the watch takes a plain function and a context pointer; the context is the
  // Recorder.
  static void Note(void* context, DeviceWatch::Change change, const std::shared_ptr<USBDeviceHandle>& device) {
    static_cast<Recorder*>(context)->changes.push_back((change == DeviceWatch::Change::arrived ? "+" : "-") +
                                                       device->Identity());
  }
  // Waits for the watch's descriptors (at most 2 s), then handles its events.
  std::vector<std::string> Next(DeviceWatch& watch) {
    // Drops changes recorded earlier, so the answer holds only what this call has seen.
    changes.clear();
    std::vector<pollfd> fds;
    for (int fd : watch.EventDescriptors())
      fds.push_back({fd, POLLIN, 0});
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    // A wake that brings no change goes round again. After two seconds the empty list is returned,
    // so a missing notice fails the comparison and does not hang the test.
    while (changes.empty() && std::chrono::steady_clock::now() < until) {
      if (::poll(fds.data(), fds.size(), 100) > 0) watch.HandleEvents();
    }
    return changes;
  }
  // Makes the flag file and removes it: the device present while it exists
  // arrives and leaves.
  void PlugInAndOut(DeviceWatch& watch, const std::string& flag) {
    std::FILE* f = std::fopen(flag.c_str(), "w");
    ASSERT_TRUE(f);
    std::fclose(f);
    // The arrival must be seen before the file is removed; a polling watch would miss a file that
    // comes and goes between two looks.
    EXPECT_EQ(Next(watch), std::vector<std::string>{"+sim:0"});
    ::unlink(flag.c_str());
    EXPECT_EQ(Next(watch), std::vector<std::string>{"-sim:0"});
  }
};

TEST(SimulatedBus, WatchesAnnounceArrivalsAndRemovals) {
  char folder[] = "/tmp/usb-sim-XXXXXX";
  ASSERT_TRUE(mkdtemp(folder));
  const std::string flag = std::string(folder) + "/plugged";
  // The second device is attached from the start and unplugs itself on its first read.
  auto bus = Bus("<dict><key>PresentWhile</key><string>" + flag + "</string></dict>" + kPrinter);
  Recorder recorder;
  auto watch = bus->WatchDevices(Recorder::Note, &recorder);
  ASSERT_TRUE(watch);
  EXPECT_TRUE(watch->Announced());
  ASSERT_NO_FATAL_FAILURE(recorder.PlugInAndOut(*watch, flag));

  Result r;
  // The flag file is gone again, so the only device listed is the second one of the scenario. Its
  // identity is still "sim:1": the number follows the place in the scenario, not in the list.
  auto device = bus->Devices().at(0);
  auto itf = device->Claim(0, r);
  ASSERT_TRUE(itf);
  std::uint8_t buffer[8];
  std::size_t n = 0;
  // Runs through the script: three bytes, a stall, a timeout, and noDevice on the fourth read.
  while (itf->BulkRead(0x81, buffer, 8, 20, n) != Result::noDevice) {
  }
  EXPECT_EQ(recorder.Next(*watch), std::vector<std::string>{"-sim:1"});
  ::rmdir(folder);
}

TEST(SimulatedBus, APollingWatchTellsTheSameChanges) {
  char folder[] = "/tmp/usb-sim-XXXXXX";
  ASSERT_TRUE(mkdtemp(folder));
  const std::string flag = std::string(folder) + "/plugged";
  auto bus = Bus("<dict><key>PresentWhile</key><string>" + flag + "</string></dict>");
  Recorder recorder;
  // A 10 ms interval fits many looks into the two seconds that Next waits.
  auto watch = MakePollingWatch(*bus, 10, Recorder::Note, &recorder);
  ASSERT_TRUE(watch);
  EXPECT_FALSE(watch->Announced());
  ASSERT_NO_FATAL_FAILURE(recorder.PlugInAndOut(*watch, flag));
  ::rmdir(folder);
}

TEST(SimulatedBus, RefusedScenarios) {
  // A null text means that the document is built from the body at the same index. The first two
  // cases bring their own text, since their fault lies outside the device list.
  struct Case {
    const char* text;
    const char* error;
  } cases[] = {
      {"not a plist", "not a property list"},
      {"<?xml version=\"1.0\"?><plist version=\"1.0\"><dict/></plist>", "no \"Devices\" array"},
      {nullptr, "\"VendorID\" must be a number from 0 to 65535"},
      {nullptr, "a read needs"},
      {nullptr, "a write needs"},
      {nullptr, "\"Accept\" must be a number from 0"},
      {nullptr, "\"DeviceIDs\" must be an array of 1 to 4096 strings"},
      {nullptr, "\"DeviceIDs\" must hold UTF-8 strings"},
      {nullptr, "an interface must be a dictionary"},
      {nullptr, "a read must be a dictionary"},
      {nullptr, "\"Writes\" must be an array of at most 4096 writes"},
  };
  std::string bodies[] = {
      "",
      "",
      "<dict><key>VendorID</key><integer>70000</integer></dict>",
      "<dict><key>Reads</key><array><dict/></array></dict>",
      "<dict><key>Writes</key><array><dict/></array></dict>",
      "<dict><key>Writes</key><array><dict><key>Accept</key><integer>-1</integer></dict></array></dict>",
      "<dict><key>DeviceIDs</key><array/></dict>",
      "<dict><key>DeviceIDs</key><array><integer>1</integer></array></dict>",
      "<dict><key>Interfaces</key><array><integer>1</integer></array></dict>",
      "<dict><key>Reads</key><array><string>x</string></array></dict>",
      "<dict><key>Writes</key><string>x</string></dict>"};
  // Catches a case added to one array only; the order of the two must be kept by hand.
  static_assert(std::size(bodies) == std::size(cases));
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    std::string text = cases[i].text ? cases[i].text : Plist(bodies[i]);
    SimulatedScenario scenario;
    std::string error;
    EXPECT_FALSE(
        ParseSimulatedScenario(reinterpret_cast<const std::uint8_t*>(text.data()), text.size(), scenario, error));
    // Looks for a part of the message, so the parser may put more text around it.
    EXPECT_NE(error.find(cases[i].error), std::string::npos) << error;
  }
}

}  // namespace
}  // namespace trvusb
