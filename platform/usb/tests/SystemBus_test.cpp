// The system's bus over libusb, enumerating a printer that umockdev makes
// up (tests/umockdev/printer.umockdev). Outside umockdev-run it is skipped:
// no printer is attached here.
#include "SystemBus.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace trvusb {
namespace {

TEST(SystemBusUnderMock, EnumeratesThePrinterWithItsInterfaces) {
  if (!std::getenv("UMOCKDEV_DIR")) GTEST_SKIP() << "runs under umockdev-run";
  std::unique_ptr<USBBus> bus = MakeSystemBus();
  ASSERT_TRUE(bus->Error().empty()) << bus->Error();
  const auto devices = bus->Devices();
  ASSERT_EQ(devices.size(), 1u);
  const USBDeviceHandle& printer = *devices[0];
  EXPECT_EQ(printer.Descriptor().vendorID, 1234);
  EXPECT_EQ(printer.Descriptor().productID, 5);
  EXPECT_EQ(printer.Descriptor().serialIndex, 3);
  // Bus 1 in the top byte, port 2 in the next nibble.
  EXPECT_EQ(printer.LocationID(), 0x01200000u);
  EXPECT_EQ(printer.ConfigurationValue(), 1);
  const auto interfaces = printer.Interfaces();
  ASSERT_EQ(interfaces.size(), 2u);
  EXPECT_EQ(interfaces[0].interfaceClass, 7);
  EXPECT_EQ(interfaces[0].subclass, 1);
  EXPECT_EQ(interfaces[0].protocol, 2);
  ASSERT_EQ(interfaces[0].endpoints.size(), 2u);
  EXPECT_EQ(interfaces[0].endpoints[0].address, 0x81);
  EXPECT_EQ(interfaces[0].endpoints[1].maxPacketSize, 512);
  EXPECT_EQ(interfaces[1].number, 1);
  EXPECT_EQ(interfaces[1].interfaceClass, 255);

  // libusb announces arrivals and removals here: no looking at the bus.
  auto watch = bus->WatchDevices([](void*, DeviceWatch::Change, const std::shared_ptr<USBDeviceHandle>&) {}, nullptr);
  ASSERT_TRUE(watch);
  EXPECT_TRUE(watch->Announced());
  EXPECT_GE(watch->EventDescriptors().size(), 2u);
  watch->HandleEvents();
}

}  // namespace
}  // namespace trvusb
