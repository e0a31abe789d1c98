// Small text and number helpers shared by the setting value classes.
#ifndef JOBSETTINGS_SRC_VALUETEXT_H
#define JOBSETTINGS_SRC_VALUETEXT_H

#include <trvutils/AQVString.h>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>
#include <vector>

namespace com_trv_cups_disc_printer_util_1_0_0 {
namespace value_text {

// A fixed key of a stored form, made into a string on first use and then
// shared, so that reading thousands of values does not make the same key
// again for each. Only its string is lent out, never changed.
class FixedKey {
public:
    explicit constexpr FixedKey(char const* text) : text_(text) {}
    FixedKey(FixedKey const&) = delete;
    FixedKey& operator=(FixedKey const&) = delete;

    AQVString const& Get() const
    {
        if (AQVString const* made = made_.load(std::memory_order_acquire)) {
            return *made;
        }
        std::call_once(once_, [this] {
            string_.emplace(text_);
            made_.store(&*string_, std::memory_order_release);
        });
        return *string_;
    }
    operator AQVString const&() const { return Get(); }

private:
    char const* text_;
    mutable std::atomic<AQVString const*> made_{nullptr};
    mutable std::once_flag once_;
    mutable std::optional<AQVString> string_;
};

// Exact, case-sensitive comparison of a key with a name.
inline bool IsKey(AQVString const& key, char const* name)
{
    return key.Compare(name) == kCFCompareEqualTo;
}

// The lower 32 bits of an integer, as the "%d" conversions use it.
inline int Lower32(long long value)
{
    return static_cast<int>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(value)));
}

// The integral part of a double as a 32-bit integer; values outside the
// 64-bit range (and NaN) give 0 instead of undefined behaviour.
int IntegralPart32(double value);

// A length in points to whole device units of 1/2400 inch.
// Rounded to the nearest unit, or truncated toward zero; a quotient within
// a millionth of a unit of an integer counts as that integer.
int ToUnitsRounded(double points);
int ToUnitsTruncated(double points);
inline double FromUnits(long long units)
{
    return static_cast<double>(units) * 0.03;
}

// printf-style text made into a string.
AQVString Format(char const* format, ...) __attribute__((format(printf, 1, 2)));

// Reads "<prefix><int>" or "<prefix><int><separator><int>" as the "%d"
// conversions do (leading blanks, optional sign); a number that does not fit
// in 32 bits fails the read.
bool ScanInteger(AQVString const& text, char const* prefix, int& value);
bool ScanIntegerPair(AQVString const& text, char const* prefix, char separator, int& first, int& second);
// The same with floating-point numbers, as "%f" reads them.
bool ScanDoublePair(AQVString const& text, char const* prefix, char separator, double& first, double& second);
// The leading decimal integer of a text, 0 when it has none.
long long LeadingInteger(AQVString const& text);

AQVString Lowercased(AQVString const& text);
// Text before the first occurrence of `separator`, or the whole text.
AQVString Before(AQVString const& text, char const* separator);
// The pieces of the text between "+" signs.
std::vector<AQVString> SplitAtPlus(AQVString const& text);
bool Contains(AQVString const& text, char const* part);
bool HasPrefixIgnoringCase(AQVString const& text, char const* prefix);

}  // namespace value_text
}  // namespace com_trv_cups_disc_printer_util_1_0_0

#endif
