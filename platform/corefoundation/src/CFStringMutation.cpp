// Strings: changes to mutable strings.
//
// Every change checks its arguments first: an immutable string, a range or
// index outside the string, or text that does not decode leaves the string
// as it was.
#include <CoreFoundation/CFString.h>

#include "CFStringInternal.h"

#include <algorithm>
#include <cstring>

using cfstring::Get;
using cfstring::GetMutable;

namespace {

// Decodes into a buffer of its own and appends only after the whole text has decoded, so one bad
// byte leaves the string unchanged. The C string and Pascal string calls both end here.
void AppendBytes(CFMutableStringRef theString, const UInt8* bytes, CFIndex length, CFStringEncoding encoding) {
  __CFString* s = GetMutable(theString);
  __CFUnits units;
  if (s == nullptr || !cfstring::Decode(bytes, length, encoding, false, &units)) return;
  s->units.insert(s->units.end(), units.begin(), units.end());
}

}  // namespace

extern "C" {

void CFStringAppend(CFMutableStringRef theString, CFStringRef appendedString) {
  __CFString* s = GetMutable(theString);
  const __CFString* a = Get(appendedString);
  if (s == nullptr || a == nullptr) return;
  // A vector may not take a range of itself as the source of an insert: growing can move the
  // storage and leave the source iterators dangling. Appending a string to itself therefore goes
  // through a copy.
  if (s == a) {
    const __CFUnits copy = a->units;
    s->units.insert(s->units.end(), copy.begin(), copy.end());
    return;
  }
  s->units.insert(s->units.end(), a->units.begin(), a->units.end());
}

void CFStringAppendCharacters(CFMutableStringRef theString, const UniChar* chars, CFIndex numChars) {
  __CFString* s = GetMutable(theString);
  if (s == nullptr || chars == nullptr || numChars <= 0) return;
  s->units.insert(s->units.end(), chars, chars + numChars);
}

void CFStringAppendCString(CFMutableStringRef theString, const char* cStr, CFStringEncoding encoding) {
  if (cStr == nullptr) return;
  AppendBytes(theString, reinterpret_cast<const UInt8*>(cStr), static_cast<CFIndex>(std::strlen(cStr)), encoding);
}

void CFStringAppendPascalString(CFMutableStringRef theString, ConstStringPtr pStr, CFStringEncoding encoding) {
  if (pStr == nullptr) return;
  // The first byte of a Pascal string is its length, 0 to 255, and the text follows it; no
  // terminating zero is looked for.
  AppendBytes(theString, pStr + 1, pStr[0], encoding);
}

void CFStringInsert(CFMutableStringRef str, CFIndex idx, CFStringRef insertedStr) {
  __CFString* s = GetMutable(str);
  const __CFString* a = Get(insertedStr);
  // An index equal to the length is accepted and inserts at the end.
  if (s == nullptr || a == nullptr || idx < 0 || idx > static_cast<CFIndex>(s->units.size())) return;
  __CFUnits inserted = a->units;  // the string may be inserted into itself
  s->units.insert(s->units.begin() + idx, inserted.begin(), inserted.end());
}

void CFStringDelete(CFMutableStringRef theString, CFRange range) {
  __CFString* s = GetMutable(theString);
  CFRange r;
  if (s == nullptr || !cfstring::ClampRange(range, static_cast<CFIndex>(s->units.size()), &r)) return;
  s->units.erase(s->units.begin() + r.location, s->units.begin() + r.location + r.length);
}

void CFStringReplace(CFMutableStringRef theString, CFRange range, CFStringRef replacement) {
  __CFString* s = GetMutable(theString);
  const __CFString* a = Get(replacement);
  CFRange r;
  if (s == nullptr || a == nullptr || !cfstring::ClampRange(range, static_cast<CFIndex>(s->units.size()), &r)) return;
  // Copied before the erase, because the replacement may be the string being changed and would
  // otherwise lose the erased units too.
  __CFUnits text = a->units;
  s->units.erase(s->units.begin() + r.location, s->units.begin() + r.location + r.length);
  s->units.insert(s->units.begin() + r.location, text.begin(), text.end());
}

void CFStringReplaceAll(CFMutableStringRef theString, CFStringRef replacement) {
  __CFString* s = GetMutable(theString);
  const __CFString* a = Get(replacement);
  if (s == nullptr || a == nullptr || s == a) return;
  s->units = a->units;
}

// Answers the number of replacements made, and 0 when an argument is unusable or nothing matches.
CFIndex CFStringFindAndReplace(CFMutableStringRef theString, CFStringRef stringToFind, CFStringRef replacementString,
                               CFRange rangeToSearch, CFStringCompareFlags compareOptions) {
  __CFString* s = GetMutable(theString);
  const __CFString* find = Get(stringToFind);
  const __CFString* replacement = Get(replacementString);
  CFRange r;
  if (s == nullptr || find == nullptr || replacement == nullptr || find->units.empty() ||
      !cfstring::ClampRange(rangeToSearch, static_cast<CFIndex>(s->units.size()), &r))
    return 0;
  // Find every match in the unchanged text first (they do not overlap), then
  // build the new text in one pass.
  const bool backwards = (compareOptions & kCFCompareBackwards) != 0;
  std::vector<CFRange> matches;
  CFRange match;
  // Each match shrinks the range still to be searched: a backward search keeps what lies before
  // the match, a forward one what lies after it.
  while (CFStringFindWithOptions(s, find, r, compareOptions, &match)) {
    matches.push_back(match);
    // An anchored search is tied to the edge of its range. Going on with the shrunken range would
    // move that edge and also replace a match that merely adjoins the first.
    if (compareOptions & kCFCompareAnchored) break;
    if (backwards) {
      r.length = match.location - r.location;
    } else {
      // The length must change before the location, since it is computed from the old one. With
      // range {2, 10} and match {5, 3} the length becomes 10 - (5 + 3 - 2) = 4 and the location 8,
      // so the range still ends at 12.
      r.length -= match.location + match.length - r.location;
      r.location = match.location + match.length;
    }
  }
  if (matches.empty()) return 0;
  // A backward search finds the last match first, while the pass below needs them in ascending
  // order.
  if (backwards) std::reverse(matches.begin(), matches.end());
  const __CFUnits text = replacement->units;  // the replacement may be the string itself
  __CFUnits result;
  result.reserve(s->units.size());
  // First unit of the old text not yet copied. Each round copies the gap up to the match, adds the
  // replacement and steps past the match.
  CFIndex at = 0;
  for (const CFRange& m : matches) {
    result.insert(result.end(), s->units.begin() + at, s->units.begin() + m.location);
    result.insert(result.end(), text.begin(), text.end());
    at = m.location + m.length;
  }
  result.insert(result.end(), s->units.begin() + at, s->units.end());
  s->units = std::move(result);
  return static_cast<CFIndex>(matches.size());
}

void CFStringTrimWhitespace(CFMutableStringRef theString) {
  __CFString* s = GetMutable(theString);
  if (s == nullptr) return;
  size_t end = s->units.size();
  while (end > 0 && cfstring::IsWhitespace(s->units[end - 1]))
    --end;
  size_t begin = 0;
  while (begin < end && cfstring::IsWhitespace(s->units[begin]))
    ++begin;
  // The tail goes first: erasing the head would shift the units and make `end` point too far.
  s->units.erase(s->units.begin() + static_cast<CFIndex>(end), s->units.end());
  s->units.erase(s->units.begin(), s->units.begin() + static_cast<CFIndex>(begin));
}

void CFStringTrim(CFMutableStringRef theString, CFStringRef trimString) {
  // Removes every repetition of trimString at the start and at the end.
  __CFString* s = GetMutable(theString);
  const __CFString* t = Get(trimString);
  if (s == nullptr || t == nullptr || t->units.empty()) return;
  const __CFUnits trim = t->units;
  const size_t m = trim.size();
  size_t begin = 0, end = s->units.size();
  // Whole repetitions are taken from the start before the end is looked at, and the length test
  // keeps the two from overlapping. Trimming "ab" from "ababcab" moves `begin` to 4 and `end` to
  // 5, leaving "c"; trimming "aa" from "aaa" leaves "a".
  while (end - begin >= m && std::equal(trim.begin(), trim.end(), s->units.begin() + static_cast<CFIndex>(begin)))
    begin += m;
  while (end - begin >= m && std::equal(trim.begin(), trim.end(), s->units.begin() + static_cast<CFIndex>(end - m)))
    end -= m;
  s->units.erase(s->units.begin() + static_cast<CFIndex>(end), s->units.end());
  s->units.erase(s->units.begin(), s->units.begin() + static_cast<CFIndex>(begin));
}

}  // extern "C"
