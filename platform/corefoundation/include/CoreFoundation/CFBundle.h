/*
 * Core Foundation subset: bundles.
 *
 * A bundle is a folder "X.bundle" (or ".plugin", ".driver", ...) laid out as
 *   Contents/Info.plist         the information dictionary
 *   Contents/MacOS/<executable> the code, a shared object
 *   Contents/Resources/         resources; "<lang>.lproj" folders localise them
 *   Contents/PlugIns/           built-in plug-ins
 *   Contents/Frameworks/        private frameworks
 * A folder without "Contents" is taken as a flat bundle: the same items
 * directly in the folder, resources included.
 *
 * The main bundle is found from the real path of the running executable
 * (symbolic links resolved): when it lies in "<B>/Contents/MacOS/", the
 * bundle B; otherwise the flat bundle of the executable's folder.
 *
 * Localization: the user's language comes from LC_ALL, LC_MESSAGES or LANG
 * (the first one set; "de_DE.UTF-8" gives "de_DE" then "de"), followed by
 * the bundle's development region, "en" and "English".
 */
#ifndef TRV_COREFOUNDATION_CFBUNDLE_H
#define TRV_COREFOUNDATION_CFBUNDLE_H

#include <CoreFoundation/CFBase.h>
#include <CoreFoundation/CFArray.h>
#include <CoreFoundation/CFDictionary.h>
#include <CoreFoundation/CFString.h>
#include <CoreFoundation/CFURL.h>

CF_EXTERN_C_BEGIN

typedef struct __CFBundle* CFBundleRef;

CF_EXPORT const CFStringRef kCFBundleInfoDictionaryVersionKey;
CF_EXPORT const CFStringRef kCFBundleExecutableKey;
CF_EXPORT const CFStringRef kCFBundleIdentifierKey;
CF_EXPORT const CFStringRef kCFBundleVersionKey;
CF_EXPORT const CFStringRef kCFBundleDevelopmentRegionKey;
CF_EXPORT const CFStringRef kCFBundleNameKey;
CF_EXPORT const CFStringRef kCFBundleLocalizationsKey;

CF_EXPORT CFTypeID CFBundleGetTypeID(void);

/* The main bundle (not retained), or NULL when the executable cannot be
 * found. */
CF_EXPORT CFBundleRef CFBundleGetMainBundle(void);
/* Among the bundles created so far and the main bundle (the latest one
 * whose folder still exists); not retained. */
CF_EXPORT CFBundleRef CFBundleGetBundleWithIdentifier(CFStringRef bundleID);
/* A bundle for an existing folder (the same object again for the same
 * folder); NULL when the URL names no folder. */
CF_EXPORT CFBundleRef CFBundleCreate(CFAllocatorRef allocator, CFURLRef bundleURL);

CF_EXPORT CFURLRef CFBundleCopyBundleURL(CFBundleRef bundle);
CF_EXPORT CFDictionaryRef CFBundleGetInfoDictionary(CFBundleRef bundle);
CF_EXPORT CFTypeRef CFBundleGetValueForInfoDictionaryKey(CFBundleRef bundle, CFStringRef key);
CF_EXPORT CFStringRef CFBundleGetIdentifier(CFBundleRef bundle);
/* "1.2.3" gives 0x01238000: major in the top byte, minor and bug-fix as
 * nibbles, 0x80 for a release; 0 when there is no version. */
CF_EXPORT UInt32 CFBundleGetVersionNumber(CFBundleRef bundle);
CF_EXPORT CFStringRef CFBundleGetDevelopmentRegion(CFBundleRef bundle);

CF_EXPORT CFURLRef CFBundleCopyResourcesDirectoryURL(CFBundleRef bundle);
CF_EXPORT CFURLRef CFBundleCopyBuiltInPlugInsURL(CFBundleRef bundle);
CF_EXPORT CFURLRef CFBundleCopyPrivateFrameworksURL(CFBundleRef bundle);
CF_EXPORT CFURLRef CFBundleCopyExecutableURL(CFBundleRef bundle);
CF_EXPORT CFURLRef CFBundleCopyAuxiliaryExecutableURL(CFBundleRef bundle, CFStringRef executableName);

/* Resources: "<name>.<type>" (type may be NULL or empty) in the resources
 * folder or subDirName below it, then in the localised folders in the order
 * of preference. NULL when absent. */
CF_EXPORT CFURLRef CFBundleCopyResourceURL(CFBundleRef bundle, CFStringRef resourceName, CFStringRef resourceType,
                                           CFStringRef subDirName);
/* The same, looking in "<localizationName>.lproj" first. */
CF_EXPORT CFURLRef CFBundleCopyResourceURLForLocalization(CFBundleRef bundle, CFStringRef resourceName,
                                                          CFStringRef resourceType, CFStringRef subDirName,
                                                          CFStringRef localizationName);
/* The names of the bundle's "<name>.lproj" folders, sorted. */
CF_EXPORT CFArrayRef CFBundleCopyBundleLocalizations(CFBundleRef bundle);
/* The value of key in table ("Localizable" when NULL) of the preferred
 * localization; value (or key when value is NULL or empty) when none. */
CF_EXPORT CFStringRef CFBundleCopyLocalizedString(CFBundleRef bundle, CFStringRef key, CFStringRef value,
                                                  CFStringRef tableName);

/* Code: dlopen (RTLD_NOW | RTLD_LOCAL) of the executable, dlsym. Symbols
 * are looked up only in a loaded executable (NULL otherwise). */
CF_EXPORT Boolean CFBundleLoadExecutable(CFBundleRef bundle);
CF_EXPORT Boolean CFBundleIsExecutableLoaded(CFBundleRef bundle);
CF_EXPORT void CFBundleUnloadExecutable(CFBundleRef bundle);
CF_EXPORT void* CFBundleGetFunctionPointerForName(CFBundleRef bundle, CFStringRef functionName);
CF_EXPORT void* CFBundleGetDataPointerForName(CFBundleRef bundle, CFStringRef symbolName);

CF_EXTERN_C_END

#endif
