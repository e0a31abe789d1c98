// The printer browser's USB side: the printer dictionary of a USB printer,
// and the plug-in through the framework on the simulated bus, where the
// printer arrives and leaves with a file.
#include <usbbrowser/USBPrinterBrowser.h>

#include <qvpdm/PrinterBrowser.h>

#include <CoreFoundation/CFArray.h>
#include <CoreFoundation/CFString.h>
#include <CoreFoundation/TRVCFOwner.h>

#include <gtest/gtest.h>
#include <testsupport/TempFolder.h>
#include <testsupport/TreePaths.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// A null dictionary, an absent key and a value that is no string all read as "(none)"; a string
// that does not fit the buffer reads as "(not text)".
std::string Text(CFDictionaryRef dictionary, CFStringRef key) {
  const void* value = dictionary ? CFDictionaryGetValue(dictionary, key) : nullptr;
  if (!value || CFGetTypeID(value) != CFStringGetTypeID()) return "(none)";
  char buffer[1024];
  return CFStringGetCString(static_cast<CFStringRef>(value), buffer, sizeof buffer, kCFStringEncodingUTF8)
             ? buffer
             : "(not text)";
}

TEST(USBPrinterDictionary, NamesThePrinterAsTheSelectorReadsIt) {
  // The first row has no friendly name, so the model is expected in its place. The second has no
  // device ID, and its spaces and reserved characters must come out escaped in the URI.
  struct Row {
    usbbrowser::USBPrinter printer;
    const char *uri, *name, *deviceID;
  } rows[] = {
      {{"Varnholt", "Quenby", "U1", std::nullopt, std::string("MFG:Varnholt;MDL:Quenby;SN:U1;")},
       "usb://Varnholt/Quenby?serial=U1",
       "Quenby",
       "MFG:Varnholt;MDL:Quenby;SN:U1;"},
      {{"Maker Inc", "Disc 1", "A/B?C=D", std::string("Desk printer"), std::nullopt},
       "usb://Maker%20Inc/Disc%201?serial=A%2FB%3FC%3DD",
       "Desk printer",
       "(none)"},
  };
  for (const Row& row : rows) {
    TRVCFOwner<CFDictionaryRef> printer(usbbrowser::CreatePrinterDictionary(row.printer));
    ASSERT_TRUE(printer.get());
    EXPECT_EQ(Text(printer.get(), CFSTR("ConnectionType")), "USB");
    EXPECT_EQ(Text(printer.get(), CFSTR("Model")), row.printer.model);
    EXPECT_EQ(Text(printer.get(), CFSTR("DeviceURI")), row.uri);
    EXPECT_EQ(Text(printer.get(), CFSTR("UserFriendlyName")), row.name);
    EXPECT_EQ(Text(printer.get(), CFSTR("DeviceID")), row.deviceID);
  }
  // The byte 0xFF occurs nowhere in UTF-8, so the model cannot become a string, and no dictionary
  // comes back rather than one without a model.
  EXPECT_EQ(usbbrowser::CreatePrinterDictionary({"V", "\xff", "S", std::nullopt, std::nullopt}), nullptr);
}

struct Reports : qvpdm::APDMPrinterBrowserDelegate {
  std::vector<std::string> said;
  // Adds one line for each printer in the message, so both the order and the number of reports can
  // be compared. Anything but an array is ignored and does not wake the waiting loop.
  void Note(const char* what, CFPropertyListRef printers) {
    if (!printers || CFGetTypeID(printers) != CFArrayGetTypeID()) return;
    const auto array = static_cast<CFArrayRef>(printers);
    for (CFIndex i = 0; i < CFArrayGetCount(array); ++i) {
      const auto printer = static_cast<CFDictionaryRef>(CFArrayGetValueAtIndex(array, i));
      said.push_back(std::string(what) + " " + Text(printer, CFSTR("DeviceURI")) + " " + Text(printer, CFSTR("Model")));
    }
    // Ends the current run loop pass, so that waitFor looks at its count again without sitting out
    // the interval.
    CFRunLoopStop(CFRunLoopGetCurrent());
  }
  void printerBrowserDidFindPrinters(qvpdm::APDMPrinterBrowser*, CFPropertyListRef printers) override {
    Note("found", printers);
  }
  void printerBrowserDidRemovePrinters(qvpdm::APDMPrinterBrowser*, CFPropertyListRef printers) override {
    Note("removed", printers);
  }
  // Nothing is noted here; a browser that cannot browse shows up as missing lines in the final
  // comparison.
  void printerBrowserDidNotBrowse(qvpdm::APDMPrinterBrowser*, CFDictionaryRef) override {}
};

