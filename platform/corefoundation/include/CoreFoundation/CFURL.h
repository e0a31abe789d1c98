/* Core Foundation subset: URLs. */
#ifndef TRV_COREFOUNDATION_CFURL_H
#define TRV_COREFOUNDATION_CFURL_H

#include <CoreFoundation/CFBase.h>
#include <CoreFoundation/CFString.h>

CF_EXTERN_C_BEGIN

/* Percent escapes (upper-case hexadecimal, one escape per encoded byte).
 * Characters that are not legal in a URL are always escaped, plus those in
 * legalURLCharactersToBeEscaped; those in charactersToLeaveUnescaped never. */
CF_EXPORT CFStringRef CFURLCreateStringByAddingPercentEscapes(CFAllocatorRef allocator, CFStringRef originalString,
                                                              CFStringRef charactersToLeaveUnescaped,
                                                              CFStringRef legalURLCharactersToBeEscaped,
                                                              CFStringEncoding encoding);
/* Replaces the escapes of characters not in charactersToLeaveEscaped
 * (NULL: none replaced; "": all). NULL when an escape is malformed. */
CF_EXPORT CFStringRef CFURLCreateStringByReplacingPercentEscapes(CFAllocatorRef allocator,
                                                                 CFStringRef originalString,
                                                                 CFStringRef charactersToLeaveEscaped);
CF_EXPORT CFStringRef CFURLCreateStringByReplacingPercentEscapesUsingEncoding(CFAllocatorRef allocator,
                                                                              CFStringRef origString,
                                                                              CFStringRef charsToLeaveEscaped,
                                                                              CFStringEncoding encoding);

CF_EXTERN_C_END

#endif
