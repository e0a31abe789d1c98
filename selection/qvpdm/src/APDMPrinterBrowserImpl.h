// The browser: the discovery port's run-loop source, the plug-in table and
// the plug-in browser objects of the running browse.
#ifndef QVPDM_APDMPRINTERBROWSERIMPL_H
#define QVPDM_APDMPRINTERBROWSERIMPL_H

#include <qvpdm/PrinterBrowser.h>

#include <CoreFoundation/CFBundle.h>
#include <CoreFoundation/CFMessagePort.h>

#include <string>
#include <utility>
#include <vector>

namespace qvpdm {

// The object goes from idle to browsing and back through stop(); scheduling is separate and
// outlasts a browse. Core Foundation objects marked owned or retained below are released in the
// destructor.
class APDMPrinterBrowserImpl : public APDMPrinterBrowser {
 public:
  APDMPrinterBrowserImpl();
  ~APDMPrinterBrowserImpl() override;

  void scheduleInRunLoop(CFRunLoopRef runLoop, CFStringRef mode) override;
  void removeFromRunLoop(CFRunLoopRef runLoop, CFStringRef mode) override;
  void browse() override;
  void browseForConnectionTypes(CFArrayRef types) override;
  void stop() override;
  CFArrayRef availableConnectionTypes() override;
  CFStringRef displayNameForConnectionType(CFStringRef type) override;
  APDMPrinterBrowserDelegate* delegate() const override { return delegate_; }
  void setDelegate(APDMPrinterBrowserDelegate* delegate) override { delegate_ = delegate; }

  // {"errorDescr": text}; owned.
  static CFDictionaryRef errorInfo(CFStringRef text);

 private:
  // Static because the port calls a plain C function; the browser arrives through info.
  static CFDataRef printerDiscoveryCallBack(CFMessagePortRef port, SInt32 msgid, CFDataRef data, void* info);
  // Fills the table on first use; later calls return it unchanged, so bundle pointers taken from
  // it hold until destruction.
  const std::vector<std::pair<std::string, CFBundleRef>>& connectionPluginDict();
  CFBundleRef PluginFor(CFStringRef type);
  void ReportNotBrowsing(CFStringRef text);

  // A bare pointer: the delegate must outlive the browser or be reset to null first. Null is
  // allowed and silences the messages.
  APDMPrinterBrowserDelegate* delegate_ = nullptr;
  bool browsing_ = false;
  bool pluginsListed_ = false;
  std::vector<std::pair<std::string, CFBundleRef>> connectionPlugins_;  // type, bundle (retained)
  std::vector<objc::Object*> connections_;                              // owned
  // Null until the first scheduling, which is how a browse knows it must schedule the source
  // itself.
  CFRunLoopRef runLoop_ = nullptr;                                      // not owned
  CFStringRef mode_ = nullptr;                                          // retained
  CFMessagePortRef port_ = nullptr;                                     // owned
  CFRunLoopSourceRef source_ = nullptr;                                 // owned
};

}  // namespace qvpdm

#endif
