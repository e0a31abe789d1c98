// IEEE 1284 device-ID fields over platform strings.
#include <DeviceID/DMDeviceID.h>

namespace {

// A device ID's length travels in two bytes, and nobody lists more
// commands than this: the supported-value walk stops there.
constexpr int kMaxItems = 1024;

bool Found(CFRange r) { return r.location != kCFNotFound; }

// An empty search string counts as not found, and a miss always has the same form, so callers need
// only test the location.
CFRange FindIn(CFStringRef s, CFStringRef what, CFRange range, CFStringCompareFlags options) {
  CFRange found = {kCFNotFound, 0};
  if (CFStringGetLength(what) == 0 || !CFStringFindWithOptions(s, what, range, options, &found)) {
    return {kCFNotFound, 0};
  }
  return found;
}

}  // namespace

CFRange DelimitSubstring(CFStringRef string, CFStringRef delimiter, CFRange range, CFStringCompareFlags options) {
  while (range.length > 0 && CFStringGetCharacterAtIndex(string, range.location) == ' ') {
    ++range.location;
    --range.length;
  }
  // A range of blanks ends up empty at its own end; there is nothing left to search.
  if (range.length == 0) return range;
  CFRange found = FindIn(string, delimiter, range, options);
  if (Found(found)) return CFRangeMake(range.location, found.location - range.location);
  return range;
}

CFStringRef DeviceIDCreateValueList(CFStringRef deviceID, CFStringRef key1, CFStringRef key2) {
  if (!deviceID) return nullptr;
  const CFIndex length = CFStringGetLength(deviceID);
  CFRange key =
      key1 ? FindIn(deviceID, key1, CFRangeMake(0, length), kCFCompareCaseInsensitive) : CFRange{kCFNotFound, 0};
  // Key 2 is tried only when key 1 occurs nowhere, even if key 2 stands earlier in the ID.
  if (!Found(key) && key2) key = FindIn(deviceID, key2, CFRangeMake(0, length), kCFCompareCaseInsensitive);
  if (!Found(key)) return nullptr;
  const CFIndex start = key.location + key.length;
  // For "MFG:ACME;" the key is (0, 4), so the search starts at 4 and the value is (4, 4). A key at
  // the very end leaves an empty range, which gives an empty string rather than NULL.
  CFRange value = DelimitSubstring(deviceID, CFSTR(";"), CFRangeMake(start, length - start), kCFCompareCaseInsensitive);
  return CFStringCreateWithSubstring(nullptr, deviceID, value);
}

Boolean ParseDeviceStatusCFString(CFStringRef deviceID, CFStringRef* model, CFStringRef* manufacturer,
                                  CFStringRef* description) {
  if (!deviceID) return false;
  bool result = true;
  if (model) {
    *model = DeviceIDCreateValueList(deviceID, CFSTR("MDL:"), CFSTR("MODEL:"));
    result = *model != nullptr;
  }
  if (manufacturer) {
    *manufacturer = DeviceIDCreateValueList(deviceID, CFSTR("MFG:"), CFSTR("MANUFACTURER:"));
    // An earlier miss keeps the result false, but this out is still filled.
    if (result) result = *manufacturer != nullptr;
  }
  if (description) {
    *description = DeviceIDCreateValueList(deviceID, CFSTR("DES:"), CFSTR("DESCRIPTION:"));
    if (result) result = *description != nullptr;
  }
  return result;
}

CFRange DeviceIDSupportedValue(CFStringRef values, CFStringRef deviceID, CFStringRef key1, CFStringRef key2) {
  CFRange result = {-1, 0};
  if (!values || !deviceID) return result;
  CFStringRef field = DeviceIDCreateValueList(deviceID, key1, key2);
  // Repeats the key 1 search because DeviceIDCreateValueList does not tell which key it used.
  const bool anywhere =
      key1 && Found(FindIn(deviceID, key1, CFRangeMake(0, CFStringGetLength(deviceID)), kCFCompareCaseInsensitive));
  const CFStringCompareFlags options =
      anywhere ? kCFCompareCaseInsensitive : kCFCompareCaseInsensitive | kCFCompareAnchored;
  const CFIndex fieldLength = field ? CFStringGetLength(field) : 0;
  const CFIndex valuesLength = CFStringGetLength(values);
  CFIndex at = 0;
  // Takes the field's items in order and stops at the first that gives a range with a length; a
  // missing field has length 0 and skips the loop.
  for (int fieldItems = 0; at < fieldLength && result.length == 0 && fieldItems < kMaxItems; ++fieldItems) {
    CFRange itemRange =
        DelimitSubstring(field, CFSTR(","), CFRangeMake(at, fieldLength - at), kCFCompareCaseInsensitive);
    // Steps over the comma. After the last item this lands past the end, which ends the loop.
    at = itemRange.location + itemRange.length + 1;
    if (itemRange.length == 0) continue;
    CFStringRef item = CFStringCreateWithSubstring(nullptr, field, itemRange);
    CFIndex valueAt = 0;
    for (int valueItems = 0; valueAt < valuesLength && valueItems < kMaxItems; ++valueItems) {
      // Where this value item starts, before its leading blanks are skipped.
      const CFIndex walkStart = valueAt;
      CFRange valueRange =
          DelimitSubstring(values, CFSTR(","), CFRangeMake(valueAt, valuesLength - valueAt), kCFCompareCaseInsensitive);
      valueAt = valueRange.location + valueRange.length + 1;
      const CFIndex remaining = valuesLength - walkStart;
      CFRange match = FindIn(values, item, valueRange, options);
      if (!Found(match)) continue;
      if (anywhere) {
        // The range runs to the end of the values, not of the item: "PCX, pjl" with the item PJL
        // has its comma at 3, so the walk starts at 4 and the result is (4, 4).
        result = CFRangeMake(walkStart, remaining);
        break;
      }
      // An anchored match counts only if nothing follows it: "nvl" against NVL has 3 characters
      // left and gives (0, 3).
      if (itemRange.length == remaining) {
        result = CFRangeMake(match.location, itemRange.length);
        break;
      }
      // A mere beginning records its place with length 0, so both loops go on looking. NVL against
      // "NVL2" leaves (0, 0) if nothing better follows.
      result = CFRangeMake(match.location, 0);
    }
    CFRelease(item);
  }
  if (field) CFRelease(field);
  return result;
}
