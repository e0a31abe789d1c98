/* Core Foundation subset: the interface convention of plug-in instances.
 * Every interface begins with the IUnknown entries. */
#ifndef TRV_COREFOUNDATION_CFPLUGINCOM_H
#define TRV_COREFOUNDATION_CFPLUGINCOM_H

#include <CoreFoundation/CFPlugIn.h>

/* Lays out the function table that plug-in interfaces share: a caller asks QueryInterface for an
   interface by UUID and balances references with AddRef and Release. */
CF_EXTERN_C_BEGIN

typedef SInt32 HRESULT;
typedef UInt32 ULONG;
typedef void* LPVOID;
/* Passed by value as 16 bytes, not as a CFUUIDRef. */
typedef CFUUIDBytes REFIID;

#define S_OK ((HRESULT)0x00000000L)
#define E_NOINTERFACE ((HRESULT)0x80000004L)

/* Put this first in an interface's struct so that its slots line up with IUnknownVTbl; the last
   member lacks its semicolon, which the user adds. */
#define IUNKNOWN_C_GUTS                                                  \
  void* _reserved;                                                       \
  HRESULT (*QueryInterface)(void* thisPointer, REFIID iid, LPVOID* ppv); \
  ULONG (*AddRef)(void* thisPointer);                                    \
  ULONG (*Release)(void* thisPointer)

typedef struct IUnknownVTbl {
  IUNKNOWN_C_GUTS;
} IUnknownVTbl;

/* 00000000-0000-0000-C000-000000000046 */
#define IUnknownUUID                                                                                              \
  CFUUIDGetConstantUUIDWithBytes(kCFAllocatorSystemDefault, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xC0, \
                                 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46)

CF_EXTERN_C_END

#endif
