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

}  // namespace

trvutils::AQVString TextFromLibcups(char const* bytes, char const* keyword)
{
    if (bytes == nullptr || *bytes == 0)
        return trvutils::AQVString();
    auto const* s = reinterpret_cast<unsigned char const*>(bytes);
    std::size_t n = std::strlen(bytes);
    if (IsUtf8(s, n))
        return trvutils::AQVString(bytes, kCFStringEncodingUTF8);
    // libcups keeps 80 bytes of a translation string and may cut a UTF-8
    // character: the text is UTF-8 without the cut character.
    std::size_t lead = n;
    while (lead > 0 && n - lead < 4 && (s[lead - 1] & 0xC0) == 0x80)
        --lead;
    if (lead > 0 && s[lead - 1] >= 0xC0 && IsUtf8(s, lead - 1)) {
        std::string kept(bytes, lead - 1);
        return trvutils::AQVString(kept.c_str(), kCFStringEncodingUTF8);
    }
    trvutils::AQVString text(bytes, kCFStringEncodingISOLatin1);
    ReportPPDProblem(std::string("Text of \"") + (keyword ? keyword : "") +
                     "\" is not UTF-8, read as ISO Latin-1: \"" + text.GetUTF8String() + "\"\n");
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
    if (!wide || !IsUtf8(reinterpret_cast<unsigned char const*>(latin1.data()), latin1.size()))
        return text;
    return trvutils::AQVString(latin1.c_str(), kCFStringEncodingUTF8);
}

}  // namespace PPDGeneration
