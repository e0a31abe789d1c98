// The coded-field parsers of the letter status text: a field read up to a
// delimiter or by width and looked up in a table of (code text, value) pairs
// sorted by literal, case-sensitive order.
#ifndef LEGACYSTATUS_CLASSICFIELDPARSERS_H
#define LEGACYSTATUS_CLASSICFIELDPARSERS_H

#include <devicestate/DeviceStateSubParsers.h>

#include <trvutils/AQVException.h>

#include <string>

namespace classic {

// Literal comparison of a field with a table code: < 0, 0 or > 0.
int CompareCode(trvutils::AQVString const& field, char const* code);

// The value paired with `field`; AQVNotFoundException "Element not found in
// LookupInTable: " and the field when no code equals it. Bisects, so the
// table must be sorted.
template <class X>
X const& LookupInTable(trvutils::AQVString const& field, LetterPair<X> const* table, unsigned long long count)
{
    unsigned long long low = 0, high = count;
    while (low < high) {
        unsigned long long middle = low + (high - low) / 2;
        int order = CompareCode(field, table[middle].first);
        if (order < 0)
            high = middle;
        else if (order > 0)
            low = middle + 1;
        else
            return table[middle].second;
    }
    char const* text = field.GetCString(trvutils::AQVString::GetDefaultEncoding());
    std::string message = std::string("Element not found in LookupInTable: ") + (text ? text : "");
    throw trvutils::AQVNotFoundException(message.c_str());
}

// Stores the table's value for `field` as a V, or raises the parsers' one
// "item is not found in table" failure.
template <class X, class V>
void StoreMappedField(trvutils::ADictionary& result, trvutils::AQVString const& key, trvutils::AQVString const& field,
                      LetterPair<X> const* table, unsigned long long count)
{
    try {
        devicestate::StoreValue(result, key, static_cast<V>(LookupInTable(field, table, count)));
    } catch (trvutils::AQVException const&) {
        throw trvutils::AQVBadParameterException("AReadToCharAndMapForPairParser::Parse(), item is not found in table");
    }
}

// The field runs up to `delimiter` (searched with case); the field and the
// delimiter are consumed only when the value was stored.
template <class X, class V>
class AReadToCharAndMapParser : public ADeviceStateSubParser {
public:
    AReadToCharAndMapParser(trvutils::AQVString key, unsigned short delimiter, LetterPair<X> const* table,
                            unsigned long long count)
        : ADeviceStateSubParser(std::move(key)), delimiter_(delimiter), table_(table), count_(count)
    {
    }
    void Parse(trvutils::AQVString& status, trvutils::ADictionary& result) override
    {
        long long found = status.Find(delimiter_, 0ull, true, false);
        if (found < 0)
            throw trvutils::AQVBadParameterException("AReadToCharAndMapParser::Parse(),char not found");
        auto length = static_cast<unsigned long long>(found);
        StoreMappedField<X, V>(result, key_, status.GetSubString(0, length), table_, count_);
        status.Erase(0, length + 1);
    }

private:
    unsigned short delimiter_;
    LetterPair<X> const* table_;
    unsigned long long count_;
};

// The field is the next `width` characters.
template <class X, class V>
class AReadNumCharsParser : public ADeviceStateSubParser {
public:
    AReadNumCharsParser(trvutils::AQVString key, unsigned long long width, LetterPair<X> const* table,
                        unsigned long long count)
        : ADeviceStateSubParser(std::move(key)), width_(width), table_(table), count_(count)
    {
    }
    void Parse(trvutils::AQVString& status, trvutils::ADictionary& result) override
    {
        if (status.GetLength() < width_)
            throw trvutils::AQVBadParameterException("AReadNumCharsParser::Parse(),not enough chars");
        StoreMappedField<X, V>(result, key_, status.GetSubString(0, width_), table_, count_);
        status.Erase(0, width_);
    }

private:
    unsigned long long width_;
    LetterPair<X> const* table_;
    unsigned long long count_;
};

}  // namespace classic

#endif
