/*
 * Implements a string class over a Core Foundation string that is copied only when it has to be
 * changed. The constructors take CF strings, UTF-16 units, C strings, Pascal strings or data, and
 * start from the empty string, so null input leaves a valid object. Changes go through a
 * copy-on-write step that also drops the cached conversions. The getters for C, Pascal and UTF-16
 * text return CF's own buffer if there is one and otherwise fill a cache in the object, so their
 * pointers hold only until the string changes or goes away.
 */
#include <trvutils/AQVString.h>

#include "AQVStringPrivate.h"

#include <trvutils/AQVException.h>

#include <CoreFoundation/CFData.h>

#include <algorithm>
#include <utility>

namespace com_trv_cups_disc_printer_util_1_0_0 {

// These constants serve only to select a constructor by their type: the constructors leave the
// parameter unnamed and never look at it, so null will do.
__QVStringImmutable const* const kQVStringCategoryImmutable = nullptr;
__QVStringMutable* const kQVStringCategoryMutable = nullptr;
__QVStringImmutableNoCopy const* const kQVStringCategoryImmutableNoCopy = nullptr;

CFStringRef EmptyCFString() noexcept
{
    static CFStringRef const empty = CFSTR("");
    return empty;
}

namespace {

CFMutableStringRef CreateEmptyMutable()
{
    return CheckCreated(CFStringCreateMutable(nullptr, 0));
}

// Text handed in as UTF-8 comes from outside (job options, PPD values, file
// names) and may be in Latin-1 instead, as CUPS passes it on: bytes that are
// no UTF-8 read as Latin-1, where every byte is a character. Bytes that are
// no text in any other encoding are refused.
CFStringRef CreateFromCString(char const* text, unsigned int encoding, bool noCopy)
{
    CFStringEncoding const given = MapDefaultEncoding(encoding);
    // kCFAllocatorNull tells CF not to free the bytes. With noCopy the caller must keep them alive
    // and unchanged for as long as the string exists.
    CFStringRef created = noCopy ? CFStringCreateWithCStringNoCopy(nullptr, text, given, kCFAllocatorNull)
                                 : CFStringCreateWithCString(nullptr, text, given);
    // The single byte 0xE9 is no valid UTF-8 and is read here as é. This second attempt copies the
    // bytes even if noCopy was asked for.
    if (created == nullptr && given == kCFStringEncodingUTF8)
        created = CFStringCreateWithCString(nullptr, text, kCFStringEncodingISOLatin1);
    if (created == nullptr)
        throw AQVBadParameterException("The bytes are no text in the given encoding");
    return created;
}

}  // namespace

// --- construction ---------------------------------------------------------

AQVString::AQVString()
{
    string_ = TRVCFOwner<CFStringRef>::Retained(EmptyCFString());
}

// Takes over the reference that a CF Create or Copy call returned, without a further retain.
// Strings lent by a caller go through Retained instead.
void AQVString::Adopt(CFStringRef created, bool isMutable)
{
    string_.reset(CheckCreated(created));
    mutable_ = isMutable;
}

// Delegating to the default constructor makes the object complete before this body runs. If a
// later step throws, the destructor still releases what is held; the other constructors rely on
// this too.
AQVString::AQVString(CFStringRef string, __QVStringImmutable const*) : AQVString()
{
    if (string != nullptr)
        string_ = TRVCFOwner<CFStringRef>::Retained(string);
}

AQVString::AQVString(CFMutableStringRef string, __QVStringImmutable const*) : AQVString()
{
    if (string != nullptr) {
        string_ = TRVCFOwner<CFStringRef>::Retained(string);
        // The string is still the caller's object. While the caller holds a reference as well, the
        // retain count is above 1 and CopyOnWrite makes a copy before any change.
        mutable_ = true;
    }
}

AQVString::AQVString(CFStringRef string, __QVStringMutable*) : AQVString()
{
    if (string != nullptr)
        Adopt(CFStringCreateMutableCopy(nullptr, 0, string), true);
}

AQVString::AQVString(unsigned short const* units, unsigned long long count, __QVStringImmutable const*) : AQVString()
{
    if (units != nullptr)
        Adopt(CFStringCreateWithCharacters(nullptr, units, static_cast<CFIndex>(count)), false);
}

AQVString::AQVString(unsigned short const* units, unsigned long long count, __QVStringImmutableNoCopy const*)
    : AQVString()
{
    if (units != nullptr) {
        // The units are neither copied nor freed, so the caller's buffer must outlive the string.
        Adopt(CFStringCreateWithCharactersNoCopy(nullptr, units, static_cast<CFIndex>(count), kCFAllocatorNull), false);
    }
}

AQVString::AQVString(unsigned short const* units, unsigned long long count, __QVStringMutable*) : AQVString()
{
    if (units != nullptr) {
        CFMutableStringRef created = CreateEmptyMutable();
        // Adopted before the units are appended, so that the object already owns the string.
        Adopt(created, true);
        CFStringAppendCharacters(created, units, static_cast<CFIndex>(count));
    }
}

AQVString::AQVString(unsigned short unit) : AQVString()
{
    CFMutableStringRef created = CreateEmptyMutable();
    Adopt(created, true);
    CFStringAppendCharacters(created, &unit, 1);
}

AQVString::AQVString(char const* text, unsigned int encoding, __QVStringImmutable const*) : AQVString()
{
    if (text != nullptr)
        Adopt(CreateFromCString(text, encoding, false), false);
}

AQVString::AQVString(char const* text, unsigned int encoding, __QVStringImmutableNoCopy const*) : AQVString()
{
    if (text != nullptr)
        Adopt(CreateFromCString(text, encoding, true), false);
}

AQVString::AQVString(char const* text, unsigned int encoding, __QVStringMutable*) : AQVString()
{
    if (text != nullptr) {
        // Read as an immutable string first, so the Latin-1 fallback and the refusal of unreadable
        // bytes apply to mutable strings too.
        TRVCFOwner<CFStringRef> read(CreateFromCString(text, encoding, false));
        Adopt(CFStringCreateMutableCopy(nullptr, 0, read.get()), true);
    }
}

AQVString::AQVString(unsigned char const* text, unsigned int encoding, __QVStringImmutable const*) : AQVString()
{
    // A Pascal string starts with a byte that gives its length, so no terminator is needed.
    if (text != nullptr)
        Adopt(CFStringCreateWithPascalString(nullptr, text, encoding), false);
}

AQVString::AQVString(unsigned char const* text, unsigned int encoding, __QVStringImmutableNoCopy const*) : AQVString()
{
    if (text != nullptr)
        Adopt(CFStringCreateWithPascalStringNoCopy(nullptr, text, encoding, kCFAllocatorNull), false);
}

AQVString::AQVString(unsigned char const* text, unsigned int encoding, __QVStringMutable*) : AQVString()
{
    if (text != nullptr) {
        CFMutableStringRef created = CreateEmptyMutable();
        Adopt(created, true);
        CFStringAppendPascalString(created, text, encoding);
    }
}

AQVString::AQVString(CFDataRef data) : AQVString()
{
    if (data == nullptr)
        return;
    // Data is read strictly as UTF-8, with no fallback to Latin-1 as for C strings.
    TRVCFOwner<CFStringRef> decoded(
        CFStringCreateWithBytes(nullptr, CFDataGetBytePtr(data), CFDataGetLength(data), kCFStringEncodingUTF8, false));
    if (decoded.get() == nullptr)
        return;  // not UTF-8: the empty string
    Adopt(CFStringCreateMutableCopy(nullptr, 0, decoded.get()), true);
}

AQVString::AQVString(AQVString const& other, unsigned long long position, unsigned long long count) : AQVString()
{
    unsigned long long const length = other.GetLength();
    // A position right at the end is allowed and gives an empty string; one beyond it throws. The
    // check also keeps length - position from wrapping below zero.
    if (position > length)
        throw AQVBadParameterException();
    // With length 5, position 3 and count 10 this gives min(10, 2) = 2. Comparing with the
    // remainder avoids adding position and count, which could overflow.
    count = std::min(count, length - position);
    Adopt(CFStringCreateWithSubstring(nullptr, other.string_.get(),
                                      CFRangeMake(static_cast<CFIndex>(position), static_cast<CFIndex>(count))),
          false);
}

// The caches move along with the string they were made from; leaving one behind would pair it with
// the wrong text.
void AQVString::Swap(AQVString& other) noexcept
{
    std::swap(string_, other.string_);
    std::swap(mutable_, other.mutable_);
    unicodeCache_.Swap(other.unicodeCache_);
    std::swap(unicodeCount_, other.unicodeCount_);
    cStringCache_.Swap(other.cStringCache_);
    std::swap(cStringSize_, other.cStringSize_);
    std::swap(cStringEncoding_, other.cStringEncoding_);
    pStringCache_.Swap(other.pStringCache_);
    std::swap(pStringSize_, other.pStringSize_);
    std::swap(pStringEncoding_, other.pStringEncoding_);
}

// --- copy on write and caches ---------------------------------------------

CFMutableStringRef AQVString::CopyOnWrite()
{
    // Writing in place is allowed only for a mutable string that nobody else retains. With a
    // retain count of 2 the other holder would see the change, so this object moves to its own
    // copy.
    if (!mutable_ || CFGetRetainCount(string_.get()) > 1) {
        string_.reset(CheckCreated(CFStringCreateMutableCopy(nullptr, 0, string_.get())));
        mutable_ = true;
    }
    // Dropped even when no copy was made, because the caller is about to change the text. Pointers
    // from earlier getter calls must not be used after this.
    DropCaches();
    return const_cast<CFMutableStringRef>(string_.get());
}

// A size or count of 0 marks a cache as empty, so the remembered encodings need no reset.
void AQVString::DropCaches() noexcept
{
    unicodeCache_.Reset();
    unicodeCount_ = 0;
    cStringCache_.Reset();
    cStringSize_ = 0;
    pStringCache_.Reset();
    pStringSize_ = 0;
}

void AQVString::MakeEmpty() noexcept
{
    string_ = TRVCFOwner<CFStringRef>::Retained(EmptyCFString());
    mutable_ = false;
    DropCaches();
}

// The units have no terminator, so the caller needs the length as well. An empty string can give
// null.
unsigned short const* AQVString::GetUCString() const
{
    if (unicodeCount_ != 0)
        return unicodeCache_.Get();
    if (UniChar const* direct = CFStringGetCharactersPtr(string_.get()))
        return direct;
    CFIndex const length = CFStringGetLength(string_.get());
    if (length == 0)
        return nullptr;
    ASharedArray<unsigned short> units(static_cast<std::size_t>(length));
    CFStringGetCharacters(string_.get(), CFRangeMake(0, length), units.Get());
    unicodeCache_ = std::move(units);
    unicodeCount_ = static_cast<unsigned long long>(length);
    return unicodeCache_.Get();
}

char const* AQVString::GetCString(unsigned int encoding) const
{
    // Mapped before the cache is checked, so the default and the encoding it stands for share one
    // entry.
    encoding = MapDefaultEncoding(encoding);
    if (cStringSize_ != 0 && cStringEncoding_ == encoding)
        return cStringCache_.Get();
    if (char const* direct = CFStringGetCStringPtr(string_.get(), encoding))
        return direct;

    // Every unit must convert: a text cut at the first unconvertible
    // character would be reported as the whole string.
    CFIndex const length = CFStringGetLength(string_.get());
    CFIndex bytes = 0;
    // Without a buffer this call only measures: it returns the UTF-16 units converted and sets
    // bytes to the space needed. Loss byte 0 makes it stop at the first character the encoding
    // lacks.
    CFIndex const converted =
        CFStringGetBytes(string_.get(), CFRangeMake(0, length), encoding, 0, false, nullptr, 0, &bytes);
    if (converted < length)
        throw AQVBadParameterException();

    // One more byte for the terminator: é in UTF-8 is 1 unit and 2 bytes, so the buffer has 3.
    ASharedArray<char> text(static_cast<std::size_t>(bytes) + 1);
    CFIndex written = 0;
    CFStringGetBytes(string_.get(), CFRangeMake(0, length), encoding, 0, false, reinterpret_cast<UInt8*>(text.Get()),
                     bytes, &written);
    if (written < length)
        throw AQVBadParameterException();
    text.Get()[written] = '\0';
    cStringCache_ = std::move(text);
    // Counts the terminator, so a cached empty string has size 1 and differs from an empty cache.
    cStringSize_ = static_cast<unsigned long long>(written) + 1;
    cStringEncoding_ = encoding;
    return cStringCache_.Get();
}

unsigned char const* AQVString::GetPString(unsigned int encoding) const
{
    encoding = MapDefaultEncoding(encoding);
    if (pStringSize_ != 0 && pStringEncoding_ == encoding)
        return pStringCache_.Get();
    if (ConstStringPtr direct = CFStringGetPascalStringPtr(string_.get(), encoding))
        return direct;

    // The length has to fit into the one byte in front of the text.
    constexpr CFIndex kMaxBytes = 255;
    CFIndex const length = CFStringGetLength(string_.get());
    ASharedArray<unsigned char> text(kMaxBytes + 1);
    CFIndex written = 0;
    CFIndex const converted = CFStringGetBytes(string_.get(), CFRangeMake(0, length), encoding, 0, false,
                                               text.Get() + 1, kMaxBytes, &written);
    // Text that does not fit is refused, not cut: of 300 ASCII characters only 255 convert, and
    // 255 < 300 throws.
    if (converted < length || written < length)
        throw AQVBadParameterException();
    text.Get()[0] = static_cast<unsigned char>(written);
    pStringCache_ = std::move(text);
    pStringSize_ = static_cast<unsigned long long>(written) + 1;
    pStringEncoding_ = encoding;
    return pStringCache_.Get();
}

// Measures without converting and counts no terminator. Counting stops at the first character the
// encoding cannot express.
unsigned long long AQVString::BytesForEncoding(unsigned int encoding) const
{
    CFIndex bytes = 0;
    CFStringGetBytes(string_.get(), CFRangeMake(0, CFStringGetLength(string_.get())), encoding, 0, false, nullptr, 0,
                     &bytes);
    return static_cast<unsigned long long>(bytes);
}

// The caller owns the returned data. With lossByte 0 the result is null if a character cannot be
// converted; any other value replaces such characters.
CFDataRef AQVString::CreateExternalRepresentation(unsigned int encoding, unsigned char lossByte) const
{
    return CFStringCreateExternalRepresentation(nullptr, string_.get(), encoding, lossByte);
}

}  // namespace com_trv_cups_disc_printer_util_1_0_0
