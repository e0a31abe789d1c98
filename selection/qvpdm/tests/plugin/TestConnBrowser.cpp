// An IO plug-in for the browser's tests. On browse it reports, from the
// calling thread: printers found (a printer dictionary naming its class),
// a message of an unknown identifier, printers removed, and a found message
// whose payload is no property list. Its two classes differ only in name.
#include <qvpdm/PrinterBrowser.h>

#include <CoreFoundation/CFData.h>
#include <CoreFoundation/CFMessagePort.h>
#include <CoreFoundation/CFPropertyList.h>

#include <string>

namespace {

void Send(CFMessagePortRef port, SInt32 msgid, const std::string& bytes) {
  CFDataRef data =
      CFDataCreate(nullptr, reinterpret_cast<const UInt8*>(bytes.data()), static_cast<CFIndex>(bytes.size()));
  CFMessagePortSendRequest(port, msgid, data, 1, 0, nullptr, nullptr);
  CFRelease(data);
}

std::string Printers(const char* uri) {
  return std::string(
             "<?xml version=\"1.0\" encoding=\"UTF-8\"?><plist version=\"1.0\"><array><dict>"
             "<key>Model</key><string>Disc Printer</string><key>ConnectionType</key><string>Test</string>"
             "<key>DeviceURI</key><string>") +
         uri + "</string></dict></array></plist>";
}

template <const char* kURI>
class TestConnBrowser : public objc::Object {
 public:
  void browseWithBrowser(objc::Object*, void* /*run loop*/, const void* /*mode*/) {
    CFStringRef name = qvpdm::PDMDiscoveryCreateMessagePortName();
    CFMessagePortRef port = CFMessagePortCreateRemote(nullptr, name);
    CFRelease(name);
    if (port == nullptr) return;
    Send(port, qvpdm::kPDMPrintersFoundMessage, Printers(kURI));
    Send(port, 7, Printers("test://dropped"));
    Send(port, qvpdm::kPDMPrintersRemovedMessage, Printers(kURI));
    Send(port, qvpdm::kPDMPrintersFoundMessage, "<plist><array><dict><key>Model");
    CFRelease(port);
  }
  void stop() {}
};

constexpr char kA[] = "test://A";
constexpr char kB[] = "test://B";

OBJC_REGISTER_CLASS(kClassA,
                    {"TestConnBrowserA",
                     nullptr,
                     [] { return static_cast<objc::Object*>(new TestConnBrowser<kA>()); },
                     {},
                     {objc::Method<&TestConnBrowser<kA>::browseWithBrowser>("browseWithBrowser:inRunLoop:forMode:"),
                      objc::Method<&TestConnBrowser<kA>::stop>("stop")}});
OBJC_REGISTER_CLASS(kClassB,
                    {"TestConnBrowserB",
                     nullptr,
                     [] { return static_cast<objc::Object*>(new TestConnBrowser<kB>()); },
                     {},
                     {objc::Method<&TestConnBrowser<kB>::browseWithBrowser>("browseWithBrowser:inRunLoop:forMode:"),
                      objc::Method<&TestConnBrowser<kB>::stop>("stop")}});

}  // namespace
