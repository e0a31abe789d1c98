// IEEE 1284 device IDs: one line of fields "KEY:VALUE;" (the last field
// may lack its semicolon), a value perhaps a comma-separated list, blanks
// allowed after a colon or a comma. The string functions compare keys
// without regard to case; the byte-string ones exactly. The device-model
// framework exports these; the 1284.4 daemon and the USB access library
// link the same code.
#ifndef TRV_PLATFORM_DEVICEID_DMDEVICEID_H
#define TRV_PLATFORM_DEVICEID_DMDEVICEID_H

#include <CoreFoundation/CoreFoundation.h>

#include <stdint.h>

#define DM_DEVICEID_EXPORT __attribute__((visibility("default")))

#ifdef __cplusplus
extern "C" {
#endif

// The value of the first field found under key1, else key2 (keys with their
// colon; a plain substring search without regard to case): from after the
// key, leading blanks skipped, up to the next ";" or the end. A new string
// (the caller releases it), or NULL when neither key occurs.
DM_DEVICEID_EXPORT CFStringRef DeviceIDCreateValueList(CFStringRef deviceID, CFStringRef key1, CFStringRef key2);

// Model ("MDL:", "MODEL:"), manufacturer ("MFG:", "MANUFACTURER:") and
// description ("DES:", "DESCRIPTION:") into the outs that are given (each
// filled, NULL when missing; the caller releases them). True when every
// value asked for was found; false for no device ID.
DM_DEVICEID_EXPORT Boolean ParseDeviceStatusCFString(CFStringRef deviceID, CFStringRef* model,
                                                     CFStringRef* manufacturer, CFStringRef* description);

// The same over bytes, field by field (split at ";", then at the first
// ":"): a key containing "MFG" or "MANUFACTURER" fills the manufacturer, one
// containing "MDL" or "MODEL" the model, then one containing "MODEL" or
// "DES" the description, each once. The outs receive malloc'd copies (the
// caller frees them). 1, or 0 for no device ID or no memory.
DM_DEVICEID_EXPORT int ParseDeviceStatusString(const char* deviceID, char** model, char** manufacturer,
                                               char** description);

// 1 when the first field that begins with "BD:" (after blanks and tabs)
// lists the channel among its comma-separated decimal numbers; else 0.
DM_DEVICEID_EXPORT int CheckBiDiChannelExists(const char* deviceID, uint16_t channel);

// Whether the device ID's field (key1, else key2) lists one of `values`
// (comma-separated): a range in `values` whose length is above 0 when one
// is supported; (-1, 0) when none is. When key1 occurs in the ID a field
// item may stand anywhere in a value item, otherwise a value item must
// begin with it and end where the values end.
DM_DEVICEID_EXPORT CFRange DeviceIDSupportedValue(CFStringRef values, CFStringRef deviceID, CFStringRef key1,
                                                  CFStringRef key2);

#ifdef __cplusplus
}
#endif

// The range from the first non-blank character (spaces only) of `range` up
// to the delimiter or the end of the range; trailing blanks stay.
__attribute__((visibility("hidden"))) CFRange DelimitSubstring(CFStringRef string, CFStringRef delimiter, CFRange range,
                                                               CFStringCompareFlags options);

#endif
