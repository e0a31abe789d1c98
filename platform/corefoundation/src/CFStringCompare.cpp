// Strings: comparison, prefixes and suffixes, and search.
//
// Literal order compares UTF-16 units ("B" < "a" < "b"). Ignoring case folds
// each unit with the simple case mappings; comparing numerically orders runs
// of ASCII digits by their value ("file2" < "file10").
#include <CoreFoundation/CFString.h>

#include "CFStringInternal.h"

#include <cstdlib>

using cfstring::Get;
using cfstring::IsDigit;

namespace {

// Walks both texts with separate indexes, since digit runs of equal value may differ in length.
// The first difference decides; if there is none, the text with units left over is the greater, so
// "ab" < "abc".
CFComparisonResult CompareUnits(const UniChar* a, CFIndex na, const UniChar* b, CFIndex nb,
                                CFStringCompareFlags options) {
  const bool fold = (options & kCFCompareCaseInsensitive) != 0;
  const bool numeric = (options & kCFCompareNumerically) != 0;
  CFIndex i = 0, j = 0;
  while (i < na && j < nb) {
    // Both sides must be at a digit. A digit against another character falls through to the plain
    // unit comparison below.
    if (numeric && IsDigit(a[i]) && IsDigit(b[j])) {
      CFIndex ei = i, ej = j;
      while (ei < na && IsDigit(a[ei]))
        ++ei;
      while (ej < nb && IsDigit(b[ej]))
        ++ej;
      // Leading zeros do not change the value; a longer run is then a larger value.
      while (i < ei - 1 && a[i] == '0')
        ++i;
      while (j < ej - 1 && b[j] == '0')
        ++j;
      // No number is built, so runs of any length compare without overflow. For "file2" and
      // "file10" the lengths 1 and 2 settle it; for "12" and "15" the digits 2 and 5 do. "007" and
      // "7" are equal, and the walk goes on behind both runs.
      if (ei - i != ej - j) return ei - i < ej - j ? kCFCompareLessThan : kCFCompareGreaterThan;
      for (; i < ei; ++i, ++j)
        if (a[i] != b[j]) return a[i] < b[j] ? kCFCompareLessThan : kCFCompareGreaterThan;
      continue;
    }
    UniChar ca = fold ? cfstring::Fold(a[i]) : a[i];
    UniChar cb = fold ? cfstring::Fold(b[j]) : b[j];
    if (ca != cb) return ca < cb ? kCFCompareLessThan : kCFCompareGreaterThan;
    ++i, ++j;
  }
  if (i < na) return kCFCompareGreaterThan;
  if (j < nb) return kCFCompareLessThan;
  return kCFCompareEqualTo;
}

// Does no bounds check: both pointers must have length units to read. Folding is done only for
// units that differ, so equal units cost no case mapping.
bool MatchesAt(const UniChar* text, const UniChar* pattern, CFIndex length, bool fold) {
  for (CFIndex k = 0; k < length; ++k) {
    UniChar a = text[k], b = pattern[k];
    if (a != b && (!fold || cfstring::Fold(a) != cfstring::Fold(b))) return false;
  }
  return true;
}

bool FindUnits(const __CFUnits& text, CFRange range, const __CFUnits& pattern, CFStringCompareFlags options,
               CFRange* result) {
  const CFIndex m = static_cast<CFIndex>(pattern.size());
  // An empty pattern is never found, so CFStringHasPrefix and CFStringHasSuffix give false for
  // one. Refusing a pattern longer than the range also keeps last from falling below first.
  if (m == 0 || m > range.length) return false;
  const bool fold = (options & kCFCompareCaseInsensitive) != 0;
  const bool backwards = (options & kCFCompareBackwards) != 0;
  const bool anchored = (options & kCFCompareAnchored) != 0;
  const CFIndex first = range.location;
  // The last start at which the whole pattern still fits: for a range {0, 6} and a pattern of 3
  // units it is 3, so a match never reaches past the range.
  const CFIndex last = range.location + range.length - m;
  // Anchored: only at the start of the range, or at its end when searching backwards.
  CFIndex from = backwards ? last : first;
  CFIndex to = anchored ? from : (backwards ? first : last);
  CFIndex step = backwards ? -1 : 1;
  // The end test comes after the comparison so that the position "to" is tried as well. An
  // anchored search has from equal to to and makes exactly one attempt.
  for (CFIndex at = from;; at += step) {
    if (MatchesAt(text.data() + at, pattern.data(), m, fold)) {
      if (result) *result = CFRangeMake(at, m);
      return true;
    }
    if (at == to) break;
  }
  return false;
}

void FreeRange(CFAllocatorRef, const void* value) { std::free(const_cast<void*>(value)); }

// Compares the pointed-to ranges by value; each element has its own allocation, so comparing
// pointers would make equal results look different.
Boolean EqualRanges(const void* a, const void* b) {
  const CFRange* ra = static_cast<const CFRange*>(a);
  const CFRange* rb = static_cast<const CFRange*>(b);
  return ra->location == rb->location && ra->length == rb->length;
}

}  // namespace

