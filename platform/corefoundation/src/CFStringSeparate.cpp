// Strings: separation into arrays and combining arrays into one string.
#include <CoreFoundation/CFString.h>

#include "CFStringInternal.h"

using cfstring::Get;

extern "C" {

CFArrayRef CFStringCreateArrayBySeparatingStrings(CFAllocatorRef alloc, CFStringRef theString,
                                                  CFStringRef separatorString) {
  const __CFString* s = Get(theString);
  const __CFString* sep = Get(separatorString);
  if (s == nullptr || sep == nullptr) return nullptr;
  CFMutableArrayRef pieces = CFArrayCreateMutable(alloc, 0, &kCFTypeArrayCallBacks);
  if (pieces == nullptr) return nullptr;
  const CFIndex length = static_cast<CFIndex>(s->units.size());
  const CFIndex m = static_cast<CFIndex>(sep->units.size());
  // Empty pieces between adjacent separators and at the ends are kept; an
  // empty separator never matches, so the whole string is the one piece.
  CFIndex start = 0;
  CFRange found;
  while (m > 0 && CFStringFindWithOptions(theString, separatorString, CFRangeMake(start, length - start), 0, &found)) {
    CFStringRef piece = CFStringCreateWithSubstring(alloc, theString, CFRangeMake(start, found.location - start));
    if (piece == nullptr) {
      CFRelease(pieces);
      return nullptr;
    }
    CFArrayAppendValue(pieces, piece);
    CFRelease(piece);
    start = found.location + m;
  }
  CFStringRef last = CFStringCreateWithSubstring(alloc, theString, CFRangeMake(start, length - start));
  if (last == nullptr) {
    CFRelease(pieces);
    return nullptr;
  }
  CFArrayAppendValue(pieces, last);
  CFRelease(last);
  return pieces;
}

CFStringRef CFStringCreateByCombiningStrings(CFAllocatorRef alloc, CFArrayRef theArray, CFStringRef separatorString) {
  const __CFString* sep = Get(separatorString);
  if (theArray == nullptr) return nullptr;
  __CFUnits units;
  const CFIndex count = CFArrayGetCount(theArray);
  for (CFIndex i = 0; i < count; ++i) {
    const __CFString* piece = Get(static_cast<CFStringRef>(CFArrayGetValueAtIndex(theArray, i)));
    if (piece == nullptr) return nullptr;  // every element must be a string
    if (i > 0 && sep != nullptr) units.insert(units.end(), sep->units.begin(), sep->units.end());
    units.insert(units.end(), piece->units.begin(), piece->units.end());
  }
  return cfstring::NewString(false, std::move(units));
}

}  // extern "C"
