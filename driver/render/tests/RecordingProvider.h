// A command face that records whole commands as the printer would receive
// them, and a model of the printer's two seed rows that decodes the raster
// commands back into rows. The four row templates have short readable
// stand-ins: <B> plane-size begin, <E> plane-size end, <T> transfer row,
// <S> skip last.
#ifndef RENDER_TESTS_RECORDINGPROVIDER_H
#define RENDER_TESTS_RECORDINGPROVIDER_H

#include <render/IPDLCommandProvider.h>

#include <raster/RowDecoders.h>

#include <trvutils/ABuffer.h>
#include <trvutils/AQVString.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace render_test {

using Bytes = std::vector<std::uint8_t>;

// One command: its text pieces (kinds 1, 2 or 4) and the data of its end.
struct Command {
    std::string text;
    Bytes data;
};

class RecordingProvider : public IPDLCommandProvider {
public:
    std::map<std::string, std::string> templates{{"pdl-raster-plane-size-begin", "<B>"},
                                                 {"pdl-raster-plane-size-end", "<E>"},
                                                 {"pdl-raster-cmd-transfer-row", "<T>"},
                                                 {"pdl-raster-cmd-skip-last", "<S>"}};
    std::vector<Command> commands;
    std::vector<std::string> keysAsked;
    bool cancelled = false;
    // Cancels the job once this many commands were recorded (0: never).
    std::size_t cancelAfter = 0;

    trvutils::ABuffer GetCommand(trvutils::AQVString const& key) override
    {
        keysAsked.push_back(key.GetUTF8String());
        std::string const& text = templates[key.GetUTF8String()];
        return trvutils::ABuffer(text.data(), text.size());
    }
    void SendBuffer(trvutils::AQVString const& key, trvutils::ABuffer const& bytes, std::int32_t kind) override
    {
        SendBytes(key, bytes.data(), bytes.size(), kind);
    }
    void SendBytes(trvutils::AQVString const&, void const* data, std::uint64_t length, std::int32_t kind) override
    {
        auto const* p = static_cast<std::uint8_t const*>(data);
        if (kind == kCommandStart)
            pending_ = Command{};
        // The end of a row command is its data; a skip ends with text.
        bool const rowData = pending_.text.size() >= 3 &&
            (pending_.text.compare(pending_.text.size() - 3, 3, "<E>") == 0 ||
             pending_.text.compare(pending_.text.size() - 3, 3, "<T>") == 0);
        if (kind == kCommandEnd && rowData)
            pending_.data.assign(p, p + length);
        else
            pending_.text.append(reinterpret_cast<char const*>(p), length);
        if (kind == kCommandEnd || kind == kCommandWhole) {
            commands.push_back(pending_);
            pending_ = Command{};
            if (cancelAfter != 0 && commands.size() >= cancelAfter)
                cancelled = true;
        }
    }
    bool IsCancelled() override { return cancelled; }

    std::vector<std::string> Texts() const
    {
        std::vector<std::string> texts;
        for (Command const& c : commands)
            texts.push_back(c.text);
        return texts;
    }

private:
    Command pending_;
};

// What the printer makes of the raster commands: rows of both planes, seeds
// blank at page start and after a skip ("<B>n<S>" adds n blank rows).
struct DecodedPage {
    std::vector<Bytes> black;
    std::vector<Bytes> colour;
    std::uint64_t skipped = 0;
    std::string error;
};

inline DecodedPage Decode(std::vector<Command> const& commands, std::size_t blackLength, std::size_t colourLength)
{
    DecodedPage page;
    Bytes blackSeed(blackLength, 0x00);
    Bytes colourSeed(colourLength, 0xFF);
    for (Command const& c : commands) {
        std::string const& t = c.text;
        // One plane's row: its count checked against its data, then decoded
        // over the plane's seed; false when the row cannot be decoded.
        // A band's first row carries the band's begin command before it.
        std::size_t const count = t.compare(0, 3, "<B>") == 0 ? 3 : 0;
        auto const row = [&](char const* plane, auto decode, Bytes& seed, std::size_t length,
                             std::vector<Bytes>& rows) {
            if (std::stoull(t.substr(count, t.size() - 3 - count)) != c.data.size())
                page.error = std::string(plane) + " count differs from its data";
            if (!decode(c.data.data(), c.data.size(), seed, length, page.error))
                return false;
            rows.push_back(seed);
            return true;
        };
        if (t.size() > 3 && t.compare(0, 3, "<B>") == 0 && t.compare(t.size() - 3, 3, "<S>") == 0) {
            page.skipped += std::stoull(t.substr(3, t.size() - 6));
            blackSeed.assign(blackLength, 0x00);
            colourSeed.assign(colourLength, 0xFF);
        } else if (t.size() > 3 && t.compare(t.size() - 3, 3, "<E>") == 0) {
            if (!row("black", DecodeMode9Row, blackSeed, blackLength, page.black))
                return page;
        } else if (t.size() > 3 && t.compare(t.size() - 3, 3, "<T>") == 0) {
            if (!row("colour", DecodeMode10Row, colourSeed, colourLength, page.colour))
                return page;
        }
    }
    return page;
}

// Method 10 keeps 7 bits of each pixel's third byte.
inline Bytes WithoutBlueLowBit(Bytes row)
{
    for (std::size_t i = 2; i < row.size(); i += 3)
        row[i] &= 0xFE;
    return row;
}

}  // namespace render_test

#endif