extern "C" {

// The range applies to the first string only and is compared with the whole of the second. A range
// that does not fit falls back to the whole first string, so no error is reported.
CFComparisonResult CFStringCompareWithOptions(CFStringRef theString1, CFStringRef theString2, CFRange rangeToCompare,
                                              CFStringCompareFlags compareOptions) {
  const __CFString* a = Get(theString1);
  const __CFString* b = Get(theString2);
  // A missing string orders before any string.
  if (a == nullptr || b == nullptr) {
    if (a == b) return kCFCompareEqualTo;
    return a == nullptr ? kCFCompareLessThan : kCFCompareGreaterThan;
  }
  CFRange r;
  if (!cfstring::ClampRange(rangeToCompare, static_cast<CFIndex>(a->units.size()), &r))
    r = CFRangeMake(0, static_cast<CFIndex>(a->units.size()));
  return CompareUnits(a->units.data() + r.location, r.length, b->units.data(), static_cast<CFIndex>(b->units.size()),
                      compareOptions);
}

CFComparisonResult CFStringCompare(CFStringRef theString1, CFStringRef theString2,
                                   CFStringCompareFlags compareOptions) {
  // CFStringGetLength gives 0 for a null string, so the range can be built before the call below
  // deals with null.
  return CFStringCompareWithOptions(theString1, theString2, CFRangeMake(0, CFStringGetLength(theString1)),
                                    compareOptions);
}

Boolean CFStringFindWithOptions(CFStringRef theString, CFStringRef stringToFind, CFRange rangeToSearch,
                                CFStringCompareFlags searchOptions, CFRange* result) {
  const __CFString* s = Get(theString);
  const __CFString* p = Get(stringToFind);
  CFRange r;
  if (s == nullptr || p == nullptr || !cfstring::ClampRange(rangeToSearch, static_cast<CFIndex>(s->units.size()), &r))
    return false;
  return FindUnits(s->units, r, p->units, searchOptions, result);
}

CFRange CFStringFind(CFStringRef theString, CFStringRef stringToFind, CFStringCompareFlags compareOptions) {
  CFRange found;
  // The range is filled in only when a match is found, so it is read on that path alone.
  if (CFStringFindWithOptions(theString, stringToFind, CFRangeMake(0, CFStringGetLength(theString)), compareOptions,
                              &found))
    return found;
  return CFRangeMake(kCFNotFound, 0);
}

Boolean CFStringHasPrefix(CFStringRef theString, CFStringRef prefix) {
  return CFStringFindWithOptions(theString, prefix, CFRangeMake(0, CFStringGetLength(theString)), kCFCompareAnchored,
                                 nullptr);
}

// Searching backwards moves the anchor to the end of the range, so only the last possible start is
// tried.
Boolean CFStringHasSuffix(CFStringRef theString, CFStringRef suffix) {
  return CFStringFindWithOptions(theString, suffix, CFRangeMake(0, CFStringGetLength(theString)),
                                 kCFCompareAnchored | kCFCompareBackwards, nullptr);
}

CFArrayRef CFStringCreateArrayWithFindResults(CFAllocatorRef alloc, CFStringRef theString, CFStringRef stringToFind,
                                              CFRange rangeToSearch, CFStringCompareFlags compareOptions) {
  const __CFString* s = Get(theString);
  const __CFString* p = Get(stringToFind);
  CFRange r;
  if (s == nullptr || p == nullptr || !cfstring::ClampRange(rangeToSearch, static_cast<CFIndex>(s->units.size()), &r))
    return nullptr;
  // Elements are CFRange values owned by the array (not Core Foundation objects).
  static const CFArrayCallBacks kRangeCallBacks = {0, nullptr, FreeRange, nullptr, EqualRanges};
  CFMutableArrayRef found = nullptr;
  const bool backwards = (compareOptions & kCFCompareBackwards) != 0;
  CFRange match;
  // Matches do not overlap; after one, the search goes on past it.
  while (FindUnits(s->units, r, p->units, compareOptions, &match)) {
    // The array is created at the first match, so a search without matches returns null and not an
    // empty array.
    if (found == nullptr && (found = CFArrayCreateMutable(alloc, 0, &kRangeCallBacks)) == nullptr) return nullptr;
    CFRange* element = static_cast<CFRange*>(std::malloc(sizeof(CFRange)));
    if (element == nullptr) break;
    *element = match;
    // The callbacks have no retain function, so the array stores this pointer as it is and
    // FreeRange gives the block back when the element is released.
    CFArrayAppendValue(found, element);
    if (backwards) {
      // Keeps only the part before the match, so results run from last to first. For "aba" in
      // "ababa" this finds location 2, where a forward search finds location 0; in both cases the
      // 2 units left are too few for another match.
      r.length = match.location - r.location;
    } else {
      // The length must be reduced while r.location still holds the old start. With the range {0,
      // 5} and a match {0, 3}, the rest becomes {3, 2}.
      r.length -= match.location + match.length - r.location;
      r.location = match.location + match.length;
    }
    if (compareOptions & kCFCompareAnchored) break;
  }
  return found;
}

}  // extern "C"
