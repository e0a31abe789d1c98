// ToCFType / FromCFType: the library's plain values and wrappers to owned
// Core Foundation objects and back.
//
// Numbers travel as the signed Core Foundation number type of their size
// (unsigned values keep their bits), doubles and floats as such; a print
// rectangle as the array (left, right, top, bottom) and a print resolution
// as (horizontal, vertical), both of double numbers.
#ifndef TRVUTILS_CFCONVERSION_H
#define TRVUTILS_CFCONVERSION_H

#include <trvutils/AArray.h>
#include <trvutils/ABuffer.h>
#include <CoreFoundation/TRVCFOwner.h>
#include <trvutils/ADictionary.h>
#include <trvutils/AQVString.h>
#include <trvutils/TRVExport.h>

#include <PrintCore/PMDefinitions.h>

#include <cstddef>
#include <string>

namespace com_trv_cups_disc_printer_util_1_0_0 {

// Each result holds one retain that the caller owns.
TRV_EXPORT TRVCFOwner<CFTypeRef> ToCFType(AQVString const& value);
TRV_EXPORT TRVCFOwner<CFTypeRef> ToCFType(char const* value);
TRV_EXPORT TRVCFOwner<CFTypeRef> ToCFType(bool value);
TRV_EXPORT TRVCFOwner<CFTypeRef> ToCFType(void const* value);
TRV_EXPORT TRVCFOwner<CFTypeRef> ToCFType(ABuffer const& value);
TRV_EXPORT TRVCFOwner<CFTypeRef> ToCFType(ADictionary const& value);
TRV_EXPORT TRVCFOwner<CFTypeRef> ToCFType(ADictionary& value);
TRV_EXPORT TRVCFOwner<CFTypeRef> ToCFType(AArray const& value);
TRV_EXPORT TRVCFOwner<CFTypeRef> ToCFType(AArray& value);
TRV_EXPORT TRVCFOwner<CFTypeRef> ToCFType(double value);
TRV_EXPORT TRVCFOwner<CFTypeRef> ToCFType(float value);
TRV_EXPORT TRVCFOwner<CFTypeRef> ToCFType(long long value);
TRV_EXPORT TRVCFOwner<CFTypeRef> ToCFType(unsigned long long value);
TRV_EXPORT TRVCFOwner<CFTypeRef> ToCFType(long value);
TRV_EXPORT TRVCFOwner<CFTypeRef> ToCFType(unsigned long value);
TRV_EXPORT TRVCFOwner<CFTypeRef> ToCFType(int value);
TRV_EXPORT TRVCFOwner<CFTypeRef> ToCFType(unsigned int value);
TRV_EXPORT TRVCFOwner<CFTypeRef> ToCFType(short value);
TRV_EXPORT TRVCFOwner<CFTypeRef> ToCFType(unsigned short value);
TRV_EXPORT TRVCFOwner<CFTypeRef> ToCFType(signed char value);
TRV_EXPORT TRVCFOwner<CFTypeRef> ToCFType(unsigned char value);
TRV_EXPORT TRVCFOwner<CFTypeRef> ToCFType(PMResolution const& value);
TRV_EXPORT TRVCFOwner<CFTypeRef> ToCFType(PMRect const& value);

// FromCFType reads `value` into `out`. A value of another Core Foundation
// type than the target needs raises AQVBadParameterException.
TRV_EXPORT void FromCFType(void const* value, void const** out);
TRV_EXPORT void FromCFType(void const* value, ABuffer* out);
TRV_EXPORT void FromCFType(void const* value, AArray* out);
TRV_EXPORT void FromCFType(void const* value, ADictionary* out);
TRV_EXPORT void FromCFType(void const* value, AQVString* out);  // null gives the empty string
// The string as zero-terminated UTF-8 text. The bounded form raises
// AQVBadParameterException (leaving an empty text) when the text and its
// terminator do not fit into bufferSize bytes.
TRV_EXPORT void FromCFType(void const* value, char* buffer, std::size_t bufferSize);
TRV_EXPORT void FromCFType(void const* value, std::string* out);
TRV_EXPORT bool FromCFType(void const* value, bool* out);  // answers the value
// Number reads answer whether the conversion was exact.
TRV_EXPORT bool FromCFType(void const* value, double* out);
TRV_EXPORT bool FromCFType(void const* value, float* out);
TRV_EXPORT bool FromCFType(void const* value, long long* out);
TRV_EXPORT bool FromCFType(void const* value, unsigned long long* out);
TRV_EXPORT bool FromCFType(void const* value, long* out);
TRV_EXPORT bool FromCFType(void const* value, unsigned long* out);
TRV_EXPORT bool FromCFType(void const* value, int* out);
TRV_EXPORT bool FromCFType(void const* value, unsigned int* out);
TRV_EXPORT bool FromCFType(void const* value, short* out);
TRV_EXPORT bool FromCFType(void const* value, unsigned short* out);
TRV_EXPORT bool FromCFType(void const* value, signed char* out);
TRV_EXPORT bool FromCFType(void const* value, unsigned char* out);
// Fewer elements than the value needs raise AQVBadParameterException.
TRV_EXPORT void FromCFType(void const* value, PMRect* out);
TRV_EXPORT void FromCFType(void const* value, PMResolution* out);

}  // namespace com_trv_cups_disc_printer_util_1_0_0

#endif
