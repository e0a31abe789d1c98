/*
 * Core Foundation subset: a property list read from a file or from bytes
 * at hand, with a bound on what is read.
 *
 * A file longer than `maxBytes` is refused without being read whole; what
 * is read goes through the property-list reader, whose XML pre-scan bounds
 * the nesting and the size of every tag. On failure the functions answer
 * NULL and, when `error` is given, an error the caller releases, whose
 * description says what was wrong: kCFPropertyListReadStreamError for a
 * file that cannot be read or is too long, kCFPropertyListReadCorruptError
 * (or ...UnknownVersionError) for bytes that are no property list, or whose
 * top is not a dictionary where one is asked for.
 */
#ifndef TRV_COREFOUNDATION_CFPROPERTYLISTFILE_H
#define TRV_COREFOUNDATION_CFPROPERTYLISTFILE_H

#include <CoreFoundation/CFBase.h>
#include <CoreFoundation/CFDictionary.h>
#include <CoreFoundation/CFError.h>

CF_EXTERN_C_BEGIN

CF_EXPORT CFPropertyListRef CFPropertyListCreateWithFile(const char* path, CFIndex maxBytes, CFOptionFlags options,
                                                         CFErrorRef* error);
CF_EXPORT CFPropertyListRef CFPropertyListCreateWithBytes(const UInt8* bytes, CFIndex length, CFOptionFlags options,
                                                          CFErrorRef* error);
/* The same, for a property list whose top must be a dictionary (immutable). */
CF_EXPORT CFDictionaryRef CFPropertyListCreateDictionaryWithFile(const char* path, CFIndex maxBytes, CFErrorRef* error);
CF_EXPORT CFDictionaryRef CFPropertyListCreateDictionaryWithBytes(const UInt8* bytes, CFIndex length,
                                                                  CFErrorRef* error);

CF_EXTERN_C_END

#endif
