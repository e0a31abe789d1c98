/* Core Foundation subset: plug-ins. A plug-in is a bundle whose Info.plist
 * names its factories (CFPlugInFactories: factory UUID -> function name)
 * and the types they make (CFPlugInTypes: type UUID -> factory UUIDs). A
 * factory function is void* f(CFAllocatorRef, CFUUIDRef typeUUID). */
#ifndef TRV_COREFOUNDATION_CFPLUGIN_H
#define TRV_COREFOUNDATION_CFPLUGIN_H

#include <CoreFoundation/CFArray.h>
#include <CoreFoundation/CFBase.h>
#include <CoreFoundation/CFBundle.h>
#include <CoreFoundation/CFURL.h>
#include <CoreFoundation/CFUUID.h>

CF_EXTERN_C_BEGIN

typedef struct __CFBundle* CFPlugInRef;
typedef void* (*CFPlugInFactoryFunction)(CFAllocatorRef allocator, CFUUIDRef typeUUID);

CF_EXPORT const CFStringRef kCFPlugInFactoriesKey;
CF_EXPORT const CFStringRef kCFPlugInTypesKey;

CF_EXPORT CFTypeID CFPlugInGetTypeID(void);
/* The plug-in of the bundle at the URL, its factories registered; NULL
 * when there is no bundle there. */
CF_EXPORT CFPlugInRef CFPlugInCreate(CFAllocatorRef allocator, CFURLRef plugInURL);
CF_EXPORT CFBundleRef CFPlugInGetBundle(CFPlugInRef plugIn);
/* The factories (CFUUIDs) registered for a type, in registration order. */
CF_EXPORT CFArrayRef CFPlugInFindFactoriesForPlugInType(CFUUIDRef typeUUID);
CF_EXPORT CFArrayRef CFPlugInFindFactoriesForPlugInTypeInPlugIn(CFUUIDRef typeUUID, CFPlugInRef plugIn);
/* Loads the factory's plug-in and calls its function; NULL when the
 * factory is unknown, does not make the type, or cannot be loaded. */
CF_EXPORT void* CFPlugInInstanceCreate(CFAllocatorRef allocator, CFUUIDRef factoryUUID, CFUUIDRef typeUUID);

CF_EXTERN_C_END

#endif
