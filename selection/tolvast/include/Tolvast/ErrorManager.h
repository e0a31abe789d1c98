// User-visible error reports: a message ending in the error code, and an
// explanation of operation, reason and resolution, each a counted string of
// at most 255 bytes (Mac OS Roman). Localized parts are looked up by keys
// "table,index" in the main bundle's strings.
#ifndef TOLVAST_ERRORMANAGER_H
#define TOLVAST_ERRORMANAGER_H

#include <CoreFoundation/CFString.h>

#include <array>
#include <cstdint>
#include <exception>
#include <functional>
#include <string>

namespace tolvast {

// A counted string: a length byte, then the text.
using Str255 = std::array<unsigned char, 256>;

Str255 MakeStr255(const std::string& text);
std::string Str255Text(const Str255& s);
// Appends `tail`; what does not fit in 255 bytes is cut and the result ends
// in the ellipsis 0xC9. Nothing is copied when `s` is already full.
void AppendPascalString(Str255& s, const Str255& tail);
void NumToStr255(long number, Str255& out);

class ErrorManager {
 public:
  ErrorManager();
  virtual int ReportError(const Str255& message, const Str255& explanation) = 0;
  virtual ~ErrorManager() = default;

  void SetErrorMessage(const Str255& text) { message_ = text; }
  void SetErrorMessage(const char* text);
  void SetErrorMessage(CFStringRef text);
  void SetErrorMessage(long table, long index);
  void SetErrorMessage(long errorCode);
  void SetErrorMessage(const std::exception& error);
  void SetOperation(const Str255& text) { operation_ = text; }
  void SetOperation(const char* text);
  void SetOperation(CFStringRef text);
  void SetOperation(long table, long index);
  void SetReason(const Str255& text) { reason_ = text; }
  void SetReason(const char* text);
  void SetReason(CFStringRef text);
  void SetReason(long table, long index);
  void SetResolution(const Str255& text) { resolution_ = text; }
  void SetResolution(const char* text);
  void SetResolution(CFStringRef text);
  void SetResolution(long table, long index);

  void AppendErrorCode(long code);
  // Shows the parts, then clears them.
  void Report();
  void Report(long errorCode);
  void Report(const std::exception& error);
  void ClearStringCache();

  const Str255& message() const { return message_; }
  const Str255& operation() const { return operation_; }

 private:
  Str255 message_{}, operation_{}, reason_{}, resolution_{};
};

// Where stop alerts go: standard error, unless the application installs a
// sink of its own (which answers the button hit: 1 OK).
using AlertSink = std::function<int(const std::string& message, const std::string& explanation)>;
void SetAlertSink(AlertSink sink);

// Shows its reports as a stop alert with one OK button.
class UStandardError : public ErrorManager {
 public:
  int ReportError(const Str255& message, const Str255& explanation) override;
};

// The process-wide reporter.
ErrorManager* GetErrorManager();

// The localized text of "table,index" in the main bundle (the key itself
// when there is no translation).
std::string LocalizedPart(long table, long index);

}  // namespace tolvast

#endif
