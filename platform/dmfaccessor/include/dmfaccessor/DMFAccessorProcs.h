/* The procedure table that the device-management plug-in fills when its
 * "GetDMFAccessorProcs" is called. Plug-in objects are opaque; they go back
 * through the release entry. Counts and lengths are 32-bit. */
#ifndef DMF_DMFACCESSORPROCS_H
#define DMF_DMFACCESSORPROCS_H

#include <CoreFoundation/CoreFoundation.h>

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Service infos, engines and model infos share this one untyped handle, so the compiler cannot
   catch a mix-up. The plug-in checks the kind at run time and gives the entry's failure answer for
   a wrong one. */
typedef void* DMObjectRef;

/* The slot order is the binary contract: both sides must agree on all 28 slots, so an entry may
   not be moved, inserted or dropped. With 8-byte pointers the table is 224 bytes and slot 16
   starts at byte 128. */
typedef struct DMFAccessorProcs {
  /* Reserved slots keep the later entries in place; they are null after filling and must not be
     called. */
  void* reserved0[4];                                                                                      /* 0-3 */
  void (*engineRelease)(DMObjectRef object);                                                               /* 4 */
  DMObjectRef (*createServiceInfo)(CFStringRef deviceURI, double timeout);                                 /* 5 */
  DMObjectRef (*createDataChannelEngine)(DMObjectRef serviceInfo, int32_t flags);                          /* 6 */
  /* 1 when the channel is open afterwards, 0 when not. */
  int32_t (*dataChannelOpen)(DMObjectRef engine);                                                          /* 7 */
  void (*dataChannelClose)(DMObjectRef engine);                                                            /* 8 */
  int32_t (*dataChannelIsOpen)(DMObjectRef engine);                                                        /* 9 */
  void* reserved10[2];                                                                                     /* 10-11 */
  /* Appends to `data` and leaves its earlier content; gives the bytes added, or -1. */
  int32_t (*dataChannelRead)(DMObjectRef engine, CFMutableDataRef data, int32_t capacity, double timeout); /* 12 */
  /* May take fewer than `length` bytes; the caller goes on from the count returned. */
  int32_t (*dataChannelWrite)(DMObjectRef engine, CFDataRef data, int32_t length);                         /* 13 */
  DMObjectRef (*createDeviceIDEngine)(DMObjectRef serviceInfo);                                            /* 14 */
  CFStringRef (*createDeviceIDString)(DMObjectRef engine, CFAllocatorRef allocator);                       /* 15 */
  /* `*length` is the buffer's size going in and the answer's size coming out. */
  int32_t (*sideChannelDoRequest)(int32_t command, char* data, int32_t* length, double timeout);           /* 16 */
  Boolean (*isSideChannelSupported)(void);                                                                 /* 17 */
  DMObjectRef (*createStatusEngine)(CFStringRef deviceURI, CFDictionaryRef statusTemplate, CFDictionaryRef job,
                                    CFDictionaryRef options, double timeout);    /* 18 */
  CFTypeRef (*statusEngineCopyValue)(DMObjectRef engine, CFStringRef key);       /* 19 */
  void* reserved20;                                                              /* 20 */
  void (*statusEngineUpdate)(DMObjectRef engine, Boolean all);                   /* 21 */
  /* Here 0 means success, unlike the open entry; `*installed` is set only then. */
  int32_t (*copyDuplexerInstalled)(DMObjectRef serviceInfo, Boolean* installed); /* 22 */
  DMObjectRef (*createModelInfo)(CFStringRef modelKey);                          /* 23 */
  CFNumberRef (*modelInfoCopyTopOffset)(DMObjectRef modelInfo);                  /* 24 */
  CFNumberRef (*modelInfoCopyLeftOffset)(DMObjectRef modelInfo);                 /* 25 */
  /* The caller releases the number; null when the model has none. */
  CFNumberRef (*modelInfoCopyInnerDiameter)(DMObjectRef modelInfo);              /* 26 */
  CFNumberRef (*modelInfoCopyOuterDiameter)(DMObjectRef modelInfo);              /* 27 */
} DMFAccessorProcs;

typedef void (*GetDMFAccessorProcsFunction)(DMFAccessorProcs* procs);

#ifdef __cplusplus
}
#endif

#endif
