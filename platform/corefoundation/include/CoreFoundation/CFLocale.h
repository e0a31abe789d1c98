/*
 * Core Foundation subset: the current locale.
 *
 * The current locale comes from the environment: LC_ALL, LC_MESSAGES or
 * LANG, the first one set ("de_DE.UTF-8" gives the identifier "de_DE",
 * language "de", country "DE"). Unset, "C" and "POSIX" give "en_US_POSIX".
 *
 * Identifiers and names come from a fixed table of common languages and
 * regions: a language name ("English", "Chinese") or an identifier of a
 * language, an optional script and an optional region ("fr", "zh-Hant",
 * "pt_BR") is made canonical ("en", "zh", "zh_Hant", "pt_BR"); display names
 * are English only ("fr" -> "French", "pt_BR" -> "Portuguese (Brazil)").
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

/* A locale of the canonical form of the identifier; NULL when the text is
 * no identifier or language name. */
CF_EXPORT CFLocaleRef CFLocaleCreate(CFAllocatorRef allocator, CFStringRef localeIdentifier);
/* The canonical identifier of an identifier or language name; NULL when the
 * text is neither. */
CF_EXPORT CFStringRef CFLocaleCreateCanonicalLocaleIdentifierFromString(CFAllocatorRef allocator,
                                                                        CFStringRef localeIdentifier);
/* The display name of a value of property key (kCFLocaleIdentifier,
 * kCFLocaleLanguageCode or kCFLocaleCountryCode) in the language of
 * displayLocale; NULL when unknown or when that language is not English. */
CF_EXPORT CFStringRef CFLocaleCopyDisplayNameForPropertyValue(CFLocaleRef displayLocale, CFStringRef key,
                                                              CFStringRef value);

CF_EXTERN_C_END

#endif
