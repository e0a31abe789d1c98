/* Core Foundation subset: dates (seconds since 2001-01-01 00:00:00 GMT). */
#ifndef TRV_COREFOUNDATION_CFDATE_H
#define TRV_COREFOUNDATION_CFDATE_H

#include <CoreFoundation/CFBase.h>

/* Gives points in time as a double of seconds and wraps them in a date object for use where CF
   objects are needed. */
CF_EXTERN_C_BEGIN

typedef double CFTimeInterval;
typedef CFTimeInterval CFAbsoluteTime;
typedef const struct __CFDate* CFDateRef;

/* 978307200, the 11323 days from 1970 to 2001 times 86400; add it to get Unix time. */
CF_EXPORT const CFTimeInterval kCFAbsoluteTimeIntervalSince1970;
CF_EXPORT CFAbsoluteTime CFAbsoluteTimeGetCurrent(void);
CF_EXPORT CFTypeID CFDateGetTypeID(void);
CF_EXPORT CFDateRef CFDateCreate(CFAllocatorRef allocator, CFAbsoluteTime at);
CF_EXPORT CFAbsoluteTime CFDateGetAbsoluteTime(CFDateRef theDate);
CF_EXPORT CFComparisonResult CFDateCompare(CFDateRef theDate, CFDateRef otherDate, void* context);

CF_EXTERN_C_END

#endif
