// The container parsers of the device-state framework: ordered lists, tagged
// blocks, arrays of records and the counted pen and ink loops.
#ifndef DEVICESTATE_DEVICESTATEPARSERS_H
#define DEVICESTATE_DEVICESTATEPARSERS_H

#include <devicestate/ADeviceStateParser.h>

#include <cstdint>
#include <map>

// What the ordered and the tagged parsers share. Consuming: their entries
// read the caller's string; otherwise a copy. Tolerant: a failing entry ends
// the parse quietly.
class AEntryListParser : public ADeviceStateParser {
protected:
    AEntryListParser(bool consumesInput, bool toleratesErrors)
        : consumesInput_(consumesInput), toleratesErrors_(toleratesErrors)
    {
    }

    // Runs one entry over `text`. A failure passes on unless tolerated; a
    // tolerated one answers false (the parse ends), a consuming parser's
    // `status` set back to `start` first.
    bool RunEntry(ADeviceStateParser& entry, trvutils::AQVString& text, trvutils::ADictionary& result,
                  trvutils::AQVString& status, trvutils::AQVString const& start) const;

    bool consumesInput_;
    bool toleratesErrors_;
};

// Runs its parsers from left to right, each copying reader on a fresh copy;
// a tolerated failure sets a consuming string back to where that entry
// started.
class AOrderedDeviceStateParser : public AEntryListParser {
public:
    AOrderedDeviceStateParser(ParserList parsers, bool consumesInput, bool toleratesErrors)
        : AEntryListParser(consumesInput, toleratesErrors), parsers_(std::move(parsers))
    {
    }
    void Parse(trvutils::AQVString& status, trvutils::ADictionary& result) override;

private:
    ParserList parsers_;
};

// Strings of the form tag ":" value tag ":" value ...; each tag's parser reads
// its value and whatever separates it from the next tag. A tolerated failure
// sets a consuming string back to where the parse started.
class ATaggedDeviceStateParser : public AEntryListParser {
public:
    using TagMap = std::map<trvutils::AQVString, std::shared_ptr<ADeviceStateParser>>;
    ATaggedDeviceStateParser(TagMap tagParsers, bool consumesInput, bool toleratesErrors)
        : AEntryListParser(consumesInput, toleratesErrors), tagParsers_(std::move(tagParsers))
    {
    }
    void Parse(trvutils::AQVString& status, trvutils::ADictionary& result) override;

private:
    TagMap tagParsers_;
};

// Runs each parser of its list into a new dictionary and stores the array of
// them under its key. `eachFromStart`: every entry reads the same text;
// otherwise each continues where the previous one stopped.
class ADeviceStateArrayMetaSubParser : public ADeviceStateSubParser {
public:
    ADeviceStateArrayMetaSubParser(trvutils::AQVString key, ParserList parsers, bool consumesInput, bool eachFromStart)
        : ADeviceStateSubParser(std::move(key)),
          parsers_(std::move(parsers)),
          consumesInput_(consumesInput),
          eachFromStart_(eachFromStart)
    {
    }
    void Parse(trvutils::AQVString& status, trvutils::ADictionary& result) override;

private:
    ParserList parsers_;
    bool consumesInput_;
    bool eachFromStart_;
};

// A record parser run a number of times that an earlier parser stored.
class ADeviceStateLoopParser : public ADeviceStateSubParser {
public:
    // A null record parser raises AQVBadParameterException.
    ADeviceStateLoopParser(std::shared_ptr<ADeviceStateParser> recordParser, trvutils::AQVString key);

    void SetCount(unsigned long long count) { count_ = static_cast<std::int64_t>(count); }
    std::int64_t GetCount() const { return count_; }
    // The 32-bit integer under `countKey`, widened with its sign; an absent
    // key raises AQVNotFoundException and leaves the count as it was.
    void ReadCount(trvutils::ADictionary const& result, trvutils::AQVString const& countKey);

protected:
    std::shared_ptr<ADeviceStateParser> recordParser_;
    std::int64_t count_ = 0;
};

// Pen or ink records: their count and (with `usesSeparatedFlag`) whether
// they are separate from the others come from earlier values. Separate
// records are consumed; otherwise they are read on a copy.
class ALoopPenInkSubParser : public ADeviceStateLoopParser {
public:
    ALoopPenInkSubParser(std::shared_ptr<ADeviceStateParser> recordParser, trvutils::AQVString key,
                         trvutils::AQVString countKey, bool usesSeparatedFlag, trvutils::AQVString separatedKey)
        : ADeviceStateLoopParser(std::move(recordParser), std::move(key)),
          countKey_(std::move(countKey)),
          separatedKey_(std::move(separatedKey)),
          usesSeparatedFlag_(usesSeparatedFlag)
    {
    }
    void Parse(trvutils::AQVString& status, trvutils::ADictionary& result) override;

private:
    trvutils::AQVString countKey_;
    trvutils::AQVString separatedKey_;
    bool usesSeparatedFlag_;
};

// A dry run over the pen and ink records that counts the pens and the inks
// by the two top bits of each record's flags, and tells whether the records
// are separate. Never consumes.
class APenInkInfoScanningSubParser : public ADeviceStateLoopParser {
public:
    explicit APenInkInfoScanningSubParser(std::shared_ptr<ADeviceStateParser> recordParser)
        : ADeviceStateLoopParser(std::move(recordParser), trvutils::AQVString())
    {
    }
    void Parse(trvutils::AQVString& status, trvutils::ADictionary& result) override;
};

#endif
