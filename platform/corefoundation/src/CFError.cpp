/*
 * Holds an error as a domain, a code and a dictionary of details, fixed at creation. Creation
 * copies the domain and details and puts an empty dictionary where none is usable, so the other
 * functions can read the details without a null check. The readable text comes from those details
 * when they have it and is otherwise composed from domain and code.
 */
#include <CoreFoundation/CFError.h>

#include <CoreFoundation/CFString.h>

#include "CFRuntime.h"

struct __CFError : __CFObject {
  // Takes over the references to `d` and `info`, which the destructor releases; both must be
  // non-null.
  __CFError(CFStringRef d, CFIndex c, CFDictionaryRef info)
      : __CFObject(kCFTypeIDError), domain(d), code(c), userInfo(info) {}
  ~__CFError() override {
    CFRelease(domain);
    CFRelease(userInfo);
  }

  bool Equal(const __CFObject* other) const override {
    const auto* o = static_cast<const __CFError*>(other);
    return code == o->code && CFEqual(domain, o->domain) && CFEqual(userInfo, o->userInfo);
  }
  // The details are left out of the hash; equal errors still hash alike, since they share domain
  // and code.
  CFHashCode Hash() const override { return CFHash(domain) ^ static_cast<CFHashCode>(code); }
  std::string Describe() const override;

  const CFStringRef domain;
  const CFIndex code;
  const CFDictionaryRef userInfo;  // never null
};

namespace {

__CFError* Get(CFErrorRef err) { return __CFCast<__CFError>(err, kCFTypeIDError); }

CFStringRef StringEntry(CFDictionaryRef info, CFStringRef key) {
  auto value = static_cast<CFTypeRef>(CFDictionaryGetValue(info, key));
  // An entry of another type counts as missing, so odd details cannot break the message.
  return value && CFGetTypeID(value) == CFStringGetTypeID() ? static_cast<CFStringRef>(value) : nullptr;
}

// The readable text of an error: its localized description when it has one,
// otherwise a sentence naming the domain, the code and any plain description.
std::string DescriptionText(const __CFError* e) {
  if (CFStringRef text = StringEntry(e->userInfo, kCFErrorLocalizedDescriptionKey)) return __CFStringToUTF8(text);
  // Code 2 in NSPOSIXErrorDomain ends in "(NSPOSIXErrorDomain error 2.)", and with the plain
  // description "No such file" in "(NSPOSIXErrorDomain error 2 - No such file)".
  std::string text =
      "The operation couldn't be completed. (" + __CFStringToUTF8(e->domain) + " error " + std::to_string(e->code);
  if (CFStringRef detail = StringEntry(e->userInfo, kCFErrorDescriptionKey))
    return text + " - " + __CFStringToUTF8(detail) + ")";
  return text + ".)";
}

}  // namespace

std::string __CFError::Describe() const {
  return "Error Domain=" + __CFStringToUTF8(domain) + " Code=" + std::to_string(code) + " \"" + DescriptionText(this) +
         "\"";
}

extern "C" {

const CFStringRef kCFErrorDomainPOSIX = __CFStringMakeConstantString("NSPOSIXErrorDomain");
const CFStringRef kCFErrorDomainOSStatus = __CFStringMakeConstantString("NSOSStatusErrorDomain");
const CFStringRef kCFErrorDomainCocoa = __CFStringMakeConstantString("NSCocoaErrorDomain");
const CFStringRef kCFErrorLocalizedDescriptionKey = __CFStringMakeConstantString("NSLocalizedDescription");
const CFStringRef kCFErrorDescriptionKey = __CFStringMakeConstantString("NSDescription");

CFTypeID CFErrorGetTypeID(void) { return kCFTypeIDError; }

CFErrorRef CFErrorCreate(CFAllocatorRef allocator, CFStringRef domain, CFIndex code, CFDictionaryRef userInfo) {
  if (domain == nullptr) return nullptr;
  CFStringRef d = CFStringCreateCopy(allocator, domain);
  // Copying keeps later changes to a mutable dictionary out of the error.
  CFDictionaryRef info = userInfo ? CFDictionaryCreateCopy(allocator, userInfo) : nullptr;
  if (info == nullptr)  // none given, or not a dictionary
    info = CFDictionaryCreate(allocator, nullptr, nullptr, 0, &kCFTypeDictionaryKeyCallBacks,
                              &kCFTypeDictionaryValueCallBacks);
  return static_cast<__CFError*>(static_cast<__CFObject*>(new __CFError(d, code, info)));
}

CFStringRef CFErrorGetDomain(CFErrorRef err) {
  __CFError* e = Get(err);
  return e ? e->domain : nullptr;
}

CFIndex CFErrorGetCode(CFErrorRef err) {
  __CFError* e = Get(err);
  return e ? e->code : 0;
}

CFDictionaryRef CFErrorCopyUserInfo(CFErrorRef err) {
  __CFError* e = Get(err);
  // Retained for the caller, who must release it, unlike the domain above.
  return e ? static_cast<CFDictionaryRef>(CFRetain(e->userInfo)) : nullptr;
}

CFStringRef CFErrorCopyDescription(CFErrorRef err) {
  __CFError* e = Get(err);
  if (e == nullptr) return nullptr;
  // The stored text is retained and the composed one newly made, so the caller owns a reference
  // either way.
  if (CFStringRef text = StringEntry(e->userInfo, kCFErrorLocalizedDescriptionKey))
    return static_cast<CFStringRef>(CFRetain(text));
  return __CFStringCreateFromUTF8(DescriptionText(e));
}

}  // extern "C"
