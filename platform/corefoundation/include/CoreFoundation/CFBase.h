/*
 * Core Foundation subset: base types and the object runtime.
 *
 * Every object is reference counted with an exact, thread-safe count.
 * Objects cross library boundaries as opaque pointers; only the C functions
 * below touch them.
 */
#ifndef TRV_COREFOUNDATION_CFBASE_H
#define TRV_COREFOUNDATION_CFBASE_H

#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>

#if defined(__cplusplus)
/* The brace opened here is closed by CF_EXTERN_C_END, so a header must use both or neither. In C
   both expand to nothing. */
#define CF_EXTERN_C_BEGIN extern "C" {
#define CF_EXTERN_C_END }
#else
#define CF_EXTERN_C_BEGIN
#define CF_EXTERN_C_END
#endif

/* Keeps the symbol visible outside the shared library even when it is built with hidden visibility
   as the default. */
#define CF_EXPORT extern __attribute__((visibility("default")))
#define CF_INLINE static inline

/* Supplies the scalar types, opaque references and runtime functions on which the other headers
   build. An object is handled through a pointer to an undefined struct or through the untyped
   CFTypeRef, and its kind is found at run time by comparing CFGetTypeID with the type's own ID
   function. A reference obtained from a Create, Copy or Retain call is balanced by one CFRelease. */
CF_EXTERN_C_BEGIN

typedef unsigned char Boolean;
typedef uint8_t UInt8;
typedef int8_t SInt8;
typedef uint16_t UInt16;
typedef int16_t SInt16;
typedef uint32_t UInt32;
typedef int32_t SInt32;
typedef uint64_t UInt64;
typedef int64_t SInt64;
typedef float Float32;
typedef double Float64;
/* One UTF-16 unit, not always a whole character: code points above U+FFFF take two. */
typedef uint16_t UniChar;
typedef uint32_t UTF32Char;
typedef unsigned char* StringPtr;
typedef const unsigned char* ConstStringPtr;
typedef int32_t OSStatus;
typedef int16_t OSErr;

#ifndef TRUE
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif

typedef unsigned long CFTypeID;
typedef unsigned long CFOptionFlags;
typedef unsigned long CFHashCode;
/* Signed, so that kCFNotFound can share the return type with valid indexes; a size_t needs a cast
   and must fit. */
typedef long CFIndex;

enum { kCFNotFound = -1 };

/* Any object pointer converts to this silently, so the compiler does not catch a wrong type; test
   the type ID before casting back. */
typedef const void* CFTypeRef;
typedef const struct __CFString* CFStringRef;
typedef struct __CFString* CFMutableStringRef;
typedef const struct __CFAllocator* CFAllocatorRef;
typedef CFTypeRef CFPropertyListRef;

typedef struct {
  CFIndex location;
  CFIndex length;
} CFRange;

/* The second argument is a length, not an end: CFRangeMake(2, 3) covers indexes 2, 3 and 4.
   Nothing is checked here. */
CF_INLINE CFRange CFRangeMake(CFIndex loc, CFIndex len) {
  CFRange r;
  r.location = loc;
  r.length = len;
  return r;
}

typedef enum { kCFCompareLessThan = -1, kCFCompareEqualTo = 0, kCFCompareGreaterThan = 1 } CFComparisonResult;

typedef CFComparisonResult (*CFComparatorFunction)(const void* val1, const void* val2, void* context);

/* Allocators. Only the default one allocates; kCFAllocatorNull marks
 * caller-owned storage that is never freed. */
CF_EXPORT const CFAllocatorRef kCFAllocatorDefault; /* NULL */
CF_EXPORT const CFAllocatorRef kCFAllocatorSystemDefault;
CF_EXPORT const CFAllocatorRef kCFAllocatorMalloc;
CF_EXPORT const CFAllocatorRef kCFAllocatorNull;
CF_EXPORT CFAllocatorRef CFAllocatorGetDefault(void);

/* The object runtime. */
CF_EXPORT CFTypeRef CFRetain(CFTypeRef cf);
/* The object is destroyed when its last reference goes, so the pointer must not be used after
   giving up one's own. */
CF_EXPORT void CFRelease(CFTypeRef cf);
CF_EXPORT CFIndex CFGetRetainCount(CFTypeRef cf);
CF_EXPORT CFTypeRef CFMakeCollectable(CFTypeRef cf);
CF_EXPORT CFTypeID CFGetTypeID(CFTypeRef cf);
CF_EXPORT CFStringRef CFCopyTypeIDDescription(CFTypeID type_id);
/* Mutability does not count: a mutable string equals an immutable one with the same text. */
CF_EXPORT Boolean CFEqual(CFTypeRef cf1, CFTypeRef cf2);
/* Equal objects must give equal hashes, but equal hashes do not prove equality. */
CF_EXPORT CFHashCode CFHash(CFTypeRef cf);
CF_EXPORT CFStringRef CFCopyDescription(CFTypeRef cf);
CF_EXPORT CFAllocatorRef CFGetAllocator(CFTypeRef cf);
CF_EXPORT void CFShow(CFTypeRef obj);

/* Null. */
typedef const struct __CFNull* CFNullRef;
CF_EXPORT const CFNullRef kCFNull;
CF_EXPORT CFTypeID CFNullGetTypeID(void);

CF_EXTERN_C_END

#endif
