// String, data and system helpers of the device model: hexadecimal and
// base64 forms of bytes, an MD5-based 32-bit hash, URL encoding, the paths of
// the family's data store, and the system's version, locale and ink colour
// names. Functions named "...String", "...Data" or "dataFrom..." answer a
// new reference (the caller releases it), or NULL for input they cannot
// convert; none raises.
#ifndef TRV_DEVICEMODEL_CORE_DMHELPERS_H
#define TRV_DEVICEMODEL_CORE_DMHELPERS_H

#include <Core/DMExport.h>

#include <CoreFoundation/CoreFoundation.h>

#include <cstdint>

// Byte data.
namespace ADMDataExtension {
// Two upper-case digits per byte, no separators; "" for no bytes.
DM_EXPORT CFStringRef hexadecimalRepresentationString(CFDataRef data);
// Standard alphabet, "=" padding, no line breaks: 4 * ceil(n / 3) bytes.
DM_EXPORT CFDataRef base64Data(CFDataRef data);
DM_EXPORT CFStringRef base64String(CFDataRef data);
// The MD5 digest read as four little-endian 32-bit words, combined by xor.
DM_EXPORT uint32_t MD5Hash(CFDataRef data);
}  // namespace ADMDataExtension

// Texts.
namespace DMStringExtension {
// Of the text's UTF-8 bytes.
DM_EXPORT CFStringRef hexadecimalRepresentationString(CFStringRef text);
// One byte per pair of characters (a last odd one is ignored), each pair
// read as a hexadecimal number after leading white space; a pair without a
// number gives NULL; "" gives empty data.
DM_EXPORT CFDataRef dataFromHexadecimalRepresentation(CFStringRef text);
DM_EXPORT CFStringRef stringFromHexadecimalRepresentation(CFStringRef text);
// "_" for "", otherwise the hexadecimal form; and back.
DM_EXPORT CFStringRef treatKeyStringAsFileName(CFStringRef key);
DM_EXPORT CFStringRef treatFileNameStringAsKey(CFStringRef fileName);
DM_EXPORT uint32_t MD5Hash(CFStringRef text);
// White space anywhere is skipped; padding only at the end; left-over bits
// of the last character must be zero.
DM_EXPORT CFDataRef dataDecodedWithBase64(CFStringRef text);
// Characters that may not stand in a URL as "%XX" of their UTF-8 bytes; the
// text itself (retained) when nothing needed encoding.
DM_EXPORT CFStringRef stringByEncodingToURLNotation(CFStringRef text);
// Without the leading and trailing characters that occur in `characters`.
DM_EXPORT CFStringRef trimCharactersInSet(CFStringRef text, CFStringRef characters);
// The date the text gives under a percent-code calendar format
// ("%Y-%m-%d %H:%M:%S", CoreFoundation/CFCalendarFormat.h), or NULL.
DM_EXPORT CFDateRef dateUsingFormat(CFStringRef text, CFStringRef format);
}  // namespace DMStringExtension

// Paths of the family's data store, in an XPath-like form.
namespace DMDataStoreStringExtension {
// domain[@name="TEXT"]
DM_EXPORT CFStringRef stringByConvertingToDataStoreDomainName(CFStringRef text);
// item[@key="TEXT"]
DM_EXPORT CFStringRef stringByConvertingToDataStoreItemPath(CFStringRef text);
// TEXT/item[@key="KEY"]
DM_EXPORT CFStringRef stringByAppendingDataStorePathComponent(CFStringRef text, CFStringRef key);
DM_EXPORT CFStringRef dataStoreDomainName(CFStringRef path);
// The item keys of domain[@name="D"]/item[@key="A"]/item[@key="B"]..., in
// order; NULL for any other form or when there are none.
DM_EXPORT CFArrayRef dataStoreKeyList(CFStringRef path);
}  // namespace DMDataStoreStringExtension

extern "C" {
// The system version as 0x10XY: QV_CURRENT_SYSTEM_VERSION ("10.6.8") when
// set, otherwise 0x1068.
DM_EXPORT SInt32 DMGetLocalSysVersion(void);
// The user's language and region from the locale (LANG), joined by "-"
// ("de-DE"); NULL when there is none.
DM_EXPORT CFStringRef DMSystemLocaleString(void);
// Lower case, without " ink" and " cartridge" (any case), letters only.
DM_EXPORT CFStringRef DMCanonicalColorName(CFStringRef name);
}

#endif
