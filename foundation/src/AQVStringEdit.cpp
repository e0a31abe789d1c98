// The changing operations of AQVString. Each checks its arguments first,
// then makes the string private through copy on write.
#include <trvutils/AQVString.h>

#include "AQVStringPrivate.h"

#include <trvutils/AQVException.h>

#include <algorithm>

namespace com_trv_cups_disc_printer_util_1_0_0 {

namespace {

// Core Foundation counts in signed CFIndex. Callers here check the position and cut the count to
// the string first, so neither cast can turn a value negative.
CFRange Range(unsigned long long position, unsigned long long count)
{
    return CFRangeMake(static_cast<CFIndex>(position), static_cast<CFIndex>(count));
}

// Empties the string in place, so the caller goes on with the same mutable object.
void DeleteAll(CFMutableStringRef string)
{
    CFIndex const length = CFStringGetLength(string);
    if (length != 0)
        CFStringDelete(string, CFRangeMake(0, length));
}

}  // namespace

// --- whole-text replacement ------------------------------------------------

AQVString& AQVString::Assign(AQVString const& other)
{
    if (&other == this)
        return *this;
    AQVString const source(other);  // holding it makes a shared string copy on write
    CFStringReplaceAll(CopyOnWrite(), source.GetCFString());
    return *this;
}

AQVString& AQVString::Assign(CFStringRef string)
{
    // Null is taken as empty text, not as an error; the raw text overloads below do the same.
    if (string == nullptr) {
        MakeEmpty();
        return *this;
    }
    AQVString const source(string);
    CFStringReplaceAll(CopyOnWrite(), source.GetCFString());
    return *this;
}

AQVString& AQVString::Assign(char const* text, unsigned int encoding)
{
    if (text == nullptr) {
        MakeEmpty();
        return *this;
    }
    CFMutableStringRef string = CopyOnWrite();
    DeleteAll(string);
    CFStringAppendCString(string, text, encoding);
    return *this;
}

AQVString& AQVString::Assign(unsigned char const* text, unsigned int encoding)
{
    if (text == nullptr) {
        MakeEmpty();
        return *this;
    }
    CFMutableStringRef string = CopyOnWrite();
    DeleteAll(string);
    // A Pascal string starts with its length byte, so the bytes 3, 'a', 'b', 'c' give "abc" and
    // need no terminating zero.
    CFStringAppendPascalString(string, text, encoding);
    return *this;
}

AQVString& AQVString::Assign(unsigned short const* units, unsigned long long count)
{
    if (units == nullptr) {
        MakeEmpty();
        return *this;
    }
    CFMutableStringRef string = CopyOnWrite();
    DeleteAll(string);
    // The count is in UTF-16 units and no terminator is looked for; a count of zero leaves the
    // string empty.
    CFStringAppendCharacters(string, units, static_cast<CFIndex>(count));
    return *this;
}

AQVString& AQVString::Assign(unsigned short unit)
{
    return Assign(&unit, 1);
}

AQVString& AQVString::Clear()
{
    // Deleting in place needs a mutable string with no other holder. With a retain count above 1
    // the other holders would lose their text too, so this object lets go of the string through
    // MakeEmpty.
    if (!mutable_ || CFGetRetainCount(string_.get()) > 1) {
        MakeEmpty();
    } else {
        DeleteAll(const_cast<CFMutableStringRef>(string_.get()));
        // The text was changed without going through CopyOnWrite, so the caches are dropped here
        // by hand.
        DropCaches();
    }
    return *this;
}

// --- appending and editing --------------------------------------------------

AQVString& AQVString::Append(AQVString const& other)
{
    if (other.IsEmpty())
        return *this;
    // Holding the source also makes appending a string to itself work: "ab" becomes "abab", since
    // the copy is edited while the source keeps the old text.
    AQVString const source(other);
    CFStringAppend(CopyOnWrite(), source.GetCFString());
    return *this;
}

AQVString& AQVString::Append(CFStringRef string)
{
    if (string == nullptr)
        return *this;
    return Append(AQVString(string));
}

AQVString& AQVString::Append(char const* text, unsigned int encoding)
{
    if (text == nullptr)
        return *this;
    CFStringAppendCString(CopyOnWrite(), text, encoding);
    return *this;
}

AQVString& AQVString::Append(unsigned char const* text, unsigned int encoding)
{
    if (text == nullptr)
        return *this;
    CFStringAppendPascalString(CopyOnWrite(), text, encoding);
    return *this;
}

AQVString& AQVString::Append(unsigned short const* units, unsigned long long count)
{
    if (units == nullptr)
        return *this;
    CFStringAppendCharacters(CopyOnWrite(), units, static_cast<CFIndex>(count));
    return *this;
}

AQVString& AQVString::Append(unsigned short unit)
{
    return Append(&unit, 1);
}

AQVString& AQVString::Insert(AQVString const& text, unsigned long long position)
{
    // A position equal to the length is allowed and inserts at the end. The check comes before the
    // test for empty text, so a bad position throws even when there is nothing to insert.
    if (position > GetLength())
        throw AQVBadParameterException();
    if (text.IsEmpty())
        return *this;
    AQVString const source(text);
    CFStringInsert(CopyOnWrite(), static_cast<CFIndex>(position), source.GetCFString());
    return *this;
}

AQVString& AQVString::Replace(AQVString const& text, unsigned long long position, unsigned long long count)
{
    unsigned long long const length = GetLength();
    if (position > length)
        throw AQVBadParameterException();
    // The position was checked above, so the subtraction cannot wrap. With length 5, position 3
    // and count 10, the count becomes 2; at position 5 it becomes 0 and the text is simply added
    // at the end.
    count = std::min(count, length - position);
    AQVString const source(text);
    CFStringReplace(CopyOnWrite(), Range(position, count), source.GetCFString());
    return *this;
}

AQVString& AQVString::Erase(unsigned long long position, unsigned long long count)
{
    unsigned long long const length = GetLength();
    if (position > length)
        throw AQVBadParameterException();
    count = std::min(count, length - position);
    // Nothing to delete, so a shared string is spared the copy.
    if (count == 0)
        return *this;
    CFStringDelete(CopyOnWrite(), Range(position, count));
    return *this;
}

AQVString& AQVString::FindAndReplace(AQVString const& find, AQVString const& replacement, unsigned long long start,
                                     bool caseSensitive, bool backwards)
{
    unsigned long long const length = GetLength();
    // A start at or past the end is no error here, unlike in Insert and Replace. It also keeps
    // length - start above zero below.
    if (find.IsEmpty() || start >= length)
        return *this;
    // Either argument may be this very string, so both are held before CopyOnWrite and keep their
    // text during the edit.
    AQVString const what(find);
    AQVString const with(replacement);
    CFStringCompareFlags flags = 0;
    if (!caseSensitive)
        flags |= kCFCompareCaseInsensitive;
    if (backwards)
        flags |= kCFCompareBackwards;
    CFStringFindAndReplace(CopyOnWrite(), what.GetCFString(), with.GetCFString(), Range(start, length - start), flags);
    return *this;
}

AQVString& AQVString::Uppercase()
{
    // A null locale selects mapping that does not depend on the user's language. The length can
    // change: "ß" becomes "SS".
    CFStringUppercase(CopyOnWrite(), nullptr);
    return *this;
}

AQVString& AQVString::Lowercase()
{
    CFStringLowercase(CopyOnWrite(), nullptr);
    return *this;
}

AQVString& AQVString::TrimWhitespace()
{
    CFStringTrimWhitespace(CopyOnWrite());
    return *this;
}

AQVString& AQVString::SetCharacter(unsigned long long index, unsigned short unit)
{
    if (index >= GetLength())
        throw AQVBadParameterException();
    // Made before CopyOnWrite, so a failed creation throws while this string is still unchanged.
    TRVCFOwner<CFStringRef> one(CheckCreated(CFStringCreateWithCharacters(nullptr, &unit, 1)));
    CFStringReplace(CopyOnWrite(), Range(index, 1), one.get());
    return *this;
}

}  // namespace com_trv_cups_disc_printer_util_1_0_0
