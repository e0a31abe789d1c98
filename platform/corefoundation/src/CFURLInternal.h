// Private: the URL object and the helpers that bundles, preferences and the
// resource functions share.
#ifndef TRV_COREFOUNDATION_CFURLINTERNAL_H
#define TRV_COREFOUNDATION_CFURLINTERNAL_H

#include <CoreFoundation/CFURL.h>

#include "CFRuntime.h"

#include <string>

// The five parts of RFC 3986, each with a flag for "present" where an empty
// part and a missing one differ.
struct __CFURLParts {
  bool hasScheme = false;
  bool hasAuthority = false;
  bool hasQuery = false;
  bool hasFragment = false;
  std::string scheme;
  std::string authority;
  std::string path;
  std::string query;
  std::string fragment;

  std::string Text() const;
};

struct __CFURL : __CFObject {
  __CFURL(std::string text, const __CFURLParts& parts, CFURLRef base);
  ~__CFURL() override;

  bool Equal(const __CFObject* other) const override;
  CFHashCode Hash() const override;
  std::string Describe() const override;

  const std::string text;    // the URL as given
  const __CFURLParts parts;  // text split into its parts
  const CFURLRef base;       // retained; null for none
  const CFStringRef string;  // text as a CFString, lent by CFURLGetString
};

inline const __CFURL* __CFURLCast(CFURLRef url) { return __CFCast<const __CFURL>(url, kCFTypeIDURL); }

// Splits text into parts; false when it is not a valid URL.
// Characters a URL may hold as they are: ASCII letters and digits, the
// reserved and unreserved marks of RFC 3986, and '%', which starts an escape.
// Anything else (blanks, controls, non-ASCII, quotes, braces...) is escaped,
// or makes a URL's text invalid.
bool __CFURLIsLegalCharacter(UniChar c);

bool __CFURLParse(const std::string& text, __CFURLParts& parts);
// A new URL from text and base (retained by the call); null when invalid.
CFURLRef __CFURLCreate(const std::string& text, CFURLRef base);
// The parts of the URL resolved against its base.
__CFURLParts __CFURLAbsoluteParts(const __CFURL* url);

// Percent escapes: escaping keeps unreserved characters and those in
// keep; decoding fails on a malformed escape or a decoded NUL byte.
std::string __CFURLEscape(const std::string& raw, const char* keep);
bool __CFURLUnescape(const std::string& escaped, std::string& out);

// The POSIX path of a file URL, resolved against its base and unescaped,
// without a trailing separator (except "/"); false for another scheme.
bool __CFURLGetPOSIXPath(CFURLRef url, std::string& path);
// A file URL for an absolute POSIX path.
CFURLRef __CFURLCreateWithPOSIXPath(const std::string& path, bool isDirectory);

#endif
