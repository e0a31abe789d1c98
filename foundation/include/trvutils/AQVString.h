// AQVString: the string type of the library and the driver. It wraps one
// Core Foundation string, shares it between copies until one of them
// changes, and keeps lazily built conversion caches (UTF-16 units, a
// zero-terminated text and a length-prefixed text) behind plain pointers.
//
// Lengths and positions count UTF-16 units.
#ifndef TRVUTILS_AQVSTRING_H
#define TRVUTILS_AQVSTRING_H

#include <trvutils/ASharedArray.h>
#include <trvutils/TRVExport.h>

#include <CoreFoundation/CFString.h>
#include <CoreFoundation/TRVCFOwner.h>

#include <vector>

namespace com_trv_cups_disc_printer_util_1_0_0 {

class ABundle;

// Storage-category tags: only the argument's type selects a constructor.
struct __QVStringImmutable {};
struct __QVStringMutable {};
struct __QVStringImmutableNoCopy {};

TRV_EXPORT extern __QVStringImmutable const* const kQVStringCategoryImmutable;
TRV_EXPORT extern __QVStringMutable* const kQVStringCategoryMutable;
TRV_EXPORT extern __QVStringImmutableNoCopy const* const kQVStringCategoryImmutableNoCopy;

class TRV_EXPORT AQVString {
public:
    // What the non-const operator[] and At() give: reads as the unit at the
    // index, assigning a unit calls SetCharacter.
    class CharacterRef {
    public:
        CharacterRef(AQVString& string, unsigned long long index) noexcept : string_(string), index_(index) {}
        operator unsigned short() const { return static_cast<AQVString const&>(string_)[index_]; }
        CharacterRef& operator=(unsigned short unit)
        {
            string_.SetCharacter(index_, unit);
            return *this;
        }
        CharacterRef& operator=(CharacterRef const& other) { return *this = static_cast<unsigned short>(other); }

    private:
        AQVString& string_;
        unsigned long long index_;
    };

    // The encoding of every conversion to 8-bit text: UTF-8.
    static unsigned int GetDefaultEncoding() noexcept { return kCFStringEncodingUTF8; }

    // Construction. A null source gives the empty string; C text given as UTF-8 that is no UTF-8 reads as Latin-1,
    // C text that is no text in another encoding raises AQVBadParameterException.
    AQVString();
    AQVString(AQVString const& other) noexcept = default;
    AQVString(AQVString&& other) noexcept : AQVString() { Swap(other); }
    AQVString(CFStringRef string, __QVStringImmutable const* = kQVStringCategoryImmutable);
    AQVString(CFMutableStringRef string, __QVStringImmutable const* = kQVStringCategoryImmutable);
    AQVString(CFStringRef string, __QVStringMutable*);
    AQVString(unsigned short const* units, unsigned long long count, __QVStringImmutable const*);
    AQVString(unsigned short const* units, unsigned long long count, __QVStringImmutableNoCopy const*);
    AQVString(unsigned short const* units, unsigned long long count, __QVStringMutable*);
    explicit AQVString(unsigned short unit);
    AQVString(char const* text, unsigned int encoding = kCFStringEncodingUTF8,
              __QVStringImmutable const* = kQVStringCategoryImmutable);
    AQVString(char const* text, unsigned int encoding, __QVStringImmutableNoCopy const*);
    AQVString(char const* text, unsigned int encoding, __QVStringMutable*);
    AQVString(unsigned char const* text, unsigned int encoding, __QVStringImmutable const*);
    AQVString(unsigned char const* text, unsigned int encoding, __QVStringImmutableNoCopy const*);
    AQVString(unsigned char const* text, unsigned int encoding, __QVStringMutable*);
    // The data's bytes read as UTF-8; bytes that are not UTF-8 give the empty string.
    explicit AQVString(CFDataRef data);
    // Substring; a position beyond the length raises AQVBadParameterException.
    AQVString(AQVString const& other, unsigned long long position, unsigned long long count);

    ~AQVString() = default;

    AQVString& operator=(AQVString const& other)
    {
        AQVString copy(other);
        Swap(copy);
        return *this;
    }
    AQVString& operator=(AQVString&& other) noexcept
    {
        AQVString taken(std::move(other));
        Swap(taken);
        return *this;
    }
    AQVString& operator=(CFStringRef string)
    {
        AQVString copy(string);
        Swap(copy);
        return *this;
    }
    AQVString& operator=(char const* text)
    {
        AQVString copy(text, GetDefaultEncoding(), kQVStringCategoryImmutable);
        Swap(copy);
        return *this;
    }

    void Swap(AQVString& other) noexcept;

    // Whole-text replacement; a null source empties the string.
    AQVString& Assign(AQVString const& other);
    AQVString& Assign(CFStringRef string);
    AQVString& Assign(char const* text, unsigned int encoding);
    AQVString& Assign(unsigned char const* text, unsigned int encoding);
    AQVString& Assign(unsigned short const* units, unsigned long long count);
    AQVString& Assign(unsigned short unit);
    AQVString& Clear();

    // Changes. Position checks raise AQVBadParameterException before anything changes.
    AQVString& Append(AQVString const& other);
    AQVString& Append(CFStringRef string);
    AQVString& Append(char const* text, unsigned int encoding = kCFStringEncodingUTF8);
    AQVString& Append(unsigned char const* text, unsigned int encoding);
    AQVString& Append(unsigned short const* units, unsigned long long count);
    AQVString& Append(unsigned short unit);
    AQVString& Insert(AQVString const& text, unsigned long long position);
    AQVString& Replace(AQVString const& text, unsigned long long position, unsigned long long count);
    AQVString& Erase(unsigned long long position, unsigned long long count);
    AQVString& FindAndReplace(AQVString const& find, AQVString const& replacement, unsigned long long start,
                              bool caseSensitive, bool backwards);
    AQVString& Uppercase();
    AQVString& Lowercase();
    AQVString& TrimWhitespace();
    AQVString& SetCharacter(unsigned long long index, unsigned short unit);
    // Replaces every character of the listed texts by its percent escape
    // ("%" first, so no escape is escaped twice).
    AQVString& EscapeCharacters(std::vector<AQVString> const& characters);

