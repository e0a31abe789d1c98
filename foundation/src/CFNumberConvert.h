// Plain numbers to and from Core Foundation numbers. Each type travels as
// the signed Core Foundation type of its size; unsigned values keep their bits.
#ifndef TRVUTILS_CFNUMBERCONVERT_H
#define TRVUTILS_CFNUMBERCONVERT_H

#include <CoreFoundation/CFNumber.h>

#include <cstdint>

namespace com_trv_cups_disc_printer_util_1_0_0 {

template <class T>
struct CFNumberTraits;

#define TRV_NUMBER_TRAITS(Type, Storage, CFType)                                                                       \
    template <>                                                                                                        \
    struct CFNumberTraits<Type> {                                                                                      \
        using StorageType = Storage;                                                                                   \
        static constexpr CFNumberType kType = CFType;                                                                  \
    };

TRV_NUMBER_TRAITS(double, double, kCFNumberDoubleType)
TRV_NUMBER_TRAITS(float, float, kCFNumberFloatType)
TRV_NUMBER_TRAITS(long long, std::int64_t, kCFNumberSInt64Type)
TRV_NUMBER_TRAITS(unsigned long long, std::int64_t, kCFNumberSInt64Type)
TRV_NUMBER_TRAITS(long, std::int64_t, kCFNumberSInt64Type)
TRV_NUMBER_TRAITS(unsigned long, std::int64_t, kCFNumberSInt64Type)
TRV_NUMBER_TRAITS(int, std::int32_t, kCFNumberSInt32Type)
TRV_NUMBER_TRAITS(unsigned int, std::int32_t, kCFNumberSInt32Type)
TRV_NUMBER_TRAITS(short, std::int16_t, kCFNumberSInt16Type)
TRV_NUMBER_TRAITS(unsigned short, std::int16_t, kCFNumberSInt16Type)
TRV_NUMBER_TRAITS(signed char, std::int8_t, kCFNumberSInt8Type)
TRV_NUMBER_TRAITS(unsigned char, std::int8_t, kCFNumberSInt8Type)

#undef TRV_NUMBER_TRAITS

// A new number the caller owns; null when it cannot be made.
template <class T>
CFNumberRef CreateCFNumber(T value)
{
    using Traits = CFNumberTraits<T>;
    auto const stored = static_cast<typename Traits::StorageType>(value);
    return CFNumberCreate(nullptr, Traits::kType, &stored);
}

// Reads the number as T; answers whether the conversion was exact.
template <class T>
bool ReadCFNumber(CFNumberRef number, T* out)
{
    using Traits = CFNumberTraits<T>;
    typename Traits::StorageType stored{};
    bool const exact = CFNumberGetValue(number, Traits::kType, &stored);
    *out = static_cast<T>(stored);
    return exact;
}

}  // namespace com_trv_cups_disc_printer_util_1_0_0

#endif
