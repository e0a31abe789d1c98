/*
 * Gathers the parts of an error alert (message, operation, reason, resolution) as Pascal strings
 * and shows them in one alert. The setters fill the parts from C text, CF strings, exceptions or
 * localized table entries. Report then joins everything but the message into one explanation,
 * hands both to ReportError and puts the parts back to their defaults. UStandardError supplies the
 * ReportError that shows a stop alert, and GetErrorManager hands out the shared instance. Parts
 * set by one caller stay until the next Report or ClearStringCache.
 */
#include <Tolvast/ErrorManager.h>

#include <CoreFoundation/CFBundle.h>
#include <CoreFoundation/TRVCFOwner.h>
#include <Tolvast/UStandardAlert.h>

#include <algorithm>
#include <cstring>

#include "CFStringText.h"

namespace tolvast {

namespace {

constexpr unsigned char kEllipsis = 0xC9;  // Mac OS Roman

}  // namespace

ErrorManager* gErrorManager = nullptr;

Str255 MakeStr255(CFStringRef text) {
  Str255 out{};
  if (text == nullptr) return out;
  // Converted lossily, then cut to 255 bytes.
  return MakeStr255(cftext::Bytes(text, kCFStringEncodingMacRoman, '?'));
}

// Byte 0 holds the length, so the text is cut at 255 bytes: 300 bytes in give a length byte of 255
// and the first 255 bytes. The bytes are copied without any conversion.
Str255 MakeStr255(const std::string& text) {
  Str255 out{};
  size_t n = std::min<size_t>(text.size(), 255);
  out[0] = static_cast<unsigned char>(n);
  std::memcpy(out.data() + 1, text.data(), n);
  return out;
}

std::string Str255Text(const Str255& s) { return std::string(reinterpret_cast<const char*>(s.data() + 1), s[0]); }

void AppendPascalString(Str255& s, const Str255& tail) {
  size_t have = s[0], add = tail[0];
  // A tail that does not fit is cut and marked with an ellipsis. With 250 bytes present and 10 to
  // add, room is 4: bytes 251 to 254 take the start of the tail, byte 255 the ellipsis, and the
  // length becomes 255.
  if (have + add <= 255) {
    std::memcpy(s.data() + 1 + have, tail.data() + 1, add);
    s[0] = static_cast<unsigned char>(have + add);
    return;
  }
  // Room for the part that fits and the ellipsis; none when already full.
  size_t room = have < 254 ? 254 - have : 0;
  std::memcpy(s.data() + 1 + have, tail.data() + 1, std::min(room, add));
  s[255] = kEllipsis;
  s[0] = 255;
}

void NumToStr255(long number, Str255& out) { out = MakeStr255(std::to_string(number)); }

// The lookup key is the two numbers joined by a comma, such as "9000,1"; the key itself is
// returned when there is no main bundle or no string. Found text passes through a Str255, so it
// comes back as Mac Roman of at most 255 bytes, which MakeStr255 can copy byte for byte.
std::string LocalizedPart(long table, long index) {
  std::string key = std::to_string(table) + "," + std::to_string(index);
  TRVCFOwner<CFStringRef> cfKey(CFStringCreateWithCString(nullptr, key.c_str(), kCFStringEncodingUTF8));
  CFBundleRef main = CFBundleGetMainBundle();
  if (main == nullptr || cfKey.get() == nullptr) return key;
  TRVCFOwner<CFStringRef> text(CFBundleCopyLocalizedString(main, cfKey, CFSTR(""), nullptr));
  if (text.get() == nullptr) return key;
  Str255 s = MakeStr255(text);
  return Str255Text(s);
}

ErrorManager::ErrorManager() { operation_ = MakeStr255(LocalizedPart(9001, 1)); }

// A null pointer is turned into an empty text first, because building a std::string from null is
// undefined.
void ErrorManager::SetErrorMessage(const char* text) { message_ = MakeStr255(text ? text : ""); }
void ErrorManager::SetErrorMessage(CFStringRef text) { message_ = MakeStr255(text); }
void ErrorManager::SetErrorMessage(long table, long index) { message_ = MakeStr255(LocalizedPart(table, index)); }
// Code -43 gives the localized 9000,1 text followed by " (-43)".
void ErrorManager::SetErrorMessage(long errorCode) {
  message_ = MakeStr255(LocalizedPart(9000, 1));
  AppendErrorCode(errorCode);
}
void ErrorManager::SetErrorMessage(const std::exception& error) { message_ = MakeStr255(error.what()); }
void ErrorManager::SetOperation(const char* text) { operation_ = MakeStr255(text ? text : ""); }
void ErrorManager::SetOperation(CFStringRef text) { operation_ = MakeStr255(text); }
void ErrorManager::SetOperation(long table, long index) { operation_ = MakeStr255(LocalizedPart(table, index)); }
void ErrorManager::SetReason(const char* text) { reason_ = MakeStr255(text ? text : ""); }
void ErrorManager::SetReason(CFStringRef text) { reason_ = MakeStr255(text); }
void ErrorManager::SetReason(long table, long index) { reason_ = MakeStr255(LocalizedPart(table, index)); }
void ErrorManager::SetResolution(const char* text) { resolution_ = MakeStr255(text ? text : ""); }
void ErrorManager::SetResolution(CFStringRef text) { resolution_ = MakeStr255(text); }
void ErrorManager::SetResolution(long table, long index) { resolution_ = MakeStr255(LocalizedPart(table, index)); }

void ErrorManager::AppendErrorCode(long code) {
  AppendPascalString(message_, MakeStr255(" (" + std::to_string(code) + ")"));
}

void ErrorManager::Report() {
  Str255 explanation = operation_;
  for (const Str255* part : {&reason_, &resolution_}) {
    if ((*part)[0] == 0) continue;
    // Two spaces separate parts that have text, so an empty part leaves no gap: operation "A", no
    // reason and resolution "C" give "A  C".
    if (explanation[0] != 0) AppendPascalString(explanation, MakeStr255("  "));
    AppendPascalString(explanation, *part);
  }
  ReportError(message_, explanation);
  // Without this reset the next report would show this one's reason and resolution.
  ClearStringCache();
}

void ErrorManager::Report(long errorCode) {
  SetErrorMessage(errorCode);
  Report();
}

void ErrorManager::Report(const std::exception& error) { SetErrorMessage(error); }

void ErrorManager::ClearStringCache() {
  message_ = MakeStr255(LocalizedPart(9000, 1));
  operation_ = MakeStr255(LocalizedPart(9001, 1));
  reason_ = Str255{};
  resolution_ = Str255{};
}

UStandardError::UStandardError() : alert_(std::make_unique<UStandardAlert>()) {}
UStandardError::~UStandardError() = default;

int UStandardError::ReportError(const Str255& message, const Str255& explanation) {
  return alert_->OKAlert(message, explanation, kAlertStop);
}

// The instance is made at the first call and is not destroyed at exit. Each call also stores it in
// gErrorManager again.
ErrorManager* GetErrorManager() {
  static UStandardError* manager = new UStandardError();
  gErrorManager = manager;
  return manager;
}

}  // namespace tolvast
