// The older driver's utility types, mapped onto the library the newer driver
// stands on: the same names, the same classes. Code of the older build names
// them through this namespace.
#ifndef LEGACYUTILITY_CLASSICTYPES_H
#define LEGACYUTILITY_CLASSICTYPES_H

#include <trvutils/AArray.h>
#include <trvutils/ABuffer.h>
#include <trvutils/ABundle.h>
#include <CoreFoundation/TRVCFOwner.h>
#include <trvutils/ADictionary.h>
#include <trvutils/AMutex.h>
#include <trvutils/AQVException.h>
#include <trvutils/AQVString.h>
#include <trvutils/CFConversion.h>
#include <trvutils/CriticalRegion.h>
#include <trvutils/FilePathUtil.h>
#include <trvutils/RegionUtils.h>

#include <cstdint>

namespace classic {

using ::TRVCFOwner;
using trvutils::AArray;
using trvutils::ABuffer;
using trvutils::ABundle;
using trvutils::ADictionary;
using trvutils::AMutex;
using trvutils::AQVBadParameterException;
using trvutils::AQVException;
using trvutils::AQVInternalException;
using trvutils::AQVNotFoundException;
using trvutils::AQVNotReadyException;
using trvutils::AQVString;
using trvutils::FilePathUtil;
using trvutils::kQVStringCategoryImmutable;
using trvutils::RegionUtils;
using trvutils::TamselError;

// The older library's "unsigned long" is 32 bits wide on every machine it
// ran on.
using QVULong = std::uint32_t;

}  // namespace classic

#endif
