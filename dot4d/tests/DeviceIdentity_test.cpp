// The printer's identity from its device ID, the string descriptors that
// stand in for missing fields, and the socket name made from it.
#include "DeviceIdentity.h"
#include "SocketName.h"

#include <gtest/gtest.h>

#include <map>

namespace dot4 {
namespace {

using Bytes = std::vector<std::uint8_t>;

// A device answering from tables; every request is noted.
struct Device {
  std::string deviceID;
  int lengthField = -1;  // the device's own length field; -1: the real one
  std::map<std::uint8_t, std::u16string> strings;
  Bytes descriptor = Bytes(18, 0);
  std::vector<std::pair<std::uint8_t, std::uint16_t>> asked;  // (request, length)

  Dot4ControlIn Control() {
    return [this](std::uint8_t type, std::uint8_t request, std::uint16_t value, std::uint16_t,
                  std::uint16_t length) -> std::optional<Bytes> {
      asked.emplace_back(request, length);
      if (type == 0xA1) {
        std::size_t field = lengthField >= 0 ? std::size_t(lengthField) : deviceID.size() + 2;
        Bytes reply{std::uint8_t(field >> 8), std::uint8_t(field)};
        reply.insert(reply.end(), deviceID.begin(), deviceID.end());
        if (reply.size() > length) reply.resize(length);
        return reply;
      }
      if (value == 0x0100) return descriptor;
      auto found = strings.find(std::uint8_t(value & 0xFF));
      if (found == strings.end()) return std::nullopt;
      Bytes reply{std::uint8_t(2 + 2 * found->second.size()), 3};
      for (char16_t c : found->second) {
        reply.push_back(std::uint8_t(c));
        reply.push_back(std::uint8_t(c >> 8));
      }
      return reply;
    };
  }
};

TEST(DeviceIdentity, FieldsFromTheDeviceID) {
  Device device;
  device.deviceID = "MFG: Acme;MDL:  Jet 5;SN:S1;CMD:ESC,1284.4;";
  Dot4DeviceIdentity identity;
  Dot4ReadDeviceIdentity(device.Control(), {}, &identity);
  EXPECT_EQ(identity.manufacturer, "Acme");
  EXPECT_EQ(identity.model, "Jet 5");
  EXPECT_EQ(identity.serialNumber, "S1");
  EXPECT_EQ(identity.commandSet, "ESC,1284.4");
  EXPECT_EQ(device.asked.size(), 1u);  // no descriptor read
}

TEST(DeviceIdentity, LongDeviceIDIsReadASecondTime) {
  Device device;
  device.deviceID = "MFG:Acme;MDL:Jet 5;SN:S1;DES:" + std::string(300 - 2 - 29, 'd') + ";";
  ASSERT_EQ(device.deviceID.size() + 2, 301u);
  std::optional<std::string> id = Dot4ReadDeviceID(device.Control(), {});
  ASSERT_TRUE(id);
  EXPECT_EQ(*id, device.deviceID);
  ASSERT_EQ(device.asked.size(), 2u);
  EXPECT_EQ(device.asked[0].second, 256);
  EXPECT_EQ(device.asked[1].second, 301);
}

TEST(DeviceIdentity, LengthFieldsBeyondTheBytesSent) {
  const struct {
    int field;
    std::optional<std::string> id;
  } rows[] = {
      {1, std::nullopt},                   // too short to hold anything
      {0, std::nullopt}, {200, "MFG:A;"},  // claims more than was sent: only what was sent
      {4, "MF"},                           // claims less: only what it claims
      {60000, "MFG:A;"},                   // asked again; still only what was sent
  };
  for (const auto& row : rows) {
    Device device;
    device.deviceID = "MFG:A;";
    device.lengthField = row.field;
    EXPECT_EQ(Dot4ReadDeviceID(device.Control(), {}), row.id) << row.field;
  }
}

TEST(DeviceIdentity, StringDescriptorsStandInForMissingFields) {
  Device device;
  device.deviceID = "MANUFACTURER:Acme;MODEL:Jet 5;";
  device.descriptor[14] = 1;
  device.descriptor[15] = 2;
  device.descriptor[16] = 3;
  device.strings = {{1, u"Other"}, {2, u"Other model"}, {3, std::u16string(u"AB\0C", 4)}};
  Dot4DeviceIdentity identity;
  Dot4ReadDeviceIdentity(device.Control(), {}, &identity);
  EXPECT_EQ(identity.manufacturer, "Acme");
  EXPECT_EQ(identity.model, "Jet 5");
  EXPECT_EQ(identity.serialNumber, "ABC");  // zero bytes removed

  // No device ID at all: every field from the descriptors.
  device.lengthField = 1;
  Dot4ReadDeviceIdentity(device.Control(), {}, &identity);
  EXPECT_EQ(identity.manufacturer, "Other");
  EXPECT_EQ(identity.model, "Other model");
  EXPECT_FALSE(identity.hasCommandSet);
  // Index 0 is never asked for; a descriptor the device does not have.
  EXPECT_FALSE(Dot4ReadStringDescriptor(device.Control(), 0, 0x0409));
  EXPECT_FALSE(Dot4ReadStringDescriptor(device.Control(), 9, 0x0409));
}

TEST(DeviceIdentity, SocketNamesStayInTheirFolder) {
  const struct {
    const char* manufacturer;
    const char* model;
    const char* serial;
    const char* prefix;
  } rows[] = {
      {"Acme", "Jet 5", "S1", "Acme_Jet 5_S1"},
      {"../x", "a/b", "S1", "-x_a-b_S1"},
      {"..", "../../etc", "..", "_--etc_"},
      {"A\0B", "M", "S", "A_M_S"},
      {"A\nc\x01me", "M\x7f\xc2\x85", "S\xc3\xbc", "Acme_M_S\xc3\xbc"},  // controls go, printable UTF-8 stays
  };
  for (const auto& row : rows) {
    const std::string prefix = Dot4SocketPrefix(row.manufacturer, row.model, row.serial);
    EXPECT_EQ(prefix, row.prefix) << row.manufacturer;
    const std::string path = Dot4SocketPath(prefix, 42);
    EXPECT_EQ(path.rfind('/'), 13u) << path;  // one file name inside /run/trvdot4d
    EXPECT_EQ(path.find(".."), std::string::npos) << path;
  }
  EXPECT_EQ(Dot4SocketPath("Acme_Jet 5_S1", 42), "/run/trvdot4d/Acme_Jet 5_S1_QV-COMMAND_42");
}

}  // namespace
}  // namespace dot4
