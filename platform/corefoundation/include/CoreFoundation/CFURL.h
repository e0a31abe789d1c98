/*
 * Core Foundation subset: URLs.
 *
 * A URL is a string (RFC 3986 syntax) plus an optional base URL that a
 * relative string is resolved against. File URLs carry POSIX paths with
 * percent escapes ("file:///tmp/a%20b"). Only the POSIX path style is
 * supported for conversions to and from file-system paths; the other styles
 * answer NULL.
 */
#ifndef TRV_COREFOUNDATION_CFURL_H
#define TRV_COREFOUNDATION_CFURL_H

#include <CoreFoundation/CFBase.h>
#include <CoreFoundation/CFArray.h>
#include <CoreFoundation/CFData.h>
#include <CoreFoundation/CFDictionary.h>
#include <CoreFoundation/CFString.h>

CF_EXTERN_C_BEGIN

typedef const struct __CFURL* CFURLRef;

typedef CFIndex CFURLPathStyle;
enum { kCFURLPOSIXPathStyle = 0, kCFURLHFSPathStyle = 1, kCFURLWindowsPathStyle = 2 };

CF_EXPORT CFTypeID CFURLGetTypeID(void);

/* Creation. A string that is not a valid URL gives NULL. */
CF_EXPORT CFURLRef CFURLCreateWithString(CFAllocatorRef allocator, CFStringRef URLString, CFURLRef baseURL);
/* A relative path is taken relative to the current working folder. */
CF_EXPORT CFURLRef CFURLCreateWithFileSystemPath(CFAllocatorRef allocator, CFStringRef filePath,
                                                 CFURLPathStyle pathStyle, Boolean isDirectory);
CF_EXPORT CFURLRef CFURLCreateWithFileSystemPathRelativeToBase(CFAllocatorRef allocator, CFStringRef filePath,
                                                               CFURLPathStyle pathStyle, Boolean isDirectory,
                                                               CFURLRef baseURL);
CF_EXPORT CFURLRef CFURLCreateFromFileSystemRepresentation(CFAllocatorRef allocator, const UInt8* buffer,
                                                           CFIndex bufLen, Boolean isDirectory);
CF_EXPORT CFURLRef CFURLCreateCopyAppendingPathComponent(CFAllocatorRef allocator, CFURLRef url,
                                                         CFStringRef pathComponent, Boolean isDirectory);
CF_EXPORT CFURLRef CFURLCreateCopyDeletingLastPathComponent(CFAllocatorRef allocator, CFURLRef url);
CF_EXPORT CFURLRef CFURLCreateCopyAppendingPathExtension(CFAllocatorRef allocator, CFURLRef url, CFStringRef extension);
CF_EXPORT CFURLRef CFURLCreateCopyDeletingPathExtension(CFAllocatorRef allocator, CFURLRef url);

/* The URL as given, its base, and the resolved absolute URL. */
CF_EXPORT CFStringRef CFURLGetString(CFURLRef anURL);
CF_EXPORT CFURLRef CFURLGetBaseURL(CFURLRef anURL);
CF_EXPORT CFURLRef CFURLCopyAbsoluteURL(CFURLRef relativeURL);

/* Parts of the URL (NULL, or -1 for the port, when absent). Scheme, net
 * location and path keep their percent escapes; host name, user name,
 * password, last path component and extension come unescaped. */
CF_EXPORT CFStringRef CFURLCopyScheme(CFURLRef anURL);
CF_EXPORT CFStringRef CFURLCopyNetLocation(CFURLRef anURL);
CF_EXPORT CFStringRef CFURLCopyHostName(CFURLRef anURL);
CF_EXPORT CFStringRef CFURLCopyUserName(CFURLRef anURL);
CF_EXPORT CFStringRef CFURLCopyPassword(CFURLRef anURL);
CF_EXPORT SInt32 CFURLGetPortNumber(CFURLRef anURL);
CF_EXPORT CFStringRef CFURLCopyPath(CFURLRef anURL);
CF_EXPORT CFStringRef CFURLCopyLastPathComponent(CFURLRef url);
CF_EXPORT CFStringRef CFURLCopyPathExtension(CFURLRef url);
CF_EXPORT Boolean CFURLHasDirectoryPath(CFURLRef anURL);

