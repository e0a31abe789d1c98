// Deep comparison of dictionaries and of their values.
#include <trvutils/ADictionary.h>

#include <CoreFoundation/CFString.h>

#include <vector>

namespace com_trv_cups_disc_printer_util_1_0_0 {

// Recursive comparison of two CF values, used by operator== for each pair of entries. It needs no
// state of this dictionary.
bool ADictionary::CompareTwoElements(void const* a, void const* b) const
{
    if (a == b)
        return true;
    if (a == nullptr || b == nullptr)
        return false;
    CFTypeID const type = CFGetTypeID(a);
    if (type != CFGetTypeID(b))
        return false;
    if (type == CFStringGetTypeID() || type == CFNumberGetTypeID() || type == CFBooleanGetTypeID())
        return CFEqual(a, b);
    // Order counts in arrays: [1, 2] and [2, 1] differ at index 0.
    if (type == CFArrayGetTypeID()) {
        auto const first = static_cast<CFArrayRef>(a);
        auto const second = static_cast<CFArrayRef>(b);
        CFIndex const count = CFArrayGetCount(first);
        if (count != CFArrayGetCount(second))
            return false;
        for (CFIndex i = 0; i < count; ++i) {
            if (!CompareTwoElements(CFArrayGetValueAtIndex(first, i), CFArrayGetValueAtIndex(second, i)))
                return false;
        }
        return true;
    }
    // Wrapping both sides makes shallow copies and hands them to operator==, which calls back here
    // for the nested values.
    if (type == CFDictionaryGetTypeID())
        return ADictionary(static_cast<CFDictionaryRef>(a)) == ADictionary(static_cast<CFDictionaryRef>(b));
    // Data, dates and other values are equal only as the same object.
    return false;
}

bool ADictionary::operator==(ADictionary const& other) const
{
    CFDictionaryRef const mine = Get();
    CFDictionaryRef const theirs = other.Get();
    if (mine == theirs)
        return true;
    // Two wrappers without a dictionary are equal, but one without a dictionary differs from an
    // empty one.
    if (mine == nullptr || theirs == nullptr)
        return false;
    CFIndex const count = CFDictionaryGetCount(mine);
    // Needed because the loop looks only at the keys on this side: {A} against {A, B} would
    // otherwise pass. With equal counts, finding every key there proves the key sets equal.
    if (count != CFDictionaryGetCount(theirs))
        return false;
    try {
        std::vector<void const*> keys(static_cast<std::size_t>(count));
        std::vector<void const*> values(static_cast<std::size_t>(count));
        CFDictionaryGetKeysAndValues(mine, keys.data(), values.data());
        for (CFIndex i = 0; i < count; ++i) {
            void const* theirValue = nullptr;
            if (!CFDictionaryGetValueIfPresent(theirs, keys[i], &theirValue))
                return false;
            if (!CompareTwoElements(values[i], theirValue))
                return false;
        }
    } catch (std::bad_alloc const&) {
        // Also reached when copying a nested dictionary fails, so false can mean that memory ran
        // out.
        return false;
    }
    return true;
}

}  // namespace com_trv_cups_disc_printer_util_1_0_0
