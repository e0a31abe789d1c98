// Short builders for the older families' parser chains: every step is a new
// sub-parser that the list it joins owns.
#ifndef LEGACYSTATUS_PARSERSTEPS_H
#define LEGACYSTATUS_PARSERSTEPS_H

#include <legacystatus/ClassicFieldParsers.h>

#include <devicestate/DeviceStateParsers.h>
#include <devicestate/IDeviceStateParserFactory.h>

#include <utility>

namespace classic::steps {

using Step = ADeviceStateParser*;
using Record = std::shared_ptr<ADeviceStateParser>;

template <class... Steps>
Record RecordOf(Steps... steps)
{
    return std::make_shared<AOrderedDeviceStateParser>(ParserList{Record(steps)...}, true, false);
}

inline Step Skip(unsigned long long count)
{
    return new AStripNumCharsParser(trvutils::AQVString(), count, false);
}
inline Step Through(char const* text)
{
    return new AStripThruStringParser(trvutils::AQVString(), trvutils::AQVString(text));
}
inline Step ThroughChar(char c)
{
    return new AStripThruCharParser(trvutils::AQVString(), static_cast<unsigned short>(c));
}
template <class T>
Step Value(char const* key, T value)
{
    return new AAddValueParser<T>(trvutils::AQVString(key), value);
}
// Letter codes: up to a delimiter, or by width.
template <class V, class X>
Step ToChar(char const* key, char delimiter, LetterPair<X> const* table, unsigned long long count)
{
    return new AReadToCharAndMapParser<X, V>(trvutils::AQVString(key), static_cast<unsigned short>(delimiter), table,
                                             count);
}
template <class V, class X>
Step Chars(char const* key, unsigned long long width, LetterPair<X> const* table, unsigned long long count)
{
    return new AReadNumCharsParser<X, V>(trvutils::AQVString(key), width, table, count);
}
// Hexadecimal digits: consumed and mapped, or bits first..last peeked at.
template <class V, class X>
Step HexMapped(char const* key, unsigned long long count, CodePair<X> const* table, unsigned long long size)
{
    return new AConvertNumCharsToNumAndMapParser<CodePair<X>, V>(trvutils::AQVString(key), count, 16, table, size);
}
template <class T>
Step Bits(char const* key, unsigned long long first, unsigned long long last)
{
    return new AReadNumBitsAndConvertToNumParser<T>(trvutils::AQVString(key), first, last - first + 1, 16);
}
template <class T, class X>
Step BitsMapped(char const* key, unsigned long long first, unsigned long long last, CodePair<X> const* table,
                unsigned long long size)
{
    return new AConvertNumBitsToNumAndMapParser<CodePair<X>, T, unsigned long long>(trvutils::AQVString(key), first,
                                                                                    last - first + 1, 16, table, size);
}

// The framework's parser chain for one factory: FillParsers appends, and
// CreateParser hands a new ordered parser over the whole list.
class AClassicParserFactory : public IDeviceStateParserFactory {
public:
    std::unique_ptr<AOrderedDeviceStateParser> CreateParser() override
    {
        struct ClearPending {
            ParserList& list;
            ~ClearPending() { list.clear(); }
        } clear{pending_};
        FillParsers();
        return std::make_unique<AOrderedDeviceStateParser>(pending_, true, false);
    }

protected:
    virtual void FillParsers() = 0;
    void AddParser(Step step) { pending_.emplace_back(step); }
    // fromCopy: the array reads a copy and leaves the text; eachFromCopy:
    // every record starts at the same place.
    void AddArray(char const* key, ParserList records, bool fromCopy, bool eachFromCopy)
    {
        AddParser(
            new ADeviceStateArrayMetaSubParser(trvutils::AQVString(key), std::move(records), !fromCopy, eachFromCopy));
    }

    ParserList pending_;
};

}  // namespace classic::steps

#endif