/* File-system paths: unescaped, without a trailing separator (except "/").
 * CFURLCopyFileSystemPath works on the URL's own path (a relative URL gives a
 * relative path); CFURLGetFileSystemRepresentation resolves against the base
 * when asked and answers false when the buffer is too small. */
CF_EXPORT CFStringRef CFURLCopyFileSystemPath(CFURLRef anURL, CFURLPathStyle pathStyle);
CF_EXPORT Boolean CFURLGetFileSystemRepresentation(CFURLRef url, Boolean resolveAgainstBase, UInt8* buffer,
                                                   CFIndex maxBufLen);

/* Resources: whole-file reads and writes, properties, deletion. */
typedef CFIndex CFURLError;
enum {
  kCFURLUnknownError = -10,
  kCFURLUnknownSchemeError = -11,
  kCFURLResourceNotFoundError = -12,
  kCFURLResourceAccessViolationError = -13,
  kCFURLRemoteHostUnavailableError = -14,
  kCFURLImproperArgumentsError = -15,
  kCFURLUnknownPropertyKeyError = -16,
  kCFURLPropertyKeyUnavailableError = -17,
  kCFURLTimeoutError = -18
};

/* Property keys: exists (CFBoolean), directory contents (CFArray of URLs,
 * folders with a directory path; symbolic links are never taken as
 * folders), length (CFNumber, bytes), POSIX mode (CFNumber: file type and
 * permission bits on read, permission bits on write). Symbolic links are
 * followed, except by the directory contents and CFURLDestroyResource. */
CF_EXPORT const CFStringRef kCFURLFileExists;
CF_EXPORT const CFStringRef kCFURLFileDirectoryContents;
CF_EXPORT const CFStringRef kCFURLFileLength;
CF_EXPORT const CFStringRef kCFURLFilePOSIXMode;

/* Reads the file (or, for data, fails on a folder) and the asked properties
 * (all of them when desiredProperties is NULL). */
CF_EXPORT Boolean CFURLCreateDataAndPropertiesFromResource(CFAllocatorRef alloc, CFURLRef url, CFDataRef* resourceData,
                                                           CFDictionaryRef* properties, CFArrayRef desiredProperties,
                                                           SInt32* errorCode);
/* Writes the data (a directory URL creates the folder; the data is then
 * ignored), then applies the properties (only the POSIX mode is writable).
 * A new file or folder written together with a POSIX mode is created with
 * at most that mode and then set to exactly it, whatever the umask. With
 * NULL data only the properties are written, to an existing resource. */
CF_EXPORT Boolean CFURLWriteDataAndPropertiesToResource(CFURLRef url, CFDataRef dataToWrite,
                                                        CFDictionaryRef propertiesToWrite, SInt32* errorCode);
/* Removes a file, a symbolic link (never its target) or an empty folder. */
CF_EXPORT Boolean CFURLDestroyResource(CFURLRef url, SInt32* errorCode);
CF_EXPORT CFTypeRef CFURLCreatePropertyFromResource(CFAllocatorRef alloc, CFURLRef url, CFStringRef property,
                                                    SInt32* errorCode);

/* Percent escapes (upper-case hexadecimal, one escape per encoded byte).
 * Characters that are not legal in a URL are always escaped, plus those in
 * legalURLCharactersToBeEscaped; those in charactersToLeaveUnescaped never. */
CF_EXPORT CFStringRef CFURLCreateStringByAddingPercentEscapes(CFAllocatorRef allocator, CFStringRef originalString,
                                                              CFStringRef charactersToLeaveUnescaped,
                                                              CFStringRef legalURLCharactersToBeEscaped,
                                                              CFStringEncoding encoding);
/* Replaces the escapes of characters not in charactersToLeaveEscaped
 * (NULL: none replaced; "": all). NULL when an escape is malformed. */
CF_EXPORT CFStringRef CFURLCreateStringByReplacingPercentEscapes(CFAllocatorRef allocator, CFStringRef originalString,
                                                                 CFStringRef charactersToLeaveEscaped);
CF_EXPORT CFStringRef CFURLCreateStringByReplacingPercentEscapesUsingEncoding(CFAllocatorRef allocator,
                                                                              CFStringRef origString,
                                                                              CFStringRef charsToLeaveEscaped,
                                                                              CFStringEncoding encoding);

CF_EXTERN_C_END

#endif
