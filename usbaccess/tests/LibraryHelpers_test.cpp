// The library's helpers that no exported function calls: device-ID checks,
// escaped CF strings, a printer's 1284.4 interfaces, and the discovery
// thread's autorelease pool.
#include "Address.h"
#include "AddressText.h"
#include "CocoaWrapper.h"
#include "Device.h"
#include "DeviceDescriptionLibrary.h"
#include "DiscoveryThread.h"
#include "USBDevice.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace si {
namespace {

std::string FromCF(CFStringRef string) {
  Text text = CopyUTF8(string);
  return text ? *text : std::string("(null)");
}

// The first three failing rows each leave out one of the three fields, so a check that ignores one
// of them shows. The passing rows cover short keys, long keys, lower case, and a last field
// without its semicolon.
TEST(LibraryHelpers, ValidDeviceIDsNameCommandSetModelAndMaker) {
  const struct {
    const char* id;
    bool valid;
  } rows[] = {
      {"MFG:Acme;MDL:Jet 5;CMD:ESC;", true},
      {"MANUFACTURER:Acme;MODEL:Jet 5;COMMAND SET:ESC", true},
      {"mfg:Acme;mdl:Jet 5;cmd:ESC;", true},
      {"MFG:Acme;MDL:Jet 5;", false},
      {"MFG:Acme;CMD:ESC;", false},
      {"MDL:Jet 5;CMD:ESC;", false},
      {"", false},
  };
  for (const auto& row : rows) {
    CFStringRef id = CFStringCreateWithCString(nullptr, row.id, kCFStringEncodingUTF8);
    EXPECT_EQ(IsValidDeviceID(id), row.valid) << row.id;
    CFRelease(id);
  }
  EXPECT_FALSE(IsValidDeviceID(nullptr));
}

// An escaped name must carry none of the characters that divide an address, and unescaping must
// give back the same bytes, those of a two-byte UTF-8 character included.
TEST(LibraryHelpers, EscapedCFStrings) {
  CFStringRef name = CFStringCreateWithCString(nullptr, "a/b?c=d&e f\xC3\xA9", kCFStringEncodingUTF8);
  CFStringRef escaped = CreateEscapedCFString(name);
  ASSERT_TRUE(escaped);
  const std::string text = FromCF(escaped);
  EXPECT_EQ(text.find_first_of("/?=&"), std::string::npos) << text;
  EXPECT_EQ(UnescapeAddressText(text), std::string("a/b?c=d&e f\xC3\xA9"));
  CFRelease(escaped);
  CFRelease(name);
  CFStringRef tooLong =
      CFStringCreateWithCString(nullptr, std::string(kMaxAddressNameBytes + 1, 'x').c_str(), kCFStringEncodingUTF8);
  EXPECT_FALSE(CreateEscapedCFString(tooLong));
  CFRelease(tooLong);
  EXPECT_FALSE(CreateEscapedCFString(nullptr));
}

// The tests' root with the library's resources, and a simulated bus.
class AttachedPrinters : public ::testing::Test {
 protected:
  // Both variables have to be set and the scenario file closed before a test touches the library
  // or the bus. mkdtemp writes the chosen name over the X's, hence a writable array instead of a
  // pointer to a literal.
  static void SetUpTestSuite() {
    const char* binary = std::getenv("TRV_BINARY_DIR");
    ASSERT_TRUE(binary) << "TRV_BINARY_DIR is not set";
    setenv("TRV_SERVICES_ROOT", (std::string(binary) + "/usbaccess/tests/root").c_str(), 1);
    char folder[] = "/tmp/si-helpers-XXXXXX";
    ASSERT_TRUE(mkdtemp(folder));
    scenario_ = std::string(folder) + "/scenario.plist";
    FILE* f = std::fopen(scenario_.c_str(), "w");
    ASSERT_TRUE(f);
    std::fputs(kScenario, f);
    std::fclose(f);
    setenv("TRV_USB_SCENARIO", scenario_.c_str(), 1);
  }
  static void TearDownTestSuite() {
    // rmdir takes only an empty folder, so the file goes first; the folder's name is the
    // scenario's path up to the last slash.
    std::remove(scenario_.c_str());
    rmdir(scenario_.substr(0, scenario_.rfind('/')).c_str());
  }

