/*
 * Core Foundation subset: a dictionary's value for a key, read as one type.
 *
 * Each answers the value (not retained) when the dictionary holds one of
 * that type under the key, and NULL when it holds none, holds one of
 * another type, or the dictionary or key is NULL or no dictionary.
 */
#ifndef TRV_COREFOUNDATION_CFDICTIONARYTYPED_H
#define TRV_COREFOUNDATION_CFDICTIONARYTYPED_H

#include <CoreFoundation/CFArray.h>
#include <CoreFoundation/CFBase.h>
#include <CoreFoundation/CFDictionary.h>
#include <CoreFoundation/CFNumber.h>
#include <CoreFoundation/CFString.h>

CF_EXTERN_C_BEGIN

CF_EXPORT CFStringRef CFDictionaryGetString(CFDictionaryRef dictionary, CFStringRef key);
CF_EXPORT CFNumberRef CFDictionaryGetNumber(CFDictionaryRef dictionary, CFStringRef key);
CF_EXPORT CFBooleanRef CFDictionaryGetBoolean(CFDictionaryRef dictionary, CFStringRef key);
CF_EXPORT CFArrayRef CFDictionaryGetArray(CFDictionaryRef dictionary, CFStringRef key);
CF_EXPORT CFDictionaryRef CFDictionaryGetDictionary(CFDictionaryRef dictionary, CFStringRef key);

CF_EXTERN_C_END

#endif
