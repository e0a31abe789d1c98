// URL notation, trimming and dates of texts.
#include <Core/DMHelpers.h>

#include <CoreFoundation/CFCalendarFormat.h>

#include "support/DMText.h"

#include <algorithm>
#include <vector>

namespace DMStringExtension {

CFDateRef dateUsingFormat(CFStringRef text, CFStringRef format) {
  return CFDateCreateFromCalendarFormat(nullptr, text, format);
}

CFStringRef stringByEncodingToURLNotation(CFStringRef text) {
  if (!text) return nullptr;
  // With no exceptions listed in either direction, only characters illegal in a URL are escaped,
  // as the UTF-8 bytes they consist of.
  CFStringRef encoded = CFURLCreateStringByAddingPercentEscapes(nullptr, text, nullptr, nullptr, kCFStringEncodingUTF8);
  // The fallback is retained so that the caller owns one reference whichever string comes back.
  if (!encoded) return static_cast<CFStringRef>(CFRetain(text));
  return encoded;
}

CFStringRef trimCharactersInSet(CFStringRef text, CFStringRef characters) {
  if (!text) return nullptr;
  const CFIndex length = CFStringGetLength(text);
  std::vector<UniChar> chars(static_cast<size_t>(length));
  CFStringGetCharacters(text, CFRangeMake(0, length), chars.data());
  // A null set of characters counts as empty, and the result is then a copy of the whole text.
  std::vector<UniChar> set(static_cast<size_t>(characters ? CFStringGetLength(characters) : 0));
  if (characters) CFStringGetCharacters(characters, CFRangeMake(0, static_cast<CFIndex>(set.size())), set.data());
  auto inSet = [&](UniChar c) { return std::find(set.begin(), set.end(), c) != set.end(); };
  CFIndex first = 0, last = length;
  while (first < last && inSet(chars[static_cast<size_t>(first)]))
    ++first;
  // Stopping at `first` keeps the length from going negative when every character is trimmed. For
  // "  ab " and a set of one space, first is 2 and last is 4, leaving the two characters "ab".
  while (last > first && inSet(chars[static_cast<size_t>(last - 1)]))
    --last;
  return CFStringCreateWithSubstring(nullptr, text, CFRangeMake(first, last - first));
}

}  // namespace DMStringExtension
