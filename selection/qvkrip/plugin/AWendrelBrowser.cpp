// The network plug-in's door into the printer-browser framework: the browser
// class the framework creates by name. It reports only over the discovery
// port, so the browser, run loop and mode it is given are not used.
#include <qvkrip/SLPPrinterBrowser.h>

#include <objcruntime/Runtime.h>

namespace {

class AWendrelBrowser : public objc::Object {
 public:
  AWendrelBrowser() : browser_(new QV::SNMP_Printing::ASLPPrinterBrowser()) {}
  ~AWendrelBrowser() override { delete browser_; }
  void browseWithBrowser(objc::Object*, void*, const void*) { browser_->Start(); }
  void stop() { browser_->Stop(); }

 private:
  QV::SNMP_Printing::ASLPPrinterBrowser* browser_;
};

OBJC_REGISTER_CLASS(kWendrelBrowserClass,
                    {"AWendrelBrowser",
                     nullptr,
                     [] { return static_cast<objc::Object*>(new AWendrelBrowser()); },
                     {},
                     {objc::Method<&AWendrelBrowser::browseWithBrowser>("browseWithBrowser:inRunLoop:forMode:"),
                      objc::Method<&AWendrelBrowser::stop>("stop")}});

}  // namespace
