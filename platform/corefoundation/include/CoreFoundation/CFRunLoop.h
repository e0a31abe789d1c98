/*
 * Core Foundation subset: run loops, their sources and timers.
 *
 * Every thread has one run loop, made when the thread first asks for it and
 * released when the thread ends. A run loop runs in one named mode at a time;
 * only the sources and timers added in that mode are served. A mode with no
 * source and no timer is empty: running it answers kCFRunLoopRunFinished at
 * once. The common modes (the default mode and those added with
 * CFRunLoopAddCommonMode) share what is added under kCFRunLoopCommonModes.
 *
 * Any thread may add and remove sources and timers, signal a source, stop or
 * wake a run loop; the loop wakes at once. Callbacks run on the run loop's
 * thread, never under a lock of this library, and may call any function
 * here, running a loop again included.
 *
 * A version-0 source that is never signalled keeps its mode from running
 * empty (a stub port). File descriptors are served through CFFileDescriptor.
 */
#ifndef TRV_COREFOUNDATION_CFRUNLOOP_H
#define TRV_COREFOUNDATION_CFRUNLOOP_H

#include <CoreFoundation/CFBase.h>
#include <CoreFoundation/CFArray.h>
#include <CoreFoundation/CFDate.h>
#include <CoreFoundation/CFString.h>

CF_EXTERN_C_BEGIN

typedef struct __CFRunLoop* CFRunLoopRef;
typedef struct __CFRunLoopSource* CFRunLoopSourceRef;
typedef struct __CFRunLoopTimer* CFRunLoopTimerRef;

/* Answers of CFRunLoopRunInMode. */
enum {
  kCFRunLoopRunFinished = 1,     /* the mode has no source and no timer */
  kCFRunLoopRunStopped = 2,      /* CFRunLoopStop */
  kCFRunLoopRunTimedOut = 3,     /* the time given has passed */
  kCFRunLoopRunHandledSource = 4 /* a source was served and the caller asked to return then */
};

CF_EXPORT const CFStringRef kCFRunLoopDefaultMode;
CF_EXPORT const CFStringRef kCFRunLoopCommonModes;

CF_EXPORT CFTypeID CFRunLoopGetTypeID(void);
/* The calling thread's run loop (not retained). */
CF_EXPORT CFRunLoopRef CFRunLoopGetCurrent(void);
/* The main thread's run loop (not retained), from any thread. */
CF_EXPORT CFRunLoopRef CFRunLoopGetMain(void);
/* The mode the loop runs in (innermost run), or NULL when it does not run. */
CF_EXPORT CFStringRef CFRunLoopCopyCurrentMode(CFRunLoopRef rl);
CF_EXPORT CFArrayRef CFRunLoopCopyAllModes(CFRunLoopRef rl);
CF_EXPORT void CFRunLoopAddCommonMode(CFRunLoopRef rl, CFStringRef mode);
/* The earliest fire date of the valid timers of the mode; 0 when none. */
CF_EXPORT CFAbsoluteTime CFRunLoopGetNextTimerFireDate(CFRunLoopRef rl, CFStringRef mode);

/* Runs the current thread's loop in the default mode until it is stopped
 * or the mode is empty. */
CF_EXPORT void CFRunLoopRun(void);
/* Runs the current thread's loop in mode for at most seconds (0: one pass
 * without waiting). A stop requested before the run ends it at once. */
CF_EXPORT SInt32 CFRunLoopRunInMode(CFStringRef mode, CFTimeInterval seconds, Boolean returnAfterSourceHandled);
CF_EXPORT Boolean CFRunLoopIsWaiting(CFRunLoopRef rl);
CF_EXPORT void CFRunLoopWakeUp(CFRunLoopRef rl);
/* Ends the innermost run of the loop (or the next run, when none runs). */
CF_EXPORT void CFRunLoopStop(CFRunLoopRef rl);

CF_EXPORT Boolean CFRunLoopContainsSource(CFRunLoopRef rl, CFRunLoopSourceRef source, CFStringRef mode);
CF_EXPORT void CFRunLoopAddSource(CFRunLoopRef rl, CFRunLoopSourceRef source, CFStringRef mode);
CF_EXPORT void CFRunLoopRemoveSource(CFRunLoopRef rl, CFRunLoopSourceRef source, CFStringRef mode);
CF_EXPORT Boolean CFRunLoopContainsTimer(CFRunLoopRef rl, CFRunLoopTimerRef timer, CFStringRef mode);
/* A timer belongs to at most one run loop; adding it to another is ignored,
 * and so is adding an invalidated timer. */
