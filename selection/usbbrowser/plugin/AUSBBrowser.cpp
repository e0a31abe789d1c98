// The USB plug-in's door into the printer-browser framework: the browser
// class the framework creates by name. It reports over the discovery port,
// so the browser, run loop and mode it is given are not used.
#include <usbbrowser/USBPrinterBrowser.h>

#include <objcruntime/Runtime.h>

namespace {

class AUSBBrowser : public objc::Object {
 public:
  AUSBBrowser() : browser_(usbbrowser::SendToBrowser) {}
  void browseWithBrowser(objc::Object*, void*, const void*) { browser_.Start(); }
  void stop() { browser_.Stop(); }

 private:
  usbbrowser::USBPrinterBrowser browser_;
};

OBJC_REGISTER_CLASS(kUSBBrowserClass,
                    {"AUSBBrowser",
                     nullptr,
                     [] { return static_cast<objc::Object*>(new AUSBBrowser()); },
                     {},
                     {objc::Method<&AUSBBrowser::browseWithBrowser>("browseWithBrowser:inRunLoop:forMode:"),
                      objc::Method<&AUSBBrowser::stop>("stop")}});

}  // namespace
