/*
 * Core Services subset: the standard folders of the system.
 *
 * A folder is asked for by domain and four-character folder type and
 * answered as an FSRef, a reference to an existing folder. The places on
 * this system (first match wins; $VAR means an absolute value of that
 * environment variable, ~ the home folder from $HOME or the password
 * database):
 *
 *   type                     user domain                 local domain            system domain
 *   'desk' desktop           ~/Desktop                   -                       -
 *   'temp' temporary items   $TMPDIR, /tmp               $TMPDIR, /tmp           /tmp
 *   'cach' caches            $XDG_CACHE_HOME, ~/.cache   /var/cache              /var/cache
 *   'pref' preferences       $XDG_CONFIG_HOME, ~/.config /etc                    /etc
 *   'asup' application data  $XDG_DATA_HOME,             /usr/local/share        /usr/share
 *                            ~/.local/share
 *   'impr' printer drivers   ~/.local/share/Printers     /opt/Printers           /usr/share/Printers
 *
 * The local printer-driver folder has two path components, as the driver's
 * vendor lookup expects: a bundle under /opt/Printers/<vendor>/ has its
 * vendor as path component 3.
 *
 * A folder that does not exist is made (with its parents; mode 0700 in the
 * user domain, 0755 elsewhere) when createFolder is set, and otherwise
 * answered with fnfErr.
 */
#ifndef TRV_CORESERVICES_CORESERVICES_H
#define TRV_CORESERVICES_CORESERVICES_H

#include <CoreFoundation/CFBase.h>
#include <CoreFoundation/CFURL.h>

CF_EXTERN_C_BEGIN

typedef SInt16 FSVolumeRefNum;
typedef UInt32 OSType;

enum { noErr = 0, fnfErr = -43, paramErr = -50 };

/* Domains. */
enum { kSystemDomain = -32766, kLocalDomain = -32765, kUserDomain = -32763 };

/* Folder types (four characters, big-endian). */
enum {
  kDesktopFolderType = 0x6465736BU,            /* 'desk' */
  kTemporaryFolderType = 0x74656D70U,          /* 'temp' */
  kCachedDataFolderType = 0x63616368U,         /* 'cach' */
  kPreferencesFolderType = 0x70726566U,        /* 'pref' */
  kApplicationSupportFolderType = 0x61737570U, /* 'asup' */
  kPrintersFolderType = 0x696D7072U            /* 'impr' */
};

/* A reference to an existing folder: its absolute path. */
typedef struct FSRef {
  char path[4096];
} FSRef;

CF_EXPORT OSErr FSFindFolder(FSVolumeRefNum vRefNum, OSType folderType, Boolean createFolder, FSRef* foundRef);
/* The path as NUL-terminated UTF-8; paramErr when it does not fit. */
CF_EXPORT OSStatus FSRefMakePath(const FSRef* ref, UInt8* path, UInt32 maxPathSize);
/* A file URL with a directory path for the folder. */
CF_EXPORT CFURLRef CFURLCreateFromFSRef(CFAllocatorRef allocator, const FSRef* ref);

CF_EXTERN_C_END

#endif