// The disc printer on the simulated bus, attached while `present` exists.
std::string Scenario(const std::string& present) {
  // The path goes into the XML as it is, so it must not contain characters such as "&" or "<".
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict><key>Devices</key><array><dict>"
         "<key>VendorID</key><integer>4660</integer><key>ProductID</key><integer>22136</integer>"
         "<key>Manufacturer</key><string>Varnholt</string><key>Product</key><string>Quenby</string>"
         "<key>SerialNumber</key><string>U7</string>"
         "<key>DeviceID</key><string>MFG:Varnholt;MDL:Quenby;SN:U7;</string>"
         "<key>Interfaces</key><array><dict><key>Class</key><integer>7</integer><key>Subclass</key><integer>1</integer>"
         "<key>Protocol</key><integer>2</integer><key>Endpoints</key><array>"
         "<dict><key>Address</key><integer>129</integer></dict><dict><key>Address</key><integer>1</integer></dict>"
         "</array></dict></array><key>PresentWhile</key><string>" +
         present + "</string></dict></array></dict></plist>\n";
}

TEST(USBBrowse, APrinterArrivingAndLeavingTheBusIsFoundAndRemoved) {
  testsupport::TempFolder folder;
  const std::string present = folder / "attached";
  testsupport::WriteFile(folder / "scenario.plist", Scenario(present));
  // The scenario, the services root and the marker file are all in place before the browser is
  // created, so the printer is already attached when browsing begins.
  setenv("TRV_USB_SCENARIO", (folder / "scenario.plist").c_str(), 1);
  setenv("TRV_SERVICES_ROOT", testsupport::BuildPath(TRV_USBBROWSER_TEST_ROOT).c_str(), 1);
  testsupport::WriteFile(present, "");

  Reports reports;
  qvpdm::APDMPrinterBrowser* browser = qvpdm::APDMPrinterBrowser::create();
  browser->scheduleInRunLoop(CFRunLoopGetCurrent(), kCFRunLoopDefaultMode);
  browser->setDelegate(&reports);
  const void* types[] = {CFSTR("USB")};
  TRVCFOwner<CFArrayRef> wanted(CFArrayCreate(nullptr, types, 1, &kCFTypeArrayCallBacks));
  browser->browseForConnectionTypes(wanted.get());
  const auto waitFor = [&](std::size_t count) {
    // The count is the total since the start, not the number of new reports, which is why the
    // second wait asks for 2. Each wait lasts at most 100 passes of 0.1 s, about 10 seconds, and a
    // wait that runs out fails only at the comparison.
    for (int i = 0; i < 100 && reports.said.size() < count; ++i)
      CFRunLoopRunInMode(kCFRunLoopDefaultMode, 0.1, true);
  };
  waitFor(1);
  // Deleting the marker file unplugs the printer. It has to follow the first wait, or the printer
  // might be gone before it was ever found.
  std::remove(present.c_str());
  waitFor(2);
  // Browsing stops and the delegate is cleared before the release, so the browser keeps no pointer
  // to the local reports object.
  browser->stop();
  browser->setDelegate(nullptr);
  browser->release();
  // Comparing the whole list also catches a repeated report or a removal that came before its
  // arrival. The removal must carry the same URI and model, although the printer has left the bus
  // by then.
  EXPECT_EQ(reports.said, (std::vector<std::string>{"found usb://Varnholt/Quenby?serial=U7 Quenby",
                                                    "removed usb://Varnholt/Quenby?serial=U7 Quenby"}));
}

}  // namespace
