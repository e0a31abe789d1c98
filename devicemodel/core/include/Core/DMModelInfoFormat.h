// The format of a model-info file's bytes, told by its first 200 bytes
// (up to the first zero byte): "<plist" anywhere there means a property
// list (tested first), otherwise "<?xml" means XML.
#ifndef TRV_DEVICEMODEL_CORE_DMMODELINFOFORMAT_H
#define TRV_DEVICEMODEL_CORE_DMMODELINFOFORMAT_H

#include <Core/DMExport.h>

#include <CoreFoundation/CoreFoundation.h>

#include <cstddef>

extern "C" {
DM_EXPORT extern const CFStringRef kDMPlistTag;  // "<plist"
DM_EXPORT extern const CFStringRef kDMXMLTag;    // "<?xml"
}

enum DMModelInfoFormat : int {
  kDMModelInfoFormatPlist = 0,
  kDMModelInfoFormatXML = 1,
  kDMModelInfoFormatUnknown = 2,  // anything else, no bytes included
};

DM_EXPORT DMModelInfoFormat DMModelInfoFormatForBytes(const char* bytes, std::size_t size);

#endif
