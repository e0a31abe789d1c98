// What the command filter gives each executor: services made by name for
// the run ("ACommandFilter<Name>Service" classes answering
// initWithServiceInfoProvider:, looked up once per name), result messages
// on standard error, and the closing step that tells a printer speaking
// NVL the job has ended. Executors call it by name:
//   serviceWithName: "@@:^v"  a CFStringRef name; the service (kept by the
//                             context), or null
//   reportMessage:   "v@:^v"  a CFStringRef written as one line
#ifndef TRV_COMMANDFILTER_ACOMMANDFILTERCONTEXT_H
#define TRV_COMMANDFILTER_ACOMMANDFILTERCONTEXT_H

#include <commandfilter/ACommandFilterServiceInfoProvider.h>

#include <CoreFoundation/CoreFoundation.h>
#include <objcruntime/Runtime.h>

#include <ObjectOwner.h>

#include <map>
#include <string>

// The 16 bytes written to a printer that speaks NVL at the end of the run.
inline constexpr unsigned char kCommandFilterClosingPacket[16] = {0x24, 0x00, 0x10, 0x00, 0x00, 0x07, 0x00, 0x01,
                                                                  0x00, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0x24};

class ACommandFilterContext : public objc::Object {
 public:
  // A new context (the caller releases it) whose services reach the
  // printer of `printerURI` (null: no printer).
  static ACommandFilterContext* newContext(CFStringRef printerURI);
  ~ACommandFilterContext() override;

  // The service, made on the first request; null for no name or a name
  // that gave none (not tried again).
  objc::Object* serviceWithName(CFStringRef name);
  // Formats and writes one line, flushed at once; nothing without a format.
  void reportMessageWithFormat(CFStringRef format, ...);
  // Writes the closing packet to standard output when the printer's device
  // ID lists NVL, then closes standard output in every case.
  void sendDummyCommand();

  ACommandFilterServiceInfoProvider* serviceInfoProvider() const { return serviceInfoProvider_.get(); }

  // Made through newContext.
  ACommandFilterContext() = default;

 private:
  ObjectOwner<ACommandFilterServiceInfoProvider> serviceInfoProvider_;
  // A null entry marks a name that gave no service.
  std::map<std::string, ObjectOwner<objc::Object>> services_;
};

#endif
