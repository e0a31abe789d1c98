/* Core Foundation subset: reading a date from text with a percent-code
   calendar format ("%Y-%m-%d %H:%M:%S"), natural language off. */
#ifndef TRV_COREFOUNDATION_CFCALENDARFORMAT_H
#define TRV_COREFOUNDATION_CFCALENDARFORMAT_H

#include <CoreFoundation/CFBase.h>
#include <CoreFoundation/CFDate.h>
#include <CoreFoundation/CFString.h>

CF_EXTERN_C_BEGIN

/* The date `string` gives under `calendarFormat`, or NULL.
   Codes: %Y year (1-4 digits), %y year of the century (69-99 give 19xx,
   00-68 20xx), %m month, %b and %B month name, %d and %e day, %j day of the
   year, %H hour (0-23), %I hour (1-12) with %p AM or PM, %M minute, %S
   second, %F milliseconds (1-3 digits), %a and %A weekday name (checked,
   not used), %z offset "+HHMM", %% a percent sign. Names are English and
   read without regard to case. White space in the format stands for any
   white space (or none) in the text; any other character must match
   itself. The whole text must be read, trailing white space aside. Fields
   the format leaves out are those of 2001-01-01 00:00:00.000; without %z
   the fields are local time. Another code, a field out of range, or a date
   that does not exist (February 30) gives NULL. */
CF_EXPORT CFDateRef CFDateCreateFromCalendarFormat(CFAllocatorRef allocator, CFStringRef string,
                                                   CFStringRef calendarFormat);

CF_EXTERN_C_END

#endif
