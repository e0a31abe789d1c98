/*
 * Tests a symbol's characters and length; the result is returned either way, and a message is
 * added when a reporter is given.
 */
#include <ppdmodel/PPDChecks.h>

#include <string>

namespace PPD {

namespace {

bool IsAllowed(unsigned short unit)
{
    // Printable ASCII without the space. The colon and slash are left out because they introduce
    // the value and the translation in written statements.
    return unit >= '!' && unit <= '~' && unit != ':' && unit != '/';
}

bool IsHighSurrogate(unsigned short unit)
{
    return unit >= 0xD800 && unit <= 0xDBFF;
}

bool IsLowSurrogate(unsigned short unit)
{
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

}  // namespace

bool CheckSymbol(AQVString const& symbol, IStatusReporter* reporter)
{
    unsigned long long const length = symbol.GetLength();
    // Stops at the first character that is not allowed, so one symbol adds at most one message. An
    // empty symbol passes.
    for (unsigned long long i = 0; i < length; ++i) {
        unsigned short const unit = symbol[i];
        if (IsAllowed(unit))
            continue;
        if (reporter != nullptr) {
            // The whole character, both halves of a surrogate pair included.
            unsigned long long count = 1;
            if (IsHighSurrogate(unit) && i + 1 < length && IsLowSurrogate(symbol[i + 1]))
                count = 2;
            reporter->AddMessage(AQVString("Symbol: ") + symbol.GetSubString(i, count) + " is not allowable.");
        }
        return false;
    }
    return true;
}

bool CheckLength(unsigned long length, IStatusReporter* reporter)
{
    // The limit itself is still accepted.
    if (length <= kMaxSymbolLength)
        return true;
    if (reporter != nullptr) {
        std::string const message = "to mauch symbols: " + std::to_string(length) + ". Only " +
            std::to_string(kMaxSymbolLength) + " available.";
        reporter->AddMessage(AQVString(message.c_str()));
    }
    return false;
}

}  // namespace PPD
