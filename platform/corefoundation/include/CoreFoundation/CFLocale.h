/*
 * Core Foundation subset: the current locale.
 *
 * The current locale comes from the environment: LC_ALL, LC_MESSAGES or
 * LANG, the first one set ("de_DE.UTF-8" gives the identifier "de_DE",
 * language "de", country "DE"). Unset, "C" and "POSIX" give "en_US_POSIX".
 */
#ifndef TRV_COREFOUNDATION_CFLOCALE_H
#define TRV_COREFOUNDATION_CFLOCALE_H

#include <CoreFoundation/CFBase.h>
#include <CoreFoundation/CFString.h>

CF_EXTERN_C_BEGIN

typedef const struct __CFLocale* CFLocaleRef;

CF_EXPORT const CFStringRef kCFLocaleIdentifier;
CF_EXPORT const CFStringRef kCFLocaleLanguageCode;
CF_EXPORT const CFStringRef kCFLocaleCountryCode;

CF_EXPORT CFTypeID CFLocaleGetTypeID(void);
CF_EXPORT CFLocaleRef CFLocaleCopyCurrent(void);
CF_EXPORT CFStringRef CFLocaleGetIdentifier(CFLocaleRef locale);
/* The identifier, language code or country code (NULL when absent). */
CF_EXPORT CFTypeRef CFLocaleGetValue(CFLocaleRef locale, CFStringRef key);

CF_EXTERN_C_END

#endif
