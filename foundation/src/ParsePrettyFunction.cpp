/*
 * Cuts the text of a pretty function name down in place to the qualified name, dropping return
 * type, parameters and trailing qualifiers. It works from the right: the last parameter list ends
 * the name, template arguments are jumped over, and the nearest blank before that point starts it.
 * Text without a matching bracket pair is left as it was. So "int ns::Box<a b>::get(int) const"
 * becomes "ns::Box<a b>::get".
 */
#include <trvutils/ParsePrettyFunction.h>

#include <trvutils/AQVException.h>

#include <cstring>

namespace com_trv_cups_disc_printer_util_1_0_0 {

namespace {

constexpr long kNone = -1;

// From the closing bracket at `close`, scans backwards for its opening partner,
// counting nested pairs; answers its position or kNone.
long MatchBackwards(char const* text, long close, char open, char shut)
{
    int depth = 1;
    for (long i = close - 1; i >= 0; --i) {
        if (text[i] == shut) {
            ++depth;
        } else if (text[i] == open && --depth == 0) {
            return i;
        }
    }
    return kNone;
}

long LastOf(char const* text, long from, char c)
{
    for (long i = from; i >= 0; --i) {
        if (text[i] == c)
            return i;
    }
    return kNone;
}

}  // namespace

void parse_pretty_function(char* text)
{
    if (text == nullptr)
        throw AQVBadParameterException();

    char const* lastClose = std::strrchr(text, ')');
    if (lastClose == nullptr)
        return;
    long const nameEnd = MatchBackwards(text, lastClose - text, '(', ')');
    if (nameEnd == kNone)
        return;

    long search = nameEnd;
    // Template arguments may hold blanks and colons of their own, so the search goes on from their
    // opening bracket.
    if (nameEnd > 0 && text[nameEnd - 1] == '>') {
        search = MatchBackwards(text, nameEnd - 1, '<', '>');
        if (search == kNone)
            return;
    }

    long const colon = LastOf(text, search, ':');
    // The colon found is the second of "::", so the class name ends at colon - 2; arguments there
    // are jumped over too.
    if (colon >= 2 && text[colon - 2] == '>') {
        search = MatchBackwards(text, colon - 2, '<', '>');
        if (search == kNone)
            return;
    }

    long blank = LastOf(text, search, ' ');
    static constexpr char kOperator[] = "operator";
    constexpr long kOperatorLength = sizeof(kOperator) - 1;
    // In "operator bool" the blank belongs to the name, so the one before it counts.
    if (blank >= kOperatorLength && std::memcmp(text + blank - kOperatorLength, kOperator, kOperatorLength) == 0) {
        blank = LastOf(text, blank - 1, ' ');
    }

    long const start = blank + 1;  // 0 when there is no blank
    // Source and target overlap, which memmove allows and memcpy does not.
    std::memmove(text, text + start, static_cast<size_t>(nameEnd - start));
    text[nameEnd - start] = '\0';
}

}  // namespace com_trv_cups_disc_printer_util_1_0_0
