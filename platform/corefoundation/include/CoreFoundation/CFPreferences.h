/*
 * Core Foundation subset: application preferences.
 *
 * A minimal per-application store: the values of application "X" live in
 * the property-list file "X.plist" in the user's preferences folder
 * ($XDG_CONFIG_HOME, or ~/.config). Values are read on first use; changes
 * stay in memory until CFPreferencesAppSynchronize writes the file.
 */
#ifndef TRV_COREFOUNDATION_CFPREFERENCES_H
#define TRV_COREFOUNDATION_CFPREFERENCES_H

#include <CoreFoundation/CFBase.h>
#include <CoreFoundation/CFString.h>

CF_EXTERN_C_BEGIN

/* The application identifier of the main bundle (or the program name). */
CF_EXPORT const CFStringRef kCFPreferencesCurrentApplication;

CF_EXPORT CFPropertyListRef CFPreferencesCopyAppValue(CFStringRef key, CFStringRef applicationID);
/* A NULL value removes the key. */
CF_EXPORT void CFPreferencesSetAppValue(CFStringRef key, CFPropertyListRef value, CFStringRef applicationID);
/* Writes the application's values (replacing the file as a whole); false on
 * failure. */
CF_EXPORT Boolean CFPreferencesAppSynchronize(CFStringRef applicationID);

CF_EXTERN_C_END

#endif
