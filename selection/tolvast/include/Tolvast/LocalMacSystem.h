// The local print system as the selector sees it: its queues, one
// information dictionary per queue (PQMInfoDict: "name", "address",
// "model_name", "manufacturer", "serial", "params", "protocol", "uri", "pdl",
// "is_shared", "is_default", "QID"), and the state of a queue. One object per
// process, of the class of the print system installed: the CUPS plug-in
// "Brannock.bundle" among the application's built-in plug-ins when /etc/cups
// exists, else the older printing system's view when its file exists.
//
// Dictionaries and arrays are answered owned (the caller releases them).
#ifndef TOLVAST_LOCALMACSYSTEM_H
#define TOLVAST_LOCALMACSYSTEM_H

#include <CoreFoundation/CFArray.h>
#include <CoreFoundation/CFDictionary.h>
#include <CoreFoundation/CFString.h>

#include <objcruntime/Runtime.h>

namespace tolvast {

class LocalMacSystem : public objc::Object {
 public:
  LocalMacSystem();
  ~LocalMacSystem() override;

  // The process-wide print-system object, or null (tried again next call).
  static LocalMacSystem* thisSystem();

  virtual bool httpConnectionAvailable(CFStringRef address);
  virtual void resetListCounter();
  // Whether the number of queues changed since the last call.
  virtual bool queueListChanged();
  virtual int getPrinterCount();
  virtual CFArrayRef getPrinterNames();
  virtual CFDictionaryRef getPrinterInfoDict();
  virtual int getStateOfPrinterQueue(CFStringRef queueName);

  CFStringRef getDefaultPrinterName() const { return defaultPrinterName_; }  // lent
  void setDefaultPrinterName(CFStringRef name);
  // The current locale's language and region, e.g. "en_US"; owned.
  CFStringRef getLocaleString();

 private:
  CFStringRef defaultPrinterName_ = nullptr;
  int lastCount_ = -1;
};

// Watches one queue; announces "GLWQueueStateChanged" (object: the queue's
// "name") on the local notification center, from the calling thread, when
// its state changes.
class PrintQueueMonitor {
 public:
  PrintQueueMonitor();
  explicit PrintQueueMonitor(CFDictionaryRef queueInfo);
  ~PrintQueueMonitor();
  PrintQueueMonitor(const PrintQueueMonitor&) = delete;
  PrintQueueMonitor& operator=(const PrintQueueMonitor&) = delete;

  void run() { checkQueueState(); }
  void checkQueueState();
  CFStringRef getName() const;                                   // lent
  CFDictionaryRef getAttributes() const { return attributes_; }  // lent
  CFTypeRef getAttribute(CFStringRef key) const;                 // lent
  int getQueueState() const { return currentState_; }
  // "name://address/"; owned, null without a name.
  CFStringRef getURI() const;

 private:
  CFMutableDictionaryRef attributes_;
  int currentState_ = 0;
};

// The "file" of the older printing system, and its view.
class MarvishLocalMacSystem : public LocalMacSystem {
 public:
  MarvishLocalMacSystem();
  ~MarvishLocalMacSystem() override;
  static bool isCurrentSystem();
  // The file read (default /private/var/spool/printing/com.apple.printing.plist).
  static void SetPreferencesPath(const char* path);
  static const char* PreferencesPath();

  bool httpConnectionAvailable(CFStringRef address) override;
  void resetListCounter() override;
  bool queueListChanged() override;
  int getPrinterCount() override;
  CFDictionaryRef getPrinterInfoDict() override;

  // The queue entries of the file (empty when it cannot be read); owned.
  static CFDictionaryRef getRawPrinterInfoDict();
  static bool isSupportedQueueType(CFDictionaryRef entry);
  // The information dictionary of one entry; owned.
  static CFDictionaryRef getInfoDictFrom(CFDictionaryRef entry);
  // The "*ModelName" of a queue's PPD, or "UNKNOWN"; owned.
  static CFStringRef getModelForPrinter(CFStringRef printerName);
  // The quoted value of a "*ModelName" line, or "UNKNOWN".
  static std::string ModelNameOfPPDText(const std::string& text);

 private:
  double oldModifiedDate_ = 0;  // seconds since the reference date
};

}  // namespace tolvast

#endif
