/*
 * Implements the parsers that are made of other parsers: ordered lists, tag lookups, arrays and
 * counted loops, all writing into an ADictionary. In consuming mode the caller's status string
 * serves as the cursor, each part erasing what it has read; otherwise the work is done on a copy.
 * Counts travel through the dictionary as well: the scanning parser stores them and the loops read
 * them back, so the scan has to come first.
 */
#include <devicestate/DeviceStateParsers.h>

#include <devicestate/DeviceStateKeys.h>

#include <trvutils/AArray.h>
#include <trvutils/AQVException.h>

#include <string>

using trvutils::AArray;
using trvutils::ADictionary;
using trvutils::AQVBadParameterException;
using trvutils::AQVException;
using trvutils::AQVString;

// False means a tolerated failure, which ends the whole list and does not move on to the next
// entry. The text goes back to start, but values already written to result stay.
bool AEntryListParser::RunEntry(ADeviceStateParser& entry, AQVString& text, ADictionary& result, AQVString& status,
                                AQVString const& start) const
{
    try {
        entry.Parse(text, result);
    } catch (AQVException const&) {
        if (!toleratesErrors_)
            throw;
        if (consumesInput_)
            status = start;
        return false;
    }
    return true;
}

void AOrderedDeviceStateParser::Parse(AQVString& status, ADictionary& result)
{
    for (auto const& entry : parsers_) {
        AQVString copy;
        // Without consuming, every entry gets the full text again and the caller's string is
        // untouched.
        if (!consumesInput_)
            copy = status;
        AQVString& text = consumesInput_ ? status : copy;
        if (!entry)
            throw AQVBadParameterException("AOrderedDeviceStateParser::Parse(), Missing aParser!");
        AQVString before;
        if (consumesInput_ && toleratesErrors_)
            before = status;
        if (!RunEntry(*entry, text, result, status, before))
            return;
    }
}

void ATaggedDeviceStateParser::Parse(AQVString& status, ADictionary& result)
{
    AQVString copy = status;
    AQVString& text = consumesInput_ ? status : copy;
    // Each turn erases at least a tag's ":", so the loop ends with the text.
    for (;;) {
        long long colon = text.Find(AQVString(static_cast<unsigned short>(':')), 0ull, true, false);
        if (colon < 0)
            return;
        // The tag is all the text up to the colon, so each tag's parser must take its value
        // exactly. In "X:5Y:6" a parser for X that left the 5 would make the next tag "5Y", which
        // is not in the map.
        AQVString tag = text.GetSubString(0, static_cast<unsigned long long>(colon));
        text.Erase(0, static_cast<unsigned long long>(colon) + 1);
        auto found = tagParsers_.find(tag);
        if (found == tagParsers_.end() || !found->second)
            throw AQVBadParameterException("ATaggedDeviceStateParser::Parse(), Missing aParser!");
        // Passes the text as it was before the first tag, so a tolerated failure gives back all
        // the tags and not just the failing one.
        if (!RunEntry(*found->second, text, result, status, copy))
            return;
    }
}

void ADeviceStateArrayMetaSubParser::Parse(AQVString& status, ADictionary& result)
{
    AQVString copy;
    if (!consumesInput_)
        copy = status;
    AQVString& source = consumesInput_ ? status : copy;
    AArray records;
    for (auto const& entry : parsers_) {
        AQVString fresh;
        // Every entry reads the same characters and source does not advance; otherwise each entry
        // goes on where the last one stopped.
        if (eachFromStart_)
            fresh = source;
        AQVString& text = eachFromStart_ ? fresh : source;
        if (!entry)
            throw AQVBadParameterException("ADeviceStateArrayMetaSubParser::Parse(), Missing SubParser!");
        ADictionary record;
        entry->Parse(text, record);
        // A record that stayed empty is appended too, so a record's index is that of its parser.
        records.Append(record.Get());
    }
    result.SetData(key_, records);
}

ADeviceStateLoopParser::ADeviceStateLoopParser(std::shared_ptr<ADeviceStateParser> recordParser, AQVString key)
    : ADeviceStateSubParser(std::move(key)), recordParser_(std::move(recordParser))
{
    if (!recordParser_)
        throw AQVBadParameterException("ADeviceStateLoopParser::Parse(), Missing Actual Parser!");
}

void ADeviceStateLoopParser::ReadCount(ADictionary const& result, AQVString const& countKey)
{
    std::int32_t count = 0;
    char const* key = countKey.GetUTF8String();
    std::string const named = std::string("ADeviceStateLoopParser::ReadCount(), the count \"") + (key ? key : "");
    try {
        result.GetData(countKey, &count);
    } catch (trvutils::AQVNotFoundException const&) {
        throw trvutils::AQVNotFoundException((named + "\" was not read before its records").c_str());
    } catch (AQVBadParameterException const&) {
        throw AQVBadParameterException((named + "\" is not a number").c_str());
    }
    count_ = count;
}

void ALoopPenInkSubParser::Parse(AQVString& status, ADictionary& result)
{
    ReadCount(result, countKey_);
    bool separated = true;
    if (usesSeparatedFlag_)
        separated = result.GetData(separatedKey_, &separated);
    // No records means no key in the result, not an empty array.
    if (GetCount() <= 0)
        return;
    AQVString copy = status;
    AArray records;
    // Every record parser consumes its record, so a count larger than the
    // records present ends with the record parser's failure.
    for (std::int64_t i = 0; i < GetCount(); ++i) {
        ADictionary record;
        // Separate pen records are consumed, which leaves the cursor at the ink records. Shared
        // ones are read from the copy, so the ink loop finds the same characters again.
        recordParser_->Parse(separated ? status : copy, record);
        records.Append(record.Get());
    }
    result.SetData(key_, records);
}

void APenInkInfoScanningSubParser::Parse(AQVString& status, ADictionary& result)
{
    ReadCount(result, AQVString(kPenSupplyCountAttr));
    if (GetCount() <= 0)
        return;
    // The scan only counts; the records must still be in status for the loops.
    AQVString copy = status;
    ADictionary scratch;
    std::int32_t pens = 0;
    std::int32_t inks = 0;
    bool lastHasBoth = false;
    AQVString const flagsKey(kPenSupplyValueAttr);
    for (std::int64_t i = 0; i < GetCount(); ++i) {
        recordParser_->Parse(copy, scratch);
        // Read as 64 bits because a value such as 0xC4830A64 does not fit a signed 32-bit integer.
        long long stored = 0;
        scratch.GetData(flagsKey, &stored);
        auto flags = static_cast<std::uint32_t>(stored);
        bool pen = (flags & 0x80000000u) != 0;
        bool ink = (flags & 0x40000000u) != 0;
        pens += pen ? 1 : 0;
        inks += ink ? 1 : 0;
        // The last record alone decides. C4830A64 has both bits and 85C12D32 only the pen bit, so
        // that pair gives 2 pens, 1 ink and separate records.
        lastHasBoth = pen && ink;
        // The dictionary is reused, so no record may be judged by the flags of the one before.
        scratch.RemoveItem(flagsKey);
    }
    result.SetData(AQVString(kPenCountAttr), pens);
    result.SetData(AQVString(kInkCountAttr), inks);
    result.SetData(AQVString(kPenSupplySeparatedAttr), !lastHasBoth);
}
