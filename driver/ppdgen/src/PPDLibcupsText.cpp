#include "PPDLibcupsText.h"

#include "PPDReport.h"

#include <cstring>
#include <string>

namespace PPDGeneration {

namespace {

bool IsUtf8(unsigned char const* s, std::size_t n)
{
    for (std::size_t k = 0; k < n;) {
        unsigned char c = s[k];
        int extra = c < 0x80 ? 0 : (c & 0xE0) == 0xC0 ? 1 : (c & 0xF0) == 0xE0 ? 2 : (c & 0xF8) == 0xF0 ? 3 : -1;
        if (extra < 0 || k + extra >= n + (extra == 0 ? 1 : 0))
            return false;
        unsigned long code = extra == 0 ? c : c & (0x3F >> extra);
        for (int e = 1; e <= extra; ++e) {
            if (k + e >= n || (s[k + e] & 0xC0) != 0x80)
                return false;
            code = code << 6 | (s[k + e] & 0x3F);
        }
        static unsigned long const minimum[] = {0, 0x80, 0x800, 0x10000};
        if (code < minimum[extra] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
            return false;
        k += 1 + extra;
    }
    return true;
}

// libcups keeps at most 80 bytes of a text (its texts are 81-byte buffers).
constexpr std::size_t kLibcupsTextLength = 80;

// The length of the UTF-8 text the bytes hold when libcups cut them in the
// middle of the last character (the bytes without that character), or 0.
std::size_t LengthBeforeCutCharacter(unsigned char const* s, std::size_t n)
{
    std::size_t lead = n;
    while (lead > 0 && n - lead < 3 && (s[lead - 1] & 0xC0) == 0x80)
        --lead;
    if (lead == 0 || s[lead - 1] < 0xC2 || s[lead - 1] > 0xF4)
        return 0;
    unsigned char const c = s[lead - 1];
    std::size_t const length = c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
    if (n - (lead - 1) >= length || !IsUtf8(s, lead - 1))
        return 0;
    return lead - 1;
}

}  // namespace

trvutils::AQVString TextFromLibcups(char const* bytes, char const* keyword)
{
    if (bytes == nullptr || *bytes == 0)
        return trvutils::AQVString();
    auto const* s = reinterpret_cast<unsigned char const*>(bytes);
    std::size_t n = std::strlen(bytes);
    if (IsUtf8(s, n))
        return trvutils::AQVString(bytes, kCFStringEncodingUTF8);
    // A UTF-8 translation string longer than libcups keeps may end in a cut
    // character: the text is UTF-8 without it. Shorter texts are not cut, so
    // their last byte is a whole Latin-1 character.
    if (n == kLibcupsTextLength) {
        if (std::size_t const kept = LengthBeforeCutCharacter(s, n)) {
            std::string const text(bytes, kept);
            return trvutils::AQVString(text.c_str(), kCFStringEncodingUTF8);
        }
    }
    trvutils::AQVString text(bytes, kCFStringEncodingISOLatin1);
    ReportPPDProblem(std::string("Text of \"") + (keyword ? keyword : "") + "\" is not UTF-8, read as ISO Latin-1: \"" +
                     text.GetUTF8String() + "\"\n");
    return text;
}

trvutils::AQVString TitleFromLibcups(char const* bytes, char const* keyword)
{
    trvutils::AQVString text = TextFromLibcups(bytes, keyword);
    std::string latin1;
    bool wide = false;
    for (unsigned long long k = 0; k < text.GetLength(); ++k) {
        unsigned short unit = text[k];
        if (unit > 0xFF)
            return text;
        wide = wide || unit >= 0x80;
        latin1 += static_cast<char>(unit);
    }
    if (!wide)
        return text;
    auto const* s = reinterpret_cast<unsigned char const*>(latin1.data());
    if (IsUtf8(s, latin1.size()))
        return trvutils::AQVString(latin1.c_str(), kCFStringEncodingUTF8);
    // libcups converts a title from Latin-1 into 80 bytes and stops before a
    // character that does not fit (a byte of 0x80 or more takes two): a
    // UTF-8 title that long ends in a cut character, which is left out.
    if (std::strlen(bytes) + 1 >= kLibcupsTextLength) {
        if (std::size_t const kept = LengthBeforeCutCharacter(s, latin1.size()))
            return trvutils::AQVString(latin1.substr(0, kept).c_str(), kCFStringEncodingUTF8);
    }
    return text;
}

}  // namespace PPDGeneration
