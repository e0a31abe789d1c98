// The leaf parsers of the device-state framework: each reads one field of the
// string and stores one typed value under its key, or only moves the cursor.
// Character fields are read and erased at the front of the string; bit
// fields are peeked at inside the hexadecimal digits at its front.
#ifndef DEVICESTATE_DEVICESTATESUBPARSERS_H
#define DEVICESTATE_DEVICESTATESUBPARSERS_H

#include <devicestate/ADeviceStateParser.h>

#include <trvutils/AQVException.h>

#include <algorithm>
#include <cstdint>
#include <type_traits>

namespace devicestate {

// The number the characters [position, position + count) spell in `base`,
// read like strtoul (leading blanks, a sign and "0x" accepted; conversion
// stops at the first character that is not a digit).
unsigned long long ConvertToNumber(trvutils::AQVString const& text, unsigned long long position,
                                   unsigned long long count, int base);

// Index of the first occurrence of the unit or text, ignoring case; -1 if none.
long long FindIgnoringCase(trvutils::AQVString const& text, unsigned short unit);
long long FindIgnoringCase(trvutils::AQVString const& text, trvutils::AQVString const& find);

// Stores a value of the parsers' value kinds: bool, signed or unsigned 32 bits.
template <class T>
void StoreValue(trvutils::ADictionary& result, trvutils::AQVString const& key, T value)
{
    if constexpr (std::is_same_v<T, bool>)
        result.SetData(key, value);
    else if constexpr (std::is_signed_v<T>)
        result.SetData(key, static_cast<std::int32_t>(value));
    else
        result.SetData(key, static_cast<std::uint32_t>(value));
}

// A number of the field truncated to the stored width, or "not 0" for bool.
template <class T>
T NumberAs(unsigned long long number)
{
    if constexpr (std::is_same_v<T, bool>)
        return number != 0;
    else
        return static_cast<T>(static_cast<std::uint32_t>(number));
}

}  // namespace devicestate

template <class Pair>
auto const& LookupInTable(unsigned long long code, Pair const* table, unsigned long long tableSize);

namespace devicestate {

// The table's value for a field's code; a code without one is the map
// parsers' failure.
template <class Pair>
auto const& MapCode(unsigned long long code, Pair const* table, unsigned long long tableSize)
{
    try {
        return LookupInTable(code, table, tableSize);
    } catch (trvutils::AQVNotFoundException const&) {
        throw trvutils::AQVBadParameterException("AReadToCharAndMapForPairParser::Parse(), item is not found in table");
    }
}

}  // namespace devicestate

// The value paired with `code` in a table sorted by code; a code that is not
// in the table raises AQVNotFoundException.
template <class Pair>
auto const& LookupInTable(unsigned long long code, Pair const* table, unsigned long long tableSize)
{
    Pair const* end = table + tableSize;
    Pair const* found =
        std::lower_bound(table, end, code, [](Pair const& pair, unsigned long long c) { return pair.first < c; });
    if (found == end || found->first != code)
        throw trvutils::AQVNotFoundException("LookupInTable(), code is not in the table");
    return found->second;
}

class AStripThruCharParser : public ADeviceStateSubParser {
public:
    AStripThruCharParser(trvutils::AQVString key, unsigned short character)
        : ADeviceStateSubParser(std::move(key)), character_(character)
    {
    }
    void Parse(trvutils::AQVString& status, trvutils::ADictionary& result) override;

private:
    unsigned short character_;
};

class AStripThruStringParser : public ADeviceStateSubParser {
public:
    AStripThruStringParser(trvutils::AQVString key, trvutils::AQVString text)
        : ADeviceStateSubParser(std::move(key)), text_(std::move(text))
    {
    }
    void Parse(trvutils::AQVString& status, trvutils::ADictionary& result) override;

private:
    trvutils::AQVString text_;
};

// Too few characters: nothing when tolerant, else an error.
class AStripNumCharsParser : public ADeviceStateSubParser {
public:
    AStripNumCharsParser(trvutils::AQVString key, unsigned long long count, bool tolerant)
        : ADeviceStateSubParser(std::move(key)), count_(count), tolerant_(tolerant)
    {
    }
    void Parse(trvutils::AQVString& status, trvutils::ADictionary& result) override;

private:
    unsigned long long count_;
    bool tolerant_;
};

class AReadToCharAndConvertToNumParser : public ADeviceStateSubParser {
public:
    AReadToCharAndConvertToNumParser(trvutils::AQVString key, unsigned short character, int base)
        : ADeviceStateSubParser(std::move(key)), character_(character), base_(base)
    {
    }
    void Parse(trvutils::AQVString& status, trvutils::ADictionary& result) override;

private:
    unsigned short character_;
    int base_;
};

template <class T>
class AReadNumCharsAndConvertToNumParser : public ADeviceStateSubParser {
public:
    AReadNumCharsAndConvertToNumParser(trvutils::AQVString key, unsigned long long count, unsigned long long base)
        : ADeviceStateSubParser(std::move(key)), count_(count), base_(base)
    {
    }
    void Parse(trvutils::AQVString& status, trvutils::ADictionary& result) override
    {
        if (status.GetLength() < count_)
            throw trvutils::AQVBadParameterException("AReadNumCharsAndConvertToNumParser::Parse(), not enough chars");
        unsigned long long number = devicestate::ConvertToNumber(status, 0, count_, static_cast<int>(base_));
        devicestate::StoreValue(result, key_, devicestate::NumberAs<T>(number));
        status.Erase(0, count_);
    }

private:
    unsigned long long count_;
    unsigned long long base_;
};

