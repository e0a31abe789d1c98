// The browser against the build tree's framework and its test plug-ins
// (tests/plugin): the plug-in table, the delegate's messages, and the
// failures reported to it.
#include <qvpdm/PrinterBrowser.h>

#include <CoreFoundation/CFArray.h>
#include <CoreFoundation/CFNumber.h>

#include <gtest/gtest.h>

#include <unistd.h>

#include <string>
#include <vector>

using namespace qvpdm;

namespace {

std::string Text(CFStringRef s) {
  if (s == nullptr) return "(nil)";
  char buffer[512];
  CFStringGetCString(s, buffer, sizeof buffer, kCFStringEncodingUTF8);
  return buffer;
}

// What the delegate is told, one entry per message.
struct Recorder : APDMPrinterBrowserDelegate {
  std::vector<std::string> log;
  static std::string Printers(CFPropertyListRef printers) {
    if (printers == nullptr) return "nil";
    if (CFGetTypeID(printers) != CFArrayGetTypeID()) return "(not an array)";
    std::string out;
    auto array = static_cast<CFArrayRef>(printers);
    for (CFIndex i = 0; i < CFArrayGetCount(array); ++i)
      out += Text(printerDeviceURI(static_cast<CFDictionaryRef>(CFArrayGetValueAtIndex(array, i))));
    return out;
  }
  void printerBrowserWillStart(APDMPrinterBrowser*) override { log.push_back("start"); }
  void printerBrowserDidFindPrinters(APDMPrinterBrowser*, CFPropertyListRef p) override {
    log.push_back("found " + Printers(p));
  }
  void printerBrowserDidRemovePrinters(APDMPrinterBrowser*, CFPropertyListRef p) override {
    log.push_back("removed " + Printers(p));
  }
  void printerBrowserDidNotBrowse(APDMPrinterBrowser*, CFDictionaryRef error) override {
    log.push_back("error " + Text(static_cast<CFStringRef>(CFDictionaryGetValue(error, CFSTR("errorDescr")))));
  }
  void printerBrowserDidStop(APDMPrinterBrowser*) override { log.push_back("stop"); }
  std::vector<std::string> Take() { return std::exchange(log, {}); }
};

// Runs the current thread's loop until nothing more arrives.
void Deliver() { CFRunLoopRunInMode(kCFRunLoopDefaultMode, 0.2, false); }

using Log = std::vector<std::string>;

TEST(PrinterBrowser, RelaysPluginMessagesAndReportsItsFailures) {
  APDMPrinterBrowser* browser = APDMPrinterBrowser::create();
  ASSERT_NE(browser, nullptr);
  EXPECT_STREQ(objc::class_getName(browser->getClass()), "APDMPrinterBrowserImpl");

  // Plug-ins in name order; of two with one type the later one stays; one
  // without a type is not listed. The last two are the network and the USB
  // plug-ins.
  CFArrayRef types = browser->availableConnectionTypes();
  std::vector<std::string> listed;
  for (CFIndex i = 0; i < CFArrayGetCount(types); ++i)
    listed.push_back(Text(static_cast<CFStringRef>(CFArrayGetValueAtIndex(types, i))));
  CFRelease(types);
  EXPECT_EQ(listed, (std::vector<std::string>{"Test", "Other", "Wendrel", "USB"}));
  CFStringRef display = browser->displayNameForConnectionType(CFSTR("Test"));
  EXPECT_EQ(Text(display), "Test");  // no strings table: the type itself
  if (display) CFRelease(display);
  EXPECT_EQ(browser->displayNameForConnectionType(CFSTR("Nope")), nullptr);

  Recorder seen;
  browser->setDelegate(&seen);
  // Not scheduled yet: the browse schedules the port in this thread's loop.
  // A type without a plug-in and the plug-in whose class is missing are
  // skipped; messages 0 and 1 reach the delegate in order, others are
  // dropped, a payload that is no property list arrives as nil. (The
  // network plug-in is left out: it would browse the host's networks.)
  const void* testTypes[] = {CFSTR("Nope"), CFSTR("Test"), CFSTR("Other")};
  CFArrayRef wanted = CFArrayCreate(nullptr, testTypes, 3, &kCFTypeArrayCallBacks);
  browser->browseForConnectionTypes(wanted);
  EXPECT_EQ(seen.Take(), Log{"start"});
  Deliver();
  EXPECT_EQ(seen.Take(), (Log{"found test://B", "removed test://B", "found nil"}));
  browser->browseForConnectionTypes(wanted);
  EXPECT_EQ(seen.Take(), Log{"error Browsing already started"});

  // A second browser of the process cannot have the port.
  APDMPrinterBrowser* second = APDMPrinterBrowser::create();
  Recorder other;
  second->setDelegate(&other);
  second->browse();
  second->scheduleInRunLoop(nullptr, kCFRunLoopDefaultMode);
  EXPECT_EQ(other.Take(), (Log{"error Cant register browser port", "error Failed register discovery run loop source"}));
  second->release();

  // Stop, browse again: the printer is reported again.
  browser->stop();
  EXPECT_EQ(seen.Take(), Log{"stop"});
  browser->browseForConnectionTypes(nullptr);
  browser->stop();
  browser->browseForConnectionTypes(wanted);
  Deliver();
  EXPECT_EQ(seen.Take(), (Log{"start", "stop", "start", "found test://B", "removed test://B", "found nil"}));
  browser->stop();
  browser->stop();  // idle: only the delegate is told
  EXPECT_EQ(seen.Take(), (Log{"stop", "stop"}));
  browser->removeFromRunLoop(nullptr, kCFRunLoopDefaultMode);
  browser->release();
  CFRelease(wanted);
}

TEST(PrinterBrowser, PortNameAndPrinterAttributes) {
  CFStringRef name = PDMDiscoveryCreateMessagePortName();
  EXPECT_EQ(Text(name), "com.trv.qvpdm.printer.discovery-" + std::to_string(::getpid()));
  CFRelease(name);

  const void* keys[] = {kPDMModelNameKey, kPDMDeviceURIKey, kPDMParamsKey};
  const void* values[] = {CFSTR("Disc Printer"), CFSTR("wendrel://x"), kCFBooleanTrue};
  CFDictionaryRef printer =
      CFDictionaryCreate(nullptr, keys, values, 3, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks);
  EXPECT_EQ(Text(printerUserFriendlyName(printer)), "Disc Printer");  // falls back to the model
  EXPECT_EQ(Text(printerDeviceURI(printer)), "wendrel://x");
  EXPECT_EQ(printerParams(printer), nullptr);  // not text
  EXPECT_EQ(printerDeviceID(printer), nullptr);
  CFRelease(printer);
}

}  // namespace
