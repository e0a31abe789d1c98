/*
 * The main run loop served by another event loop of the main thread (a GUI
 * toolkit's), which never sleeps in the run loop's own poll().
 *
 * _CFRunLoopHostAttachMain marks the main loop as hosted and answers a
 * descriptor that is readable while the loop has work: a source was
 * signalled, a timer or source was added or rescheduled, or
 * CFRunLoopWakeUp was called, since the last pass. The host watches it, and
 * keeps a timer of its own for CFRunLoopGetNextTimerFireDate of the default
 * mode (read again after every pass).
 *
 * _CFRunLoopHostRunPass, on the main thread, clears the descriptor and runs
 * one pass of the default mode without sleeping: the due timers, the
 * signalled sources and the ready file descriptors. A wake-up during the
 * pass makes the descriptor readable again.
 */
#ifndef TRV_COREFOUNDATION_CFRUNLOOPHOST_H
#define TRV_COREFOUNDATION_CFRUNLOOPHOST_H

#include <CoreFoundation/CFBase.h>

CF_EXTERN_C_BEGIN

CF_EXPORT int _CFRunLoopHostAttachMain(void);
CF_EXPORT void _CFRunLoopHostRunPass(void);

CF_EXTERN_C_END

#endif
