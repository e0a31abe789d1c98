// IEEE 1284 device-ID fields over byte strings.
#include <DeviceID/DMDeviceID.h>

#include <cctype>
#include <cstdlib>
#include <cstring>

namespace {

char* Copy(const char* s) {
  const std::size_t size = std::strlen(s) + 1;
  char* copy = static_cast<char*>(std::malloc(size));
  if (copy) std::memcpy(copy, s, size);
  return copy;
}

bool Contains(const char* key, const char* a, const char* b) {
  return std::strstr(key, a) != nullptr || std::strstr(key, b) != nullptr;
}

// The next field of `*rest` (up to ";" or the end), cut out in place; an
// empty field between two semicolons is a field. NULL at the end.
char* NextField(char** rest) {
  if (!*rest) return nullptr;
  char* field = *rest;
  char* semicolon = std::strchr(field, ';');
  if (semicolon) {
    *semicolon = '\0';
    *rest = semicolon + 1;
  } else {
    *rest = nullptr;
  }
  return field;
}

}  // namespace

int ParseDeviceStatusString(const char* deviceID, char** model, char** manufacturer, char** description) {
  if (!deviceID) return 0;
  if (model) *model = nullptr;
  if (manufacturer) *manufacturer = nullptr;
  if (description) *description = nullptr;
  char* copy = Copy(deviceID);
  if (!copy) return 0;
  char* rest = copy;
  while (char* field = NextField(&rest)) {
    char* colon = std::strchr(field, ':');
    if (!colon) continue;
    *colon = '\0';
    const char* key = field;
    const char* value = colon + 1;
    if (manufacturer && !*manufacturer && Contains(key, "MFG", "MANUFACTURER")) {
      *manufacturer = Copy(value);
    } else if (model && !*model && Contains(key, "MDL", "MODEL")) {
      *model = Copy(value);
    } else if (description && !*description && Contains(key, "MODEL", "DES")) {
      *description = Copy(value);
    }
  }
  std::free(copy);
  return 1;
}

int CheckBiDiChannelExists(const char* deviceID, uint16_t channel) {
  if (!deviceID) return 0;
  char* copy = Copy(deviceID);
  if (!copy) return 0;
  const char* channels = nullptr;
  char* rest = copy;
  while (char* field = NextField(&rest)) {
    while (*field == ' ' || *field == '\t')
      ++field;
    if (std::strncmp(field, "BD:", 3) == 0) {
      channels = field + 3;
      break;
    }
  }
  int found = 0;
  for (const char* item = channels; item && !found;) {
    // " %lu": white space, then decimal digits; the rest of the item is
    // ignored, an item without a number skipped.
    const char* p = item;
    while (std::isspace(static_cast<unsigned char>(*p)))
      ++p;
    if (std::isdigit(static_cast<unsigned char>(*p))) {
      unsigned long number = 0;
      bool tooLarge = false;
      for (; std::isdigit(static_cast<unsigned char>(*p)); ++p) {
        if (number > 0xFFFFu)
          tooLarge = true;  // no channel that large
        else
          number = number * 10 + static_cast<unsigned long>(*p - '0');
      }
      found = !tooLarge && number == channel;
    }
    const char* comma = std::strchr(item, ',');
    item = comma ? comma + 1 : nullptr;
  }
  std::free(copy);
  return found;
}