  // Both printers report the same vendor ID, product ID, maker and model, so the serial numbers S1
  // and S2 are what FindDevice has to tell them apart by.
  static constexpr const char* kScenario =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict><key>Devices</key><array>"
      // A printer with a printer-class interface and a 1284.4 one.
      "<dict><key>VendorID</key><integer>1234</integer><key>ProductID</key><integer>5</integer>"
      "<key>LocationID</key><integer>336592896</integer>"
      "<key>SerialNumber</key><string>S1</string>"
      "<key>DeviceID</key><string>MFG:Acme;MDL:Jet 5;SN:S1;</string>"
      "<key>Interfaces</key><array>"
      "<dict><key>Number</key><integer>0</integer><key>Class</key><integer>7</integer>"
      "<key>Subclass</key><integer>1</integer><key>Protocol</key><integer>2</integer></dict>"
      "<dict><key>Number</key><integer>1</integer><key>Class</key><integer>255</integer>"
      "<key>Subclass</key><integer>2</integer><key>Protocol</key><integer>1</integer></dict>"
      "</array></dict>"
      // The same model without the 1284.4 interface.
      "<dict><key>VendorID</key><integer>1234</integer><key>ProductID</key><integer>5</integer>"
      "<key>SerialNumber</key><string>S2</string>"
      "<key>DeviceID</key><string>MFG:Acme;MDL:Jet 5;SN:S2;</string>"
      "<key>Interfaces</key><array>"
      "<dict><key>Number</key><integer>0</integer><key>Class</key><integer>7</integer>"
      "<key>Subclass</key><integer>1</integer><key>Protocol</key><integer>2</integer></dict>"
      "</array></dict>"
      "</array></dict></plist>\n";
  static std::string scenario_;
};

std::string AttachedPrinters::scenario_;

// S1 has the interface of class 255, subclass 2, so one entry is listed. S2 is found but appends
// nothing, and S9 already ends at FindDevice; both answer -1.
TEST_F(AttachedPrinters, Dot4InterfacesOfAPrinter) {
  const struct {
    const char* address;
    int answer;
  } rows[] = {
      {"usb://Acme/Jet 5?serial=S1", 0},
      {"usb://Acme/Jet 5?serial=S2", -1},  // no 1284.4 interface
      {"usb://Acme/Jet 5?serial=S9", -1},  // not attached
  };
  for (const auto& row : rows) {
    Address* parsed = nullptr;
    ASSERT_EQ(CreateAddressFromString(row.address, &parsed), kOK) << row.address;
    std::unique_ptr<Address> address(parsed);
    // The provider keeps a bare pointer to the address, so it is declared after the address and
    // destroyed before it.
    std::unique_ptr<USBDevice> usb(new USBDevice);
    // Attaching needs only the model's entry in the library, so it succeeds for S9 too, although
    // no such printer is on the bus.
    ASSERT_EQ(usb->Attach(address.get(), nullptr), kOK) << row.address;
    USBDeviceIDs ids;
    std::vector<Dot4Interface> list;
    EXPECT_EQ(usb->ListDot4Interfaces(&ids, &list), row.answer) << row.address;
    if (row.answer == 0) {
      EXPECT_EQ(ids.vendorID, 1234);
      EXPECT_EQ(ids.productID, 5);
      EXPECT_EQ(ids.locationID, 336592896u);
      ASSERT_EQ(list.size(), 1u);
      EXPECT_EQ(list[0].interfaceClass, 255);
      EXPECT_EQ(list[0].interfaceSubclass, 2);
      EXPECT_EQ(list[0].interfaceProtocol, 1);
    } else {
      EXPECT_TRUE(list.empty());
    }
    EXPECT_EQ(usb->ListDot4Interfaces(nullptr, &list), -1);
  }
}

// Counts the open pools before, during and after the thread's life: 0, 1 and 0. LoadCocoaWrapper
// must come first, since RTLD_NOLOAD gives a handle only for a library already loaded.
TEST_F(AttachedPrinters, DiscoveryThreadRunsInsideAnAutoreleasePool) {
  ASSERT_TRUE(LoadCocoaWrapper());
  // The stand-in bundle counts its open pools.
  const std::string executable =
      DescriptionSources::System().resources + "/CocoaWrapper.bundle/Contents/MacOS/CocoaWrapper";
  void* wrapper = dlopen(executable.c_str(), RTLD_NOW | RTLD_NOLOAD);
  ASSERT_TRUE(wrapper) << dlerror();
  using Count = int (*)();
  // Static, so the lambda below can name it without a capture; its context pointer is taken up by
  // the result.
  static Count openPools = nullptr;
  openPools = reinterpret_cast<Count>(dlsym(wrapper, "CocoaWrapperOpenPools"));
  ASSERT_TRUE(openPools);

  EXPECT_EQ(openPools(), 0);
  DiscoveryThread* thread = AcquireDiscoveryThread();
  ASSERT_TRUE(thread);
  // Starts at a value no count of pools can have, so a body that never ran is not taken for an
  // answer.
  int inside = -1;
  ASSERT_TRUE(thread->Perform([](void* context) { *static_cast<int*>(context) = openPools(); }, &inside));
  EXPECT_EQ(inside, 1);
  // The release has to end the thread before the next count, or its pool would still be open.
  ReleaseDiscoveryThread();
  EXPECT_EQ(openPools(), 0);  // drained when the thread ended
  // Gives back the reference that dlopen took, which it does even with RTLD_NOLOAD.
  dlclose(wrapper);
}

}  // namespace
}  // namespace si
