#include "PPDLibcupsText.h"

#include "PPDReport.h"

#include <cstring>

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
    if (IsUtf8(s, std::strlen(bytes)))
        return trvutils::AQVString(bytes, kCFStringEncodingUTF8);
    trvutils::AQVString text(bytes, kCFStringEncodingISOLatin1);
    ReportPPDProblem(std::string("Text of \"") + (keyword ? keyword : "") +
                     "\" is not UTF-8, read as ISO Latin-1: \"" + text.GetUTF8String() + "\"\n");
    return text;
}

}  // namespace PPDGeneration
