/*
 * Core Foundation subset: message ports between the threads of one process.
 *
 * A local port registers a name; a remote port of that name sends it
 * messages (an identifier and bytes). The local port's run-loop source
 * delivers them to its callback on the loop's thread, in the order they were
 * sent. A second local port of a name that is taken is not made. A local
 * port holds at most kCFMessagePortQueueLimit undelivered messages; a sender
 * waits up to its send time-out for room. With a reply mode the sender waits
 * up to its receive time-out for the callback's answer (running its own loop
 * in that mode when that loop serves the port); without one it does not wait.
 */
#ifndef TRV_COREFOUNDATION_CFMESSAGEPORT_H
#define TRV_COREFOUNDATION_CFMESSAGEPORT_H

#include <CoreFoundation/CFBase.h>
#include <CoreFoundation/CFData.h>
#include <CoreFoundation/CFDate.h>
#include <CoreFoundation/CFRunLoop.h>
#include <CoreFoundation/CFString.h>

CF_EXTERN_C_BEGIN

typedef struct __CFMessagePort* CFMessagePortRef;

enum {
  kCFMessagePortSuccess = 0,
  kCFMessagePortSendTimeout = -1,
  kCFMessagePortReceiveTimeout = -2,
  kCFMessagePortIsInvalid = -3,
  kCFMessagePortTransportError = -4,
  kCFMessagePortBecameInvalidError = -5
};

enum { kCFMessagePortQueueLimit = 1024 };

typedef struct {
  CFIndex version;
  void* info;
  const void* (*retain)(const void* info);
  void (*release)(const void* info);
  CFStringRef (*copyDescription)(const void* info);
} CFMessagePortContext;

/* The answer (owned by the port, released after it was handed back) or NULL. */
typedef CFDataRef (*CFMessagePortCallBack)(CFMessagePortRef local, SInt32 msgid, CFDataRef data, void* info);
typedef void (*CFMessagePortInvalidationCallBack)(CFMessagePortRef ms, void* info);

CF_EXPORT CFTypeID CFMessagePortGetTypeID(void);
/* NULL when the name is taken (then *shouldFreeInfo is true: the info was
 * not kept). A NULL name makes a port nobody can reach by name. */
CF_EXPORT CFMessagePortRef CFMessagePortCreateLocal(CFAllocatorRef allocator, CFStringRef name,
                                                    CFMessagePortCallBack callout, CFMessagePortContext* context,
                                                    Boolean* shouldFreeInfo);
/* NULL when no local port has the name. */
CF_EXPORT CFMessagePortRef CFMessagePortCreateRemote(CFAllocatorRef allocator, CFStringRef name);
CF_EXPORT Boolean CFMessagePortIsRemote(CFMessagePortRef ms);
CF_EXPORT CFStringRef CFMessagePortGetName(CFMessagePortRef ms);
CF_EXPORT void CFMessagePortGetContext(CFMessagePortRef ms, CFMessagePortContext* context);
/* A local port frees its name and drops undelivered messages; a remote port
 * only stops sending. The invalidation callback runs once. */
CF_EXPORT void CFMessagePortInvalidate(CFMessagePortRef ms);
/* A remote port is valid while its local port is. */
CF_EXPORT Boolean CFMessagePortIsValid(CFMessagePortRef ms);
CF_EXPORT CFMessagePortInvalidationCallBack CFMessagePortGetInvalidationCallBack(CFMessagePortRef ms);
CF_EXPORT void CFMessagePortSetInvalidationCallBack(CFMessagePortRef ms, CFMessagePortInvalidationCallBack callout);
/* Sends through a remote port (the bytes are copied). replyMode NULL: no
 * reply is awaited and returnData is not touched. */
CF_EXPORT SInt32 CFMessagePortSendRequest(CFMessagePortRef remote, SInt32 msgid, CFDataRef data,
                                          CFTimeInterval sendTimeout, CFTimeInterval rcvTimeout, CFStringRef replyMode,
                                          CFDataRef* returnData);
/* The local port's one source (it keeps the port alive). */
CF_EXPORT CFRunLoopSourceRef CFMessagePortCreateRunLoopSource(CFAllocatorRef allocator, CFMessagePortRef local,
                                                              CFIndex order);

CF_EXTERN_C_END

#endif
