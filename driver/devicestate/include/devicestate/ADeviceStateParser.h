// The device-state parser framework: a printer reports its state as one line
// of text, and a tree of parser objects turns it into a status dictionary.
// The string a parser is given is both its input and its cursor: a parser
// that consumes erases what it read from the front.
#ifndef DEVICESTATE_ADEVICESTATEPARSER_H
#define DEVICESTATE_ADEVICESTATEPARSER_H

#include <trvutils/ADictionary.h>
#include <trvutils/AQVString.h>

#include <memory>
#include <vector>

class ADeviceStateParser {
public:
    virtual ~ADeviceStateParser() = default;
    // Adds values to `result`; failures are AQVExceptions, and what was
    // stored before a failure stays in the dictionary.
    virtual void Parse(trvutils::AQVString& status, trvutils::ADictionary& result) = 0;
};

using ParserList = std::vector<std::shared_ptr<ADeviceStateParser>>;

// A parser that stores at most one value, under its key (empty for parsers
// that only move the cursor).
class ADeviceStateSubParser : public virtual ADeviceStateParser {
public:
    explicit ADeviceStateSubParser(trvutils::AQVString key) : key_(std::move(key)) {}

    // The bit field of `bitCount` bits at `bitOffset` of a run of 4-bit digits
    // (offset 0 is the most significant bit of the first character). Never
    // changes the string; too few characters raise AQVBadParameterException.
    static unsigned long long GetNumFromString(trvutils::AQVString const& status, unsigned long long bitOffset,
                                               unsigned long long bitCount, int base);

protected:
    trvutils::AQVString key_;
};

// A list of the given parsers in order, ending at the first null one; each
// is wrapped in a new shared pointer (the list owns it).
ParserList MakeParserList(ADeviceStateParser* p1, ADeviceStateParser* p2 = nullptr, ADeviceStateParser* p3 = nullptr,
                          ADeviceStateParser* p4 = nullptr, ADeviceStateParser* p5 = nullptr,
                          ADeviceStateParser* p6 = nullptr, ADeviceStateParser* p7 = nullptr,
                          ADeviceStateParser* p8 = nullptr, ADeviceStateParser* p9 = nullptr,
                          ADeviceStateParser* p10 = nullptr, ADeviceStateParser* p11 = nullptr,
                          ADeviceStateParser* p12 = nullptr, ADeviceStateParser* p13 = nullptr,
                          ADeviceStateParser* p14 = nullptr);

#endif
