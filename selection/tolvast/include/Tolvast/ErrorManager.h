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
#include <memory>
#include <string>

namespace tolvast {

// A counted string: a length byte, then the text.
using Str255 = std::array<unsigned char, 256>;

Str255 MakeStr255(const std::string& text);
// The string in Mac OS Roman ('?' for what it cannot hold), cut to 255 bytes;
// empty for none.
Str255 MakeStr255(CFStringRef text);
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

// Shows its reports as a stop alert with one OK button (UStandardAlert.h).
class UStandardError : public ErrorManager {
 public:
  UStandardError();
  ~UStandardError() override;
  int ReportError(const Str255& message, const Str255& explanation) override;

 private:
  std::unique_ptr<class UStandardAlert> alert_;
};

// The process-wide reporter, made on first use and kept in gErrorManager.
ErrorManager* GetErrorManager();
extern ErrorManager* gErrorManager;

// The localized text of "table,index" in the main bundle (the key itself
// when there is no translation).
std::string LocalizedPart(long table, long index);

}  // namespace tolvast

#endif
