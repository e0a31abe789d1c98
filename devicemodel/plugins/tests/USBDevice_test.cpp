// The connection type "USB" on the USB layer's simulated bus: a usb://
// service of the disc printer resolves through the device-access library
// with the shipped device description, and its print channel's bytes reach
// the printer (the scenario's write record).
#include <Core/DMDuplexDataChannel.h>
#include <Core/DMServiceInfo.h>

#include "channels/ADMChannelFactoryImp.h"

#include <testsupport/TempFolder.h>
#include <testsupport/TreePaths.h>

#include <gtest/gtest.h>

#include <CoreFoundation/TRVCFOwner.h>
#include <ObjectOwner.h>

#include <cstdlib>
#include <string>

namespace usb_test {
namespace {

// One disc printer on the bus, serial number U1, whose print interface
// (class 7, subclass 1, protocol 2) has a bulk pipe each way.
std::string Scenario(const std::string& record) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict><key>Devices</key><array><dict>"
         "<key>VendorID</key><integer>4660</integer><key>ProductID</key><integer>22136</integer>"
         "<key>Manufacturer</key><string>Varnholt</string><key>Product</key><string>Quenby</string>"
         "<key>SerialNumber</key><string>U1</string>"
         "<key>DeviceID</key><string>MFG:Varnholt;MDL:Quenby;CMD:PCL,PJL;SN:U1;</string>"
         "<key>Interfaces</key><array><dict><key>Class</key><integer>7</integer>"
         "<key>Subclass</key><integer>1</integer><key>Protocol</key><integer>2</integer><key>Endpoints</key><array>"
         "<dict><key>Address</key><integer>129</integer><key>MaxPacketSize</key><integer>512</integer></dict>"
         "<dict><key>Address</key><integer>1</integer><key>MaxPacketSize</key><integer>512</integer></dict>"
         "</array></dict></array>"
         "<key>Reads</key><array><dict><key>Data</key><data>cmVhZHk=</data></dict></array>"
         "<key>WriteRecord</key><string>" +
         record + "</string></dict></array></dict></plist>\n";
}

class USBDevice : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    folder_ = new testsupport::TempFolder();
    testsupport::WriteFile(*folder_ / "scenario.plist", Scenario(*folder_ / "written"));
    // The bus and the descriptions are chosen on first use, for the process.
    setenv("TRV_USB_SCENARIO", (*folder_ / "scenario.plist").c_str(), 1);
    setenv("TRV_SERVICES_ROOT", testsupport::BuildPath(TRV_PLUGINS_TEST_ROOT).c_str(), 1);
  }
  static void TearDownTestSuite() {
    delete folder_;
    folder_ = nullptr;
  }
  static testsupport::TempFolder* folder_;
};
testsupport::TempFolder* USBDevice::folder_ = nullptr;

class Waiter : public ADMServiceInfoDelegate {
 public:
  void serviceInfoDidResolve(ADMServiceInfo*) override { CFRunLoopStop(CFRunLoopGetCurrent()); }
  void serviceInfoDidNotResolve(ADMServiceInfo*, CFDictionaryRef) override { CFRunLoopStop(CFRunLoopGetCurrent()); }
};

// The service info of the URI after its resolution, or null.
ObjectOwner<ADMServiceInfo> Resolved(CFStringRef uri, double seconds, unsigned& state) {
  ObjectOwner<ADMServiceInfo> info(ADMServiceInfo::newServiceInfoWithURI(uri, kPrinterDeviceClass));
  state = 0;
  if (!info) return info;
  Waiter waiter;
  info->setDelegate(&waiter);
  info->resolveWithTimeout(seconds);
  CFRunLoopRunInMode(kCFRunLoopDefaultMode, seconds + 10, false);
  info->removeFromRunLoop(CFRunLoopGetCurrent(), kCFRunLoopDefaultMode);
  info->setDelegate(nullptr);
  state = info->serviceState();
  return info;
}

std::string Text(CFStringRef s) {
  char buffer[256] = "";
  if (s) CFStringGetCString(s, buffer, sizeof buffer, kCFStringEncodingUTF8);
  return buffer;
}

TEST_F(USBDevice, AUSBServiceOfTheAttachedPrinterResolvesAndAnAbsentOneDoesNot) {
  unsigned state = 0;
  ObjectOwner<ADMServiceInfo> info = Resolved(CFSTR("usb://Varnholt/Quenby?serial=U1"), 10, state);
  ASSERT_TRUE(info);
  EXPECT_EQ(state, 1u);
  ADMDeviceBase* device = info->device();
  ASSERT_NE(device, nullptr);
  EXPECT_EQ(Text(device->model()), "Quenby");
  EXPECT_EQ(Text(device->serialNumber()), "U1");
  TRVCFOwner<CFStringRef> id(device->newRetrievedDeviceIDWithTimeout(1));
  EXPECT_EQ(Text(id), "MFG:Varnholt;MDL:Quenby;CMD:PCL,PJL;SN:U1;");

  ObjectOwner<ADMServiceInfo> absent = Resolved(CFSTR("usb://Varnholt/Quenby?serial=U9"), 1, state);
  ASSERT_TRUE(absent);
  EXPECT_EQ(state, 2u);
  EXPECT_EQ(absent->device(), nullptr);
}

TEST_F(USBDevice, ThePrintChannelsBytesReachThePrinter) {
  unsigned state = 0;
  ObjectOwner<ADMServiceInfo> info = Resolved(CFSTR("usb://Varnholt/Quenby?serial=U1"), 10, state);
  ASSERT_EQ(state, 1u);
  ObjectOwner<ADMChannelFactoryImp> factory(new ADMChannelFactoryImp());
  ObjectOwner<ADMDuplexDataChannelBase> channel(factory->newDuplexDataChannelWithServiceInfo(info, CFSTR("PRINT")));
  ASSERT_TRUE(channel);
  ASSERT_TRUE(channel->open());
  EXPECT_EQ(channel->maxWritePacketSize(), 512u);
  // More than one slice of the transfer, then a short piece.
  std::string const job = "\x1b%-12345X@PJL\r\n" + std::string(40000, 'r') + "\x1b%-12345X";
  for (std::string const& piece : {job, std::string("end")}) {
    TRVCFOwner<CFDataRef> data(
        CFDataCreate(nullptr, reinterpret_cast<const UInt8*>(piece.data()), static_cast<CFIndex>(piece.size())));
    CFDictionaryRef error = nullptr;
    EXPECT_TRUE(channel->writeData(data, 5, &error));
    if (error) CFRelease(error);
  }
  // A read "up to" ends with the bytes the printer had.
  char buffer[64] = {};
  EXPECT_EQ(channel->readDataToBuffer(buffer, sizeof buffer, 2, nullptr), 5u);
  EXPECT_EQ(std::string(buffer), "ready");
  channel->close();
  EXPECT_EQ(testsupport::ReadFile(*folder_ / "written"), job + "end");
}

}  // namespace
}  // namespace usb_test