template <class Pair, class T>
class AConvertNumCharsToNumAndMapParser : public ADeviceStateSubParser {
public:
    AConvertNumCharsToNumAndMapParser(trvutils::AQVString key, unsigned long long count, unsigned long long base,
                                      Pair const* table, unsigned long long tableSize)
        : ADeviceStateSubParser(std::move(key)), count_(count), base_(base), table_(table), tableSize_(tableSize)
    {
    }
    void Parse(trvutils::AQVString& status, trvutils::ADictionary& result) override
    {
        if (status.GetLength() < count_)
            throw trvutils::AQVBadParameterException("AConvertNumCharsToNumAndMapParser::Parse(), not enough chars");
        unsigned long long code = devicestate::ConvertToNumber(status, 0, count_, static_cast<int>(base_));
        devicestate::StoreValue(result, key_, static_cast<T>(devicestate::MapCode(code, table_, tableSize_)));
        status.Erase(0, count_);
    }

private:
    unsigned long long count_;
    unsigned long long base_;
    Pair const* table_;
    unsigned long long tableSize_;
};

template <class T>
class AReadNumBitsAndConvertToNumParser : public ADeviceStateSubParser {
public:
    AReadNumBitsAndConvertToNumParser(trvutils::AQVString key, unsigned long long bitOffset,
                                      unsigned long long bitCount, unsigned long long base)
        : ADeviceStateSubParser(std::move(key)), bitOffset_(bitOffset), bitCount_(bitCount), base_(base)
    {
    }
    void Parse(trvutils::AQVString& status, trvutils::ADictionary& result) override
    {
        unsigned long long number = GetNumFromString(status, bitOffset_, bitCount_, static_cast<int>(base_));
        devicestate::StoreValue(result, key_, devicestate::NumberAs<T>(number));
    }

private:
    unsigned long long bitOffset_;
    unsigned long long bitCount_;
    unsigned long long base_;
};

template <class Pair, class T, class Code>
class AConvertNumBitsToNumAndMapParser : public ADeviceStateSubParser {
public:
    AConvertNumBitsToNumAndMapParser(trvutils::AQVString key, unsigned long long bitOffset, unsigned long long bitCount,
                                     unsigned long long base, Pair const* table, unsigned long long tableSize)
        : ADeviceStateSubParser(std::move(key)),
          bitOffset_(bitOffset),
          bitCount_(bitCount),
          base_(base),
          table_(table),
          tableSize_(tableSize)
    {
    }
    void Parse(trvutils::AQVString& status, trvutils::ADictionary& result) override
    {
        Code code = static_cast<Code>(GetNumFromString(status, bitOffset_, bitCount_, static_cast<int>(base_)));
        devicestate::StoreValue(result, key_, static_cast<T>(devicestate::MapCode(code, table_, tableSize_)));
    }

private:
    unsigned long long bitOffset_;
    unsigned long long bitCount_;
    unsigned long long base_;
    Pair const* table_;
    unsigned long long tableSize_;
};

template <class T>
class AAddValueParser : public ADeviceStateSubParser {
public:
    AAddValueParser(trvutils::AQVString key, T value) : ADeviceStateSubParser(std::move(key)), value_(value) {}
    void Parse(trvutils::AQVString&, trvutils::ADictionary& result) override
    {
        devicestate::StoreValue(result, key_, value_);
    }

private:
    T value_;
};

// One counter record: identifier, first separator, value, second separator.
// The identifier is stored under the key, the value under the name the table
// gives the identifier (nothing when the table has no such identifier).
template <class Pair, class Id, class Value>
class ADynamicCounterInfoParser : public ADeviceStateSubParser {
public:
    ADynamicCounterInfoParser(trvutils::AQVString key, unsigned short firstSeparator, unsigned short secondSeparator,
                              int idBase, int valueBase, Pair const* table, unsigned long long tableSize)
        : ADeviceStateSubParser(std::move(key)),
          firstSeparator_(firstSeparator),
          secondSeparator_(secondSeparator),
          idBase_(idBase),
          valueBase_(valueBase),
          table_(table),
          tableSize_(tableSize)
    {
    }
    void Parse(trvutils::AQVString& status, trvutils::ADictionary& result) override
    {
        long long first = devicestate::FindIgnoringCase(status, firstSeparator_);
        if (first < 0)
            throw trvutils::AQVBadParameterException("ADynamicCounterInfoParser::Parse(), seperator char 2 not found");
        auto id = static_cast<Id>(static_cast<std::uint32_t>(
            devicestate::ConvertToNumber(status, 0, static_cast<unsigned long long>(first), idBase_)));
        devicestate::StoreValue(result, key_, id);
        status.Erase(0, static_cast<unsigned long long>(first) + 1);

        long long second = devicestate::FindIgnoringCase(status, secondSeparator_);
        if (second < 0)
            throw trvutils::AQVBadParameterException("ADynamicCounterInfoParser::Parse(), seperator char 1 not found");
        auto value = static_cast<Value>(static_cast<std::uint32_t>(
            devicestate::ConvertToNumber(status, 0, static_cast<unsigned long long>(second), valueBase_)));
        try {
            auto const& name =
                LookupInTable(static_cast<unsigned long long>(static_cast<long long>(id)), table_, tableSize_);
            devicestate::StoreValue(result, name, value);
        } catch (trvutils::AQVException const&) {
            // A counter the table does not name is skipped.
        }
        status.Erase(0, static_cast<unsigned long long>(second) + 1);
    }

private:
    unsigned short firstSeparator_;
    unsigned short secondSeparator_;
    int idBase_;
    int valueBase_;
    Pair const* table_;
    unsigned long long tableSize_;
};

#endif
