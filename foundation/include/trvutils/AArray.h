// AArray: an ordered list of retained Core Foundation values, with Core
// Foundation arrays built from it on demand.
#ifndef TRVUTILS_AARRAY_H
#define TRVUTILS_AARRAY_H

#include <trvutils/TRVExport.h>

#include <CoreFoundation/CFArray.h>
#include <CoreFoundation/TRVCFOwner.h>

#include <type_traits>
#include <vector>

namespace com_trv_cups_disc_printer_util_1_0_0 {

class TRV_EXPORT AArray {
public:
    // Empty, with room reserved for `capacity` elements.
    explicit AArray(unsigned long long capacity = 0);
    // Any integer is a capacity (so AArray(0) is not a null array).
    template <class N, std::enable_if_t<std::is_integral_v<N>, int> = 0>
    explicit AArray(N capacity) : AArray(static_cast<unsigned long long>(capacity < 0 ? 0 : capacity))
    {
    }
    AArray(AArray const& other);
    AArray(AArray&& other) noexcept;
    // The array's values in order, each retained; null raises AQVBadParameterException.
    explicit AArray(CFArrayRef array);
    ~AArray();

    AArray& operator=(AArray const& other);
    AArray& operator=(AArray&& other) noexcept;
    AArray& operator=(CFArrayRef array);
    AArray& operator=(CFMutableArrayRef array);

    // Values are retained; a null value raises AQVBadParameterException.
    void Append(void const* value);
    void Append(void const* const* values, unsigned long long count);
    void Append(AArray const& other);
    void SetValue(void const* value, unsigned long long index);
    // Lends the element; an index not below the count raises AQVBadParameterException.
    void const* GetValue(unsigned long long index) const;
    unsigned long long GetCount() const noexcept { return elements_.size(); }

    // Arrays of the current elements, built on first demand and lent.
    // Changes made to the mutable one are not copied back into the elements.
    CFArrayRef Get() const;
    CFMutableArrayRef GetMutable();
    // Hands the caller a mutable array of the elements (the caller owns it)
    // and leaves this array empty.
    CFMutableArrayRef Release();

private:
    void DropCaches() noexcept;
    void TakeValues(CFArrayRef array);

    std::vector<TRVCFOwner<CFTypeRef>> elements_;
    mutable TRVCFOwner<CFArrayRef> immutableCache_;
    TRVCFOwner<CFMutableArrayRef> mutableCache_;
};

}  // namespace com_trv_cups_disc_printer_util_1_0_0

#endif