    // Reads.
    unsigned long long GetLength() const { return static_cast<unsigned long long>(CFStringGetLength(string_.get())); }
    bool IsEmpty() const { return GetLength() == 0; }

    CFComparisonResult Compare(AQVString const& other, CFStringCompareFlags flags = 0) const;
    CFComparisonResult Compare(char const* text, CFStringCompareFlags flags = 0) const;
    CFComparisonResult Compare(unsigned char const* text, CFStringCompareFlags flags = 0) const;

    // Index of the first (or, backwards, the last) match, -1 when there is none.
    long long Find(AQVString const& text, CFRange range, bool caseSensitive, bool backwards) const;
    long long Find(AQVString const& text, unsigned long long start, bool caseSensitive, bool backwards) const;
    long long Find(CFStringRef text, unsigned long long start, bool caseSensitive, bool backwards) const;
    long long Find(char const* text, unsigned long long start, bool caseSensitive, bool backwards,
                   unsigned int encoding = kCFStringEncodingUTF8) const;
    long long Find(unsigned char const* text, unsigned long long start, bool caseSensitive, bool backwards,
                   unsigned int encoding) const;
    long long Find(unsigned short unit, unsigned long long start, bool caseSensitive, bool backwards) const;

    unsigned short operator[](unsigned long long index) const
    {
        return CFStringGetCharacterAtIndex(string_.get(), static_cast<CFIndex>(index));
    }
    CharacterRef operator[](unsigned long long index) noexcept { return CharacterRef(*this, index); }
    unsigned short At(unsigned long long index) const;
    CharacterRef At(unsigned long long index);
    unsigned short GetCharacter(unsigned long long index) const;

    AQVString GetSubString(unsigned long long position, unsigned long long count) const;

    // Lent pointers, valid until the string changes, the same cache is
    // rebuilt for another encoding, or the string is destroyed. An encoding
    // of 0xFFFFFFFF stands for UTF-8.
    unsigned short const* GetUCString() const;
    char const* GetCString(unsigned int encoding = kCFStringEncodingUTF8) const;
    char const* GetUTF8String() const { return GetCString(kCFStringEncodingUTF8); }
    unsigned char const* GetPString(unsigned int encoding = kCFStringEncodingUTF8) const;

    unsigned long long BytesForEncoding(unsigned int encoding) const;
    // A new data object the caller owns; null when a character cannot be
    // encoded and lossByte is 0.
    CFDataRef CreateExternalRepresentation(unsigned int encoding, unsigned char lossByte) const;

    void ParseDelimitedString(CFStringRef delimiter, std::vector<AQVString>& pieces) const;
    void ParseDelimitedString(unsigned short delimiter, std::vector<AQVString>& pieces) const;
    std::vector<AQVString> SplitByBufferSize(unsigned long long maxBytes, unsigned int encoding) const;

    // The string used as a Core Foundation format with the arguments that
    // follow the unused first parameter (pass null).
    AQVString FormatWithArguments(void* unused, ...) const;

    // The translation of this text, used as key, from the bundle's default
    // strings table (the main bundle's when the bundle holds none); the text
    // itself when there is no translation.
    AQVString Localize(ABundle const& bundle) const;

    CFStringRef GetCFString() const noexcept { return string_.get(); }
    // The string made private and mutable, for callers that change it directly.
    CFMutableStringRef GetCFMutableString() { return CopyOnWrite(); }

    AQVString& operator+=(char const* text) { return Append(text, GetDefaultEncoding()); }

private:
    CFMutableStringRef CopyOnWrite();
    void DropCaches() noexcept;
    void MakeEmpty() noexcept;
    void Adopt(CFStringRef created, bool isMutable);

    TRVCFOwner<CFStringRef> string_;  // never null
    bool mutable_ = false;
    mutable ASharedArray<unsigned short> unicodeCache_;
    mutable unsigned long long unicodeCount_ = 0;
    mutable ASharedArray<char> cStringCache_;
    mutable unsigned long long cStringSize_ = 0;
    mutable unsigned int cStringEncoding_ = kCFStringEncodingUTF8;
    mutable ASharedArray<unsigned char> pStringCache_;
    mutable unsigned long long pStringSize_ = 0;
    mutable unsigned int pStringEncoding_ = kCFStringEncodingUTF8;
};

inline bool operator<(AQVString const& a, AQVString const& b)
{
    return CFStringCompare(a.GetCFString(), b.GetCFString(), 0) == kCFCompareLessThan;
}

// Equality of the literal text (the comparison sorted containers use).
inline bool operator==(AQVString const& a, AQVString const& b)
{
    return CFStringCompare(a.GetCFString(), b.GetCFString(), 0) == kCFCompareEqualTo;
}

inline bool operator!=(AQVString const& a, AQVString const& b)
{
    return !(a == b);
}

inline AQVString operator+(AQVString const& a, AQVString const& b)
{
    AQVString result(a);
    result.Append(b);
    return result;
}

inline AQVString operator+(AQVString const& a, char const* b)
{
    AQVString result(a);
    result.Append(b, AQVString::GetDefaultEncoding());
    return result;
}

}  // namespace com_trv_cups_disc_printer_util_1_0_0

#endif
