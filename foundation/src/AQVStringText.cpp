// Text operations of AQVString: splitting, escaping and formatting.
#include <trvutils/AQVString.h>

#include "AQVStringPrivate.h"

#include <trvutils/AQVException.h>

#include <CoreFoundation/CFArray.h>

#include <cstdarg>
#include <string>

namespace com_trv_cups_disc_printer_util_1_0_0 {

namespace {

// "%" and two upper-case hexadecimal digits per UTF-8 byte of `text`.
AQVString PercentEscaped(AQVString const& text)
{
    static char const kHex[] = "0123456789ABCDEF";
    std::string escaped;
    for (char const* p = text.GetUTF8String(); *p != '\0'; ++p) {
        // Plain char may be signed, and a byte such as 0xC3 would then be a negative index into
        // the table. As unsigned it splits into 12 and 3, giving "%C3".
        unsigned char const byte = static_cast<unsigned char>(*p);
        escaped += '%';
        escaped += kHex[byte >> 4];
        escaped += kHex[byte & 0x0F];
    }
    return AQVString(escaped.c_str());
}

}  // namespace

void AQVString::ParseDelimitedString(CFStringRef delimiter, std::vector<AQVString>& pieces) const
{
    // An empty string adds no piece and leaves the caller's vector as it was, whereas a null
    // delimiter clears it.
    if (IsEmpty())
        return;
    if (delimiter == nullptr) {
        pieces.clear();
        return;
    }
    // Neighbouring delimiters give empty pieces: "a,,b" split at "," yields "a", "" and "b".
    // Without a match the whole string is the single piece.
    TRVCFOwner<CFArrayRef> parts(
        CheckCreated(CFStringCreateArrayBySeparatingStrings(nullptr, string_.get(), delimiter)));
    CFIndex const count = CFArrayGetCount(parts.get());
    // Pieces are added after those already in the vector, so the reserve counts both.
    pieces.reserve(pieces.size() + static_cast<std::size_t>(count));
    for (CFIndex i = 0; i < count; ++i)
        pieces.emplace_back(static_cast<CFStringRef>(CFArrayGetValueAtIndex(parts.get(), i)));
}

void AQVString::ParseDelimitedString(unsigned short delimiter, std::vector<AQVString>& pieces) const
{
    AQVString const one(delimiter);
    ParseDelimitedString(one.GetCFString(), pieces);
}

AQVString& AQVString::EscapeCharacters(std::vector<AQVString> const& characters)
{
    // The first "%" goes first, so the escapes made later are left alone.
    std::vector<AQVString> work;
    work.reserve(characters.size());
    bool havePercent = false;
    for (AQVString const& entry : characters) {
        // Later "%" entries are dropped, since a second pass would escape the escapes: "%2F" would
        // become "%252F". With the entries "/" and "%", "a/b%" first becomes "a/b%25" and then
        // "a%2Fb%25".
        if (entry.Compare("%") != kCFCompareEqualTo) {
            work.push_back(entry);
        } else if (!havePercent) {
            work.insert(work.begin(), entry);
            havePercent = true;
        }
    }
    for (AQVString const& entry : work) {
        if (entry.IsEmpty())
            continue;
        FindAndReplace(entry, PercentEscaped(entry), 0, true, false);
    }
    return *this;
}

std::vector<AQVString> AQVString::SplitByBufferSize(unsigned long long maxBytes, unsigned int encoding) const
{
    std::vector<AQVString> pieces;
    // The extra byte leaves room for the zero that closePiece writes at fill, which can be as
    // large as maxBytes.
    std::vector<UInt8> buffer(static_cast<std::size_t>(maxBytes) + 1);
    CFIndex const capacity = static_cast<CFIndex>(maxBytes);
    CFIndex fill = 0;
    CFStringRef const string = string_.get();
    CFIndex const length = CFStringGetLength(string);

    auto closePiece = [&] {
        buffer[static_cast<std::size_t>(fill)] = 0;
        TRVCFOwner<CFStringRef> piece(
            CheckCreated(CFStringCreateWithBytes(nullptr, buffer.data(), fill, kCFStringEncodingUTF8, false)));
        pieces.emplace_back(piece.get());
        // The buffer can be reused at once, because CFStringCreateWithBytes has copied the bytes.
        fill = 0;
    };
    // Converts as much of [position, end) as fits; answers the units taken.
    auto put = [&](CFIndex position, CFIndex end) {
        CFIndex used = 0;
        // A loss byte of 0 makes the conversion stop at the first character the encoding cannot
        // express, so a short count means either that or a full buffer.
        CFIndex const taken = CFStringGetBytes(string, CFRangeMake(position, end - position), encoding, 0, false,
                                               buffer.data() + fill, capacity - fill, &used);
        fill += used;
        return taken;
    };

    CFIndex position = 0;
    while (position < length) {
        CFRange percent;
        bool const escape =
            CFStringFindWithOptions(string, CFSTR("%"), CFRangeMake(position, length - position), 0, &percent) &&
            length - percent.location >= 3;
        // A "%" among the last two units starts no escape: the rest is plain text.
        CFIndex const runEnd = escape ? percent.location : length;

        while (position < runEnd) {
            CFIndex const taken = put(position, runEnd);
            position += taken;
            if (position < runEnd) {
                // An empty buffer that takes nothing would loop forever. If the buffer already
                // held something, the piece is closed and the character tried again with the full
                // capacity.
                if (taken == 0 && fill == 0)
                    throw AQVBadParameterException();  // a character that never fits or converts
                closePiece();
            }
        }
        if (fill == capacity)
            closePiece();

        if (escape) {
            CFIndex needed = 0;
            // With a null buffer this just measures the bytes the three units need.
            CFIndex const units =
                CFStringGetBytes(string, CFRangeMake(position, 3), encoding, 0, false, nullptr, 0, &needed);
            // An escape is kept whole, so one that cannot be converted or is larger than an entire
            // piece is refused. In UTF-8 "%2F" needs a maxBytes of at least 3.
            if (units < 3 || needed > capacity)
                throw AQVBadParameterException();
            // With maxBytes 4, "ab%2F" has 2 bytes left after "ab" but needs 3, so it splits into
            // "ab" and "%2F".
            if (needed > capacity - fill)
                closePiece();
            put(position, position + 3);
            position += 3;
            if (fill == capacity)
                closePiece();
        }
    }
    if (fill != 0)
        closePiece();
    return pieces;
}

// This string is the format; the first argument just gives va_start its anchor. The arguments
// after it must match the format's specifiers in type and order.
AQVString AQVString::FormatWithArguments(void* unused, ...) const
{
    va_list arguments;
    va_start(arguments, unused);
    TRVCFOwner<CFStringRef> formatted(CFStringCreateWithFormatAndArguments(nullptr, nullptr, string_.get(), arguments));
    va_end(arguments);
    if (formatted.get() == nullptr)
        return AQVString();
    return AQVString(formatted.get());
}

}  // namespace com_trv_cups_disc_printer_util_1_0_0
