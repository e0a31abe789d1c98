/*
 * Converts between text, numbers and device units. The scan functions match a literal prefix, read
 * their numbers from what follows, ignore text after the last number and write their results only
 * when the whole read succeeds. The unit functions divide points by 0.03 and pass the quotient
 * through one range check before keeping its lower 32 bits. The rest are short helpers for
 * formatting, cutting and comparing strings.
 */
#include "values/ValueText.h"

#include <CoreFoundation/CFString.h>

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <cstdarg>
#include <cstdio>
#include <string>

namespace com_trv_cups_disc_printer_util_1_0_0 {
namespace value_text {

namespace {

// A value that does not fit gives 0, not the nearest limit, because casting it would be undefined.
// The lower bound itself, -2^63, does fit, hence the strict comparison.
long long ClampToLongLong(double value)
{
    if (std::isnan(value)) {
        return 0;
    }
    // 2^63 is exactly representable; anything at or beyond it does not fit.
    if (value >= 9223372036854775808.0 || value < -9223372036854775808.0) {
        return 0;
    }
    return static_cast<long long>(value);
}

bool ReadInt(char const*& cursor, int& value)
{
    char* end = nullptr;
    // strtoll sets errno on overflow but does not clear it on success, so an old ERANGE would look
    // like a failure here.
    errno = 0;
    long long const number = std::strtoll(cursor, &end, 10);
    // Fails when no digits were read or the number leaves the int range: 3000000000 fits a long
    // long but is refused. The cursor moves only on success.
    if (end == cursor || errno == ERANGE || number < INT_MIN || number > INT_MAX) {
        return false;
    }
    value = static_cast<int>(number);
    cursor = end;
    return true;
}

bool ReadDouble(char const*& cursor, double& value)
{
    char* end = nullptr;
    double const number = std::strtod(cursor, &end);
    if (end == cursor) {
        return false;
    }
    value = number;
    cursor = end;
    return true;
}

// The result points into the UTF-8 text lent by `text` and must not outlive it; null means the
// prefix is missing.
char const* AfterPrefix(AQVString const& text, char const* prefix)
{
    char const* cursor = text.GetUTF8String();
    std::size_t const length = std::strlen(prefix);
    if (cursor == nullptr || std::strncmp(cursor, prefix, length) != 0) {
        return nullptr;
    }
    return cursor + length;
}

// With prefix "R" and separator 'x', "R600x300" gives 600 and 300. The separator must follow the
// first number directly, while blanks after it are skipped by the second read.
template <class T, class Read>
bool ScanPair(AQVString const& text, char const* prefix, char separator, T& first, T& second, Read read)
{
    char const* cursor = AfterPrefix(text, prefix);
    T a{};
    T b{};
    if (cursor == nullptr || !read(cursor, a) || *cursor != separator) {
        return false;
    }
    ++cursor;
    if (!read(cursor, b)) {
        return false;
    }
    first = a;
    second = b;
    return true;
}

}  // namespace

bool ScanInteger(AQVString const& text, char const* prefix, int& value)
{
    char const* cursor = AfterPrefix(text, prefix);
    int number = 0;
    if (cursor == nullptr || !ReadInt(cursor, number)) {
        return false;
    }
    value = number;
    return true;
}

bool ScanIntegerPair(AQVString const& text, char const* prefix, char separator, int& first, int& second)
{
    return ScanPair(text, prefix, separator, first, second, ReadInt);
}

bool ScanDoublePair(AQVString const& text, char const* prefix, char separator, double& first, double& second)
{
    return ScanPair(text, prefix, separator, first, second, ReadDouble);
}

long long LeadingInteger(AQVString const& text)
{
    char const* cursor = text.GetUTF8String();
    if (cursor == nullptr) {
        return 0;
    }
    errno = 0;
    long long const number = std::strtoll(cursor, nullptr, 10);
    // Overflow gives 0, and "12abc" gives 12.
    return errno == ERANGE ? 0 : number;
}

// Cuts toward zero, so -2.7 gives -2. Beyond 32 bits the value wraps: 4294967301 gives 5.
int IntegralPart32(double value)
{
    return Lower32(ClampToLongLong(value));
}

// One inch is 72 points, and 72 / 0.03 gives 2400 units.
int ToUnitsRounded(double points)
{
    return Lower32(ClampToLongLong(std::round(points / 0.03)));
}

int ToUnitsTruncated(double points)
{
    // 0.03 has no exact binary form, so a length read from whole units
    // (30 x 0.03 = 0.8999...) divides back to just below its integer;
    // cutting that off would lose a unit on every store and reload.
    double const units = points / 0.03;
    double const nearest = std::round(units);
    // Only quotients this close to an integer snap to it: 29.9999999 becomes 30, while 29.5 is cut
    // to 29 below.
    if (std::fabs(units - nearest) < 1e-6) {
        return Lower32(ClampToLongLong(nearest));
    }
    return Lower32(ClampToLongLong(units));
}

AQVString Format(char const* format, ...)
{
    // Longer results are cut to 127 bytes, as vsnprintf never writes past the given size.
    char buffer[128];
    va_list args;
    va_start(args, format);
    int const length = std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    if (length < 0) {
        return AQVString();
    }
    return AQVString(buffer);
}

AQVString Lowercased(AQVString const& text)
{
    AQVString lower(text);
    lower.Lowercase();
    return lower;
}

AQVString Before(AQVString const& text, char const* separator)
{
    long long const at = text.Find(AQVString(separator), 0ULL, true, false);
    // A negative position means that the separator was not found. A text that begins with it gives
    // an empty result.
    if (at < 0) {
        return text;
    }
    return text.GetSubString(0, static_cast<unsigned long long>(at));
}

std::vector<AQVString> SplitAtPlus(AQVString const& text)
{
    std::vector<AQVString> pieces;
    // Empty text gives one empty piece, not an empty list.
    if (text.IsEmpty()) {
        pieces.push_back(text);
        return pieces;
    }
    text.ParseDelimitedString(static_cast<unsigned short>('+'), pieces);
    return pieces;
}

bool Contains(AQVString const& text, char const* part)
{
    return text.Find(AQVString(part), 0ULL, true, false) >= 0;
}

bool HasPrefixIgnoringCase(AQVString const& text, char const* prefix)
{
    AQVString const wanted(prefix);
    // Checked first so that the substring below never asks for more characters than the text has.
    if (text.GetLength() < wanted.GetLength()) {
        return false;
    }
    return CFStringCompare(text.GetSubString(0, wanted.GetLength()).GetCFString(), wanted.GetCFString(),
                           kCFCompareCaseInsensitive) == kCFCompareEqualTo;
}

}  // namespace value_text
}  // namespace com_trv_cups_disc_printer_util_1_0_0
