/*
 * Core Services subset: the Script Manager's process-wide variables.
 *
 * Only the region code (smRegionCode, selector 40) is kept; it starts at 0
 * (the United States). Other selectors are read as 0 and written with
 * smNotInstalled (-1) as the answer and no effect.
 */
#ifndef TRV_CORESERVICES_SCRIPT_H
#define TRV_CORESERVICES_SCRIPT_H

#include <CoreFoundation/CFBase.h>

CF_EXTERN_C_BEGIN

enum { smRegionCode = 40 };

CF_EXPORT long GetScriptManagerVariable(short selector);
CF_EXPORT OSErr SetScriptManagerVariable(short selector, long param);

CF_EXTERN_C_END

#endif
