/*
 * Converts between C++ values and Core Foundation objects through two overload sets. ToCFType
 * returns an owner with its own reference, either by retaining an existing object or by adopting a
 * new one. FromCFType borrows its input and passes typed reads through Expect, which throws
 * AQVBadParameterException for null or a wrong type. Numbers share the Number and ReadNumber
 * templates, while resolutions and rectangles travel as arrays of doubles whose element order must
 * agree in both directions.
 */
#include <trvutils/CFConversion.h>

#include "CFNumberConvert.h"

#include <trvutils/AQVException.h>

#include <CoreFoundation/CFArray.h>
#include <CoreFoundation/CFData.h>
#include <CoreFoundation/CFNumber.h>
#include <CoreFoundation/CFString.h>

#include <cstring>
#include <new>

namespace com_trv_cups_disc_printer_util_1_0_0 {

namespace {

TRVCFOwner<CFTypeRef> Retained(CFTypeRef value)
{
    return TRVCFOwner<CFTypeRef>::Retained(value);
}

// The new number already belongs to the caller, so it is adopted without another retain; a failed
// creation gives an owner holding null.
template <class T>
TRVCFOwner<CFTypeRef> Number(T value)
{
    return TRVCFOwner<CFTypeRef>(CreateCFNumber(value));
}

// The value, which must be of the given type.
void const* Expect(void const* value, CFTypeID type)
{
    // Null is tested first because CFGetTypeID needs a real object.
    if (value == nullptr || CFGetTypeID(value) != type)
        throw AQVBadParameterException();
    return value;
}

// A wrong type throws, but an inexact conversion only answers false, and *out is assigned all the
// same: reading 2.5 as an int answers false.
template <class T>
bool ReadNumber(void const* value, T* out)
{
    return ReadCFNumber(static_cast<CFNumberRef>(Expect(value, CFNumberGetTypeID())), out);
}

TRVCFOwner<CFTypeRef> DoubleArray(std::initializer_list<double> values)
{
    TRVCFOwner<CFMutableArrayRef> array(
        CFArrayCreateMutable(nullptr, static_cast<CFIndex>(values.size()), &kCFTypeArrayCallBacks));
    if (array.get() == nullptr)
        throw std::bad_alloc();
    for (double v : values) {
        TRVCFOwner<CFNumberRef> number(CreateCFNumber(v));
        if (number.get() == nullptr)
            throw std::bad_alloc();
        // The array's callbacks retain the number, so the local owner may release its own
        // reference at the end of each pass.
        CFArrayAppendValue(array.get(), number.get());
    }
    return TRVCFOwner<CFTypeRef>(array.release());
}

// Reads the first `count` elements of an array of numbers as doubles.
void ReadDoubles(void const* value, double* out[], CFIndex count)
{
    auto array = static_cast<CFArrayRef>(Expect(value, CFArrayGetTypeID()));
    // Extra elements are ignored; too few are refused before anything is read.
    if (CFArrayGetCount(array) < count)
        throw AQVBadParameterException();
    for (CFIndex i = 0; i < count; ++i)
        ReadNumber(CFArrayGetValueAtIndex(array, i), out[i]);
}

}  // namespace

// --- ToCFType ---------------------------------------------------------------

TRVCFOwner<CFTypeRef> ToCFType(AQVString const& value)
{
    return Retained(value.GetCFString());
}

// Without this overload a C string would convert to void const* and be retained as if it were a
// Core Foundation object.
TRVCFOwner<CFTypeRef> ToCFType(char const* value)
{
    return ToCFType(AQVString(value, AQVString::GetDefaultEncoding(), kQVStringCategoryImmutable));
}

// Gives a CFBoolean, not a number, which is the only type that the bool overload of FromCFType
// accepts.
TRVCFOwner<CFTypeRef> ToCFType(bool value)
{
    return Retained(value ? kCFBooleanTrue : kCFBooleanFalse);
}

TRVCFOwner<CFTypeRef> ToCFType(void const* value)
{
    return Retained(value);
}

// CFDataCreate copies the bytes, so the buffer may change or go away afterwards.
TRVCFOwner<CFTypeRef> ToCFType(ABuffer const& value)
{
    CFDataRef data = CFDataCreate(nullptr, value.data(), static_cast<CFIndex>(value.size()));
    if (data == nullptr)
        throw std::bad_alloc();
    return TRVCFOwner<CFTypeRef>(data);
}

TRVCFOwner<CFTypeRef> ToCFType(ADictionary const& value)
{
    return Retained(value.Get());
}

// Chosen for a non-const dictionary, so the result comes from GetMutable and not from Get.
TRVCFOwner<CFTypeRef> ToCFType(ADictionary& value)
{
    return Retained(value.GetMutable());
}

TRVCFOwner<CFTypeRef> ToCFType(AArray const& value)
{
    return Retained(value.Get());
}

TRVCFOwner<CFTypeRef> ToCFType(AArray& value)
{
    return Retained(value.GetMutable());
}

TRVCFOwner<CFTypeRef> ToCFType(double value)
{
    return Number(value);
}
TRVCFOwner<CFTypeRef> ToCFType(float value)
{
    return Number(value);
}
TRVCFOwner<CFTypeRef> ToCFType(long long value)
{
    return Number(value);
}
TRVCFOwner<CFTypeRef> ToCFType(unsigned long long value)
{
    return Number(value);
}
TRVCFOwner<CFTypeRef> ToCFType(long value)
{
    return Number(value);
}
TRVCFOwner<CFTypeRef> ToCFType(unsigned long value)
{
    return Number(value);
}
TRVCFOwner<CFTypeRef> ToCFType(int value)
{
    return Number(value);
}
// 4294967295 is stored as a 32-bit -1. Reading it back as unsigned int restores 4294967295, but
// reading it as long long gives -1.
TRVCFOwner<CFTypeRef> ToCFType(unsigned int value)
{
    return Number(value);
}
TRVCFOwner<CFTypeRef> ToCFType(short value)
{
    return Number(value);
}
TRVCFOwner<CFTypeRef> ToCFType(unsigned short value)
{
    return Number(value);
}
TRVCFOwner<CFTypeRef> ToCFType(signed char value)
{
    return Number(value);
}
// 200 is stored as the 8-bit value -56, so it must be read back as unsigned char to come out as
// 200.
TRVCFOwner<CFTypeRef> ToCFType(unsigned char value)
{
    return Number(value);
}

TRVCFOwner<CFTypeRef> ToCFType(PMResolution const& value)
{
    return DoubleArray({value.hRes, value.vRes});
}

// The order is left, right, top, bottom, and the PMRect overload of FromCFType reads by the same
// positions.
TRVCFOwner<CFTypeRef> ToCFType(PMRect const& value)
{
    return DoubleArray({value.left, value.right, value.top, value.bottom});
}

// --- FromCFType -------------------------------------------------------------

void FromCFType(void const* value, void const** out)
{
    *out = value;
}

void FromCFType(void const* value, ABuffer* out)
{
    auto data = static_cast<CFDataRef>(Expect(value, CFDataGetTypeID()));
    auto const length = static_cast<unsigned long>(CFDataGetLength(data));
    out->resize(length, false);
    // An empty data object or buffer may have a null pointer, which memcpy must not get even for
    // zero bytes.
    if (length != 0)
        std::memcpy(out->data(), CFDataGetBytePtr(data), length);
}

void FromCFType(void const* value, AArray* out)
{
    *out = static_cast<CFArrayRef>(Expect(value, CFArrayGetTypeID()));
}

void FromCFType(void const* value, ADictionary* out)
{
    *out = static_cast<CFDictionaryRef>(Expect(value, CFDictionaryGetTypeID()));
}

// Null is accepted here and gives the empty string; the std::string and char buffer overloads
// throw on it.
void FromCFType(void const* value, AQVString* out)
{
    if (value == nullptr) {
        *out = AQVString();
        return;
    }
    *out = AQVString(static_cast<CFStringRef>(Expect(value, CFStringGetTypeID())));
}

void FromCFType(void const* value, std::string* out)
{
    AQVString text;
    FromCFType(Expect(value, CFStringGetTypeID()), &text);
    *out = text.GetCString(AQVString::GetDefaultEncoding());
}

void FromCFType(void const* value, char* buffer, std::size_t bufferSize)
{
    if (buffer == nullptr || bufferSize == 0)
        throw AQVBadParameterException();
    buffer[0] = '\0';
    AQVString text;
    FromCFType(Expect(value, CFStringGetTypeID()), &text);
    char const* converted = text.GetCString(AQVString::GetDefaultEncoding());
    std::size_t const length = std::strlen(converted);
    // The terminator needs a place too: "abcd" has length 4 and needs a buffer of 5. Text that
    // does not fit is refused, not cut, and the buffer is left as an empty string.
    if (length >= bufferSize)
        throw AQVBadParameterException();
    std::memcpy(buffer, converted, length + 1);
}

// The answer is the value read, not a sign of success; a wrong type throws.
bool FromCFType(void const* value, bool* out)
{
    *out = CFBooleanGetValue(static_cast<CFBooleanRef>(Expect(value, CFBooleanGetTypeID())));
    return *out;
}

bool FromCFType(void const* value, double* out)
{
    return ReadNumber(value, out);
}
bool FromCFType(void const* value, float* out)
{
    return ReadNumber(value, out);
}
bool FromCFType(void const* value, long long* out)
{
    return ReadNumber(value, out);
}
bool FromCFType(void const* value, unsigned long long* out)
{
    return ReadNumber(value, out);
}
bool FromCFType(void const* value, long* out)
{
    return ReadNumber(value, out);
}
bool FromCFType(void const* value, unsigned long* out)
{
    return ReadNumber(value, out);
}
bool FromCFType(void const* value, int* out)
{
    return ReadNumber(value, out);
}
bool FromCFType(void const* value, unsigned int* out)
{
    return ReadNumber(value, out);
}
bool FromCFType(void const* value, short* out)
{
    return ReadNumber(value, out);
}
bool FromCFType(void const* value, unsigned short* out)
{
    return ReadNumber(value, out);
}
bool FromCFType(void const* value, signed char* out)
{
    return ReadNumber(value, out);
}
bool FromCFType(void const* value, unsigned char* out)
{
    return ReadNumber(value, out);
}

void FromCFType(void const* value, PMRect* out)
{
    // Filled apart from *out, so that an exception from a bad element leaves the caller's
    // rectangle untouched.
    PMRect read{};
    double* fields[] = {&read.left, &read.right, &read.top, &read.bottom};
    ReadDoubles(value, fields, 4);
    *out = read;
}

void FromCFType(void const* value, PMResolution* out)
{
    PMResolution read{};
    double* fields[] = {&read.hRes, &read.vRes};
    ReadDoubles(value, fields, 2);
    *out = read;
}

}  // namespace com_trv_cups_disc_printer_util_1_0_0
