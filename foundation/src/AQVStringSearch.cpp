// Comparison, search and character access of AQVString.
#include <trvutils/AQVString.h>

#include "AQVStringPrivate.h"

#include <trvutils/AQVException.h>

#include <algorithm>

namespace com_trv_cups_disc_printer_util_1_0_0 {

namespace {

// Core Foundation compares case-sensitively and forwards by default, so a flag is added just for
// each departure from that. Case-insensitive and backwards together set both bits.
CFStringCompareFlags SearchFlags(bool caseSensitive, bool backwards)
{
    CFStringCompareFlags flags = 0;
    if (!caseSensitive)
        flags |= kCFCompareCaseInsensitive;
    if (backwards)
        flags |= kCFCompareBackwards;
    return flags;
}

// Searches `text` in `string` over `range` (cut to the string); -1 when
// either is empty or nothing matches.
long long FindIn(CFStringRef string, CFStringRef text, CFRange range, bool caseSensitive, bool backwards)
{
    CFIndex const length = CFStringGetLength(string);
    // The null test has to come before CFStringGetLength(text), which must not be given null.
    // Callers rely on it to pass on a pattern that could not be created.
    if (text == nullptr || length == 0 || CFStringGetLength(text) == 0)
        return -1;
    // This also turns away the location -1 that FromStart uses for a start past the end. A
    // location equal to the length passes, but its range is then cut to zero units.
    if (range.location < 0 || range.location > length || range.length < 0)
        return -1;
    // Comparing with the room left avoids adding location and length, which could overflow. In a
    // string of 10 units, location 4 and length 100 give a length of 6.
    range.length = std::min(range.length, length - range.location);
    CFRange found;
    if (!CFStringFindWithOptions(string, text, range, SearchFlags(caseSensitive, backwards), &found))
        return -1;
    // The index counts from the start of the whole string, not of the range. A backwards search
    // gives the last match within the range.
    return found.location;
}

CFRange FromStart(CFStringRef string, unsigned long long start)
{
    CFIndex const length = CFStringGetLength(string);
    // Compared as unsigned, so a huge start is caught before the cast to CFIndex could make it
    // negative.
    if (start > static_cast<unsigned long long>(length))
        return CFRangeMake(-1, 0);
    // For a string of 10 units and start 4 this is location 4, length 6. A start of 10 gives an
    // empty range, in which nothing is found.
    return CFRangeMake(static_cast<CFIndex>(start), length - static_cast<CFIndex>(start));
}

}  // namespace

CFComparisonResult AQVString::Compare(AQVString const& other, CFStringCompareFlags flags) const
{
    return CFStringCompare(string_.get(), other.string_.get(), flags);
}

CFComparisonResult AQVString::Compare(char const* text, CFStringCompareFlags flags) const
{
    // Null compares as the empty string, so it equals this string just when this one is empty too.
    if (text == nullptr)
        return CFStringCompare(string_.get(), EmptyCFString(), flags);
    // The new string reads the caller's bytes directly, and kCFAllocatorNull keeps Core Foundation
    // from freeing them. The text therefore has to stay valid until the comparison is done. Bytes
    // that are not valid UTF-8 give null, which CheckCreated turns into std::bad_alloc.
    TRVCFOwner<CFStringRef> other(
        CheckCreated(CFStringCreateWithCStringNoCopy(nullptr, text, kCFStringEncodingUTF8, kCFAllocatorNull)));
    return CFStringCompare(string_.get(), other.get(), flags);
}

CFComparisonResult AQVString::Compare(unsigned char const* text, CFStringCompareFlags flags) const
{
    if (text == nullptr)
        return CFStringCompare(string_.get(), EmptyCFString(), flags);
    TRVCFOwner<CFStringRef> other(
        CheckCreated(CFStringCreateWithPascalStringNoCopy(nullptr, text, kCFStringEncodingUTF8, kCFAllocatorNull)));
    return CFStringCompare(string_.get(), other.get(), flags);
}

long long AQVString::Find(AQVString const& text, CFRange range, bool caseSensitive, bool backwards) const
{
    return FindIn(string_.get(), text.string_.get(), range, caseSensitive, backwards);
}

long long AQVString::Find(AQVString const& text, unsigned long long start, bool caseSensitive, bool backwards) const
{
    return FindIn(string_.get(), text.string_.get(), FromStart(string_.get(), start), caseSensitive, backwards);
}

long long AQVString::Find(CFStringRef text, unsigned long long start, bool caseSensitive, bool backwards) const
{
    return FindIn(string_.get(), text, FromStart(string_.get(), start), caseSensitive, backwards);
}

long long AQVString::Find(char const* text, unsigned long long start, bool caseSensitive, bool backwards,
                          unsigned int encoding) const
{
    if (text == nullptr || IsEmpty())
        return -1;
    // Not wrapped in CheckCreated, unlike in Compare: text that cannot be decoded in this encoding
    // gives a null pattern, and FindIn answers -1 for it instead of throwing.
    TRVCFOwner<CFStringRef> pattern(CFStringCreateWithCStringNoCopy(nullptr, text, encoding, kCFAllocatorNull));
    return FindIn(string_.get(), pattern.get(), FromStart(string_.get(), start), caseSensitive, backwards);
}

long long AQVString::Find(unsigned char const* text, unsigned long long start, bool caseSensitive, bool backwards,
                          unsigned int encoding) const
{
    if (text == nullptr || IsEmpty())
        return -1;
    TRVCFOwner<CFStringRef> pattern(CFStringCreateWithPascalStringNoCopy(nullptr, text, encoding, kCFAllocatorNull));
    return FindIn(string_.get(), pattern.get(), FromStart(string_.get(), start), caseSensitive, backwards);
}

long long AQVString::Find(unsigned short unit, unsigned long long start, bool caseSensitive, bool backwards) const
{
    TRVCFOwner<CFStringRef> pattern(CheckCreated(CFStringCreateWithCharacters(nullptr, &unit, 1)));
    return FindIn(string_.get(), pattern.get(), FromStart(string_.get(), start), caseSensitive, backwards);
}

unsigned short AQVString::At(unsigned long long index) const
{
    return GetCharacter(index);
}

AQVString::CharacterRef AQVString::At(unsigned long long index)
{
    // Checked before the reference is made, so a bad index throws here and not when the reference
    // is first used.
    if (index >= GetLength())
        throw AQVBadParameterException();
    return CharacterRef(*this, index);
}

unsigned short AQVString::GetCharacter(unsigned long long index) const
{
    if (index >= GetLength())
        throw AQVBadParameterException();
    return (*this)[index];
}

AQVString AQVString::GetSubString(unsigned long long position, unsigned long long count) const
{
    unsigned long long const length = GetLength();
    if (position > length)
        throw AQVBadParameterException();
    // A position equal to the length is valid and gives an empty string, as does a count of zero.
    // The position check above keeps the subtraction from wrapping.
    if (std::min(count, length - position) == 0)
        return AQVString();
    return AQVString(*this, position, count);
}

}  // namespace com_trv_cups_disc_printer_util_1_0_0