CF_EXPORT void CFRunLoopAddTimer(CFRunLoopRef rl, CFRunLoopTimerRef timer, CFStringRef mode);
CF_EXPORT void CFRunLoopRemoveTimer(CFRunLoopRef rl, CFRunLoopTimerRef timer, CFStringRef mode);

/* Sources. Version 0: served when signalled; schedule and cancel are called
 * when the source is added to and removed from a loop's mode. The info is
 * retained at creation and released when the source goes. */
typedef struct {
  CFIndex version;
  void* info;
  const void* (*retain)(const void* info);
  void (*release)(const void* info);
  CFStringRef (*copyDescription)(const void* info);
  Boolean (*equal)(const void* info1, const void* info2);
  CFHashCode (*hash)(const void* info);
  void (*schedule)(void* info, CFRunLoopRef rl, CFStringRef mode);
  void (*cancel)(void* info, CFRunLoopRef rl, CFStringRef mode);
  void (*perform)(void* info);
} CFRunLoopSourceContext;

CF_EXPORT CFTypeID CFRunLoopSourceGetTypeID(void);
/* Sources with a lower order are served first. NULL for a context whose
 * version is not 0. */
CF_EXPORT CFRunLoopSourceRef CFRunLoopSourceCreate(CFAllocatorRef allocator, CFIndex order,
                                                   CFRunLoopSourceContext* context);
CF_EXPORT CFIndex CFRunLoopSourceGetOrder(CFRunLoopSourceRef source);
/* Removes the source from every loop and mode; it is never served again. */
CF_EXPORT void CFRunLoopSourceInvalidate(CFRunLoopSourceRef source);
CF_EXPORT Boolean CFRunLoopSourceIsValid(CFRunLoopSourceRef source);
CF_EXPORT void CFRunLoopSourceGetContext(CFRunLoopSourceRef source, CFRunLoopSourceContext* context);
/* Marks the source to be served at the next pass of the loops that hold it,
 * and wakes them. */
CF_EXPORT void CFRunLoopSourceSignal(CFRunLoopSourceRef source);

/* Timers. The info is retained at creation and released at invalidation. */
typedef void (*CFRunLoopTimerCallBack)(CFRunLoopTimerRef timer, void* info);
typedef struct {
  CFIndex version;
  void* info;
  const void* (*retain)(const void* info);
  void (*release)(const void* info);
  CFStringRef (*copyDescription)(const void* info);
} CFRunLoopTimerContext;

CF_EXPORT CFTypeID CFRunLoopTimerGetTypeID(void);
/* Fires first at the absolute time fireDate (at the loop's next pass when
 * that lies in the past), then every interval seconds when interval > 0;
 * fire dates missed while the loop did not run are skipped. A timer that
 * does not repeat is invalidated after it fired. */
CF_EXPORT CFRunLoopTimerRef CFRunLoopTimerCreate(CFAllocatorRef allocator, CFAbsoluteTime fireDate,
                                                 CFTimeInterval interval, CFOptionFlags flags, CFIndex order,
                                                 CFRunLoopTimerCallBack callout, CFRunLoopTimerContext* context);
CF_EXPORT CFAbsoluteTime CFRunLoopTimerGetNextFireDate(CFRunLoopTimerRef timer);
CF_EXPORT void CFRunLoopTimerSetNextFireDate(CFRunLoopTimerRef timer, CFAbsoluteTime fireDate);
CF_EXPORT CFTimeInterval CFRunLoopTimerGetInterval(CFRunLoopTimerRef timer);
CF_EXPORT Boolean CFRunLoopTimerDoesRepeat(CFRunLoopTimerRef timer);
CF_EXPORT CFIndex CFRunLoopTimerGetOrder(CFRunLoopTimerRef timer);
/* From any thread: the timer leaves its loop and never fires again. */
CF_EXPORT void CFRunLoopTimerInvalidate(CFRunLoopTimerRef timer);
CF_EXPORT Boolean CFRunLoopTimerIsValid(CFRunLoopTimerRef timer);
CF_EXPORT void CFRunLoopTimerGetContext(CFRunLoopTimerRef timer, CFRunLoopTimerContext* context);

CF_EXTERN_C_END

#endif
