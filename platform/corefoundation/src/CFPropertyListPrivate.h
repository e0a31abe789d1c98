// Private: the readers and writers behind CFPropertyList.
#ifndef TRV_COREFOUNDATION_CFPROPERTYLISTPRIVATE_H
#define TRV_COREFOUNDATION_CFPROPERTYLISTPRIVATE_H

#include <CoreFoundation/CFPropertyList.h>

#include <cstddef>
#include <cstdint>
#include <string>

// Deepest nesting of arrays and dictionaries read or written; deeper input
// is rejected instead of recursing without bound.
constexpr int kCFPropertyListMaxDepth = 512;
// Most objects one read of a binary property list may make: containers
// that share children multiply them, so the count is bounded by the size
// of the file (a fixed allowance plus so many per byte).
constexpr uint64_t kBinaryPlistMaxObjectsFixed = 4096;
constexpr uint64_t kBinaryPlistMaxObjectsPerByte = 16;

// XML text through libplist. On failure: null and the reason.
CFPropertyListRef __CFPropertyListReadXML(const char* text, size_t length, CFOptionFlags options, std::string* reason);
// A binary property list: checked (nesting, the number of objects it makes,
// dictionary keys libplist cannot hand back), then read directly where it
// can be, else through libplist.
CFPropertyListRef __CFPropertyListReadBinary(const UInt8* bytes, size_t length, CFOptionFlags options,
                                             std::string* reason);
// The direct reader alone, after the same checks: null when a check
// refuses the list or the reader declines it (a type or a fault it leaves
// to the complete reader).
CFPropertyListRef __CFBinaryPlistReadDirect(const UInt8* bytes, size_t length, CFOptionFlags options);
// Any binary property list through libplist, without the checks.
CFPropertyListRef __CFBinaryPlistReadComplete(const UInt8* bytes, size_t length, CFOptionFlags options,
                                              std::string* reason);

// Whether the XML text passes the checks libplist does not make (bounds of
// tags, nesting, closing order, keys with values, well-formed numbers,
// dates and data); when not, the reason it is refused.
bool __CFPropertyListCheckXML(const char* text, size_t length, std::string* reason);

// The property list in the file at `path` when it is a dictionary; null
// when the file cannot be read, is no property list, or holds another type.
CFDictionaryRef __CFPropertyListCreateDictionaryWithFile(const std::string& path, CFOptionFlags options);

CFDataRef __CFPropertyListWrite(CFPropertyListRef plist, CFPropertyListFormat format, std::string* reason);

// A ".strings" text ("key" = "value"; lines) as a dictionary. The bytes
// are UTF-8, or UTF-16 with a byte-order mark.
CFDictionaryRef __CFStringsFileRead(const UInt8* bytes, size_t length, CFOptionFlags options, std::string* reason);

#endif
