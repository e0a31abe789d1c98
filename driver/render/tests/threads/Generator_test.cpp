// The QLM raster generator: its command sequence per band, row and skip, the
// seed rows as the printer keeps them (decoded back through the row
// decoders), cancellation between rows, and the buffer pool.
#include "../RecordingProvider.h"

#include <render/ABufferPool.h>
#include <render/AQLMPDLGenerator.h>

#include <trvutils/AQVException.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <vector>

namespace {

using render_test::Bytes;
using render_test::Decode;
using render_test::RecordingProvider;
using render_test::WithoutBlueLowBit;

// Plane rows of one band record, stored row after row.
struct Band {
    std::vector<Bytes> colour;
    std::vector<Bytes> black;
    Bytes colourStore;
    Bytes blackStore;
    std::uint64_t rows = 0;

    Band(std::vector<Bytes> colourRows, std::vector<Bytes> blackRows)
        : colour(std::move(colourRows)), black(std::move(blackRows)), rows(std::max(colour.size(), black.size()))
    {
        for (Bytes const& r : colour)
            colourStore.insert(colourStore.end(), r.begin(), r.end());
        for (Bytes const& r : black)
            blackStore.insert(blackStore.end(), r.begin(), r.end());
    }

    ARasterBandRef Ref()
    {
        ARasterBandRef ref;
        ref.rows = rows;
        if (!colour.empty()) {
            ref.rowBytes = colour[0].size();
            ref.width = ref.rowBytes / 3;
            ref.bytes = APlaneBytes(colourStore.data(), colourStore.size());
        }
        if (!black.empty()) {
            ref.secondaryRowBytes = black[0].size();
            ref.secondaryBytes = APlaneBytes(blackStore.data(), blackStore.size());
        }
        return ref;
    }
};

Bytes Random(std::size_t n, std::mt19937& random)
{
    Bytes row(n);
    for (auto& b : row)
        b = static_cast<std::uint8_t>(random() % 4 == 0 ? random() : 0xFF);
    return row;
}

ABucket Height(std::uint64_t rows)
{
    ABucket bucket;
    bucket.Set("band height", rows);
    return bucket;
}

TEST(AQLMPDLGenerator, FetchesTheFourTemplatesOnceInOrder)
{
    RecordingProvider provider;
    AQLMPDLGenerator generator(&provider);
    generator.StartPage();
    Band band({Bytes(6, 0xFF)}, {Bytes(1, 0)});
    generator.ConsumeBand(band.Ref(), ABucket());
    EXPECT_EQ(provider.keysAsked,
              (std::vector<std::string>{"pdl-raster-cmd-transfer-row", "pdl-raster-plane-size-begin",
                                        "pdl-raster-plane-size-end", "pdl-raster-cmd-skip-last"}));
}

// Command texts of small cases. Rows: colour of 2 pixels, black of 1 byte.
struct SequenceCase {
    char const* name;
    std::vector<Band> bands;
    std::vector<std::uint64_t> skipsBefore;  // a skip before each band (0: none)
    std::vector<std::string> texts;
};

TEST(AQLMPDLGenerator, SendsTheCommandsOfBandsRowsAndSkips)
{
    Bytes const red{255, 0, 0, 255, 0, 0};
    Bytes const white(6, 0xFF);
    std::vector<SequenceCase> cases{
        {"a band of 3 rows: begin once, with the first row, then black and colour per row",
         {Band({red, white, red}, {Bytes{0x80}, Bytes{0x80}, Bytes{0x01}})},
         {0},
         {"<B>2<E>", "7<T>", "0<E>", "4<T>", "2<E>", "7<T>"}},
        {"a black row equal to the previous one is the count 0 and no data",
         {Band({white, white}, {Bytes{0x40}, Bytes{0x40}})},
         {0},
         {"<B>2<E>", "0<T>", "0<E>", "0<T>"}},
        {"a record without black data sends 0 per black row",
         {Band({red, red}, {})},
         {0},
         {"<B>0<E>", "7<T>", "0<E>", "0<T>"}},
        {"a skip of 0 rows sends nothing; one of 1000 sends begin, count, skip-last",
         {Band({red}, {Bytes{0x80}}), Band({red}, {Bytes{0x80}}), Band({red}, {Bytes{0x80}})},
         {0, 0, 1000},
         {"<B>2<E>", "7<T>", "<B>0<E>", "0<T>", "<B>1000<S>", "<B>2<E>", "7<T>"}},
    };
    for (SequenceCase& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingProvider provider;
        AQLMPDLGenerator generator(&provider);
        generator.StartPage();
        for (std::size_t i = 0; i < c.bands.size(); ++i) {
            generator.SkipRows(Height(c.skipsBefore[i]));
            generator.ConsumeBand(c.bands[i].Ref(), ABucket());
        }
        EXPECT_EQ(provider.Texts(), c.texts);
    }
}

// Random rows through bands, skips and page starts: what the printer decodes
// is what went in (blue's lowest bit aside), with seeds blank at each page
// start and after each skip, and the rows compressed against them.
// Bands of a few rows and of many (compressed a slice at a time on the row
// threads): the same commands on one thread and on three, and the printer
// decodes them into the rows that went in.
TEST(AQLMPDLGenerator, ThePrinterDecodesTheRowsThatWentIn)
{
    std::size_t const colourLength = 3 * 37;
    std::size_t const blackLength = 5;
    std::vector<render_test::Command> oneThread;
    for (unsigned const threads : {1u, 3u}) {
        SCOPED_TRACE(testing::Message() << threads << " threads");
        std::mt19937 random(7);
        RecordingProvider provider;
        AQLMPDLGenerator generator(&provider, threads);
        std::vector<render_test::Command> all;
        std::vector<Bytes> wantColour;
        std::vector<Bytes> wantBlack;
        std::uint64_t skipped = 0;
        for (int page = 0; page < 2; ++page) {
            generator.StartPage();
            for (int const rows : {5, 70, 5, 100}) {
                std::vector<Bytes> colour;
                std::vector<Bytes> black;
                for (int r = 0; r < rows; ++r) {
                    // Repeated rows exercise the unchanged-row path.
                    colour.push_back(r % 5 == 2 ? colour.back() : Random(colourLength, random));
                    black.push_back(r % 5 == 3 ? black.back() : Random(blackLength, random));
                }
                Band band(colour, black);
                generator.ConsumeBand(band.Ref(), ABucket());
                for (int r = 0; r < rows; ++r) {
                    wantColour.push_back(WithoutBlueLowBit(colour[r]));
                    wantBlack.push_back(black[r]);
                }
                if (rows == 70) {
                    generator.SkipRows(Height(17));
                    skipped += 17;
                }
            }
            // The printer blanks its seeds at a page start too: model it with a
            // skip-like reset by decoding page by page.
            auto page1 = Decode(provider.commands, blackLength, colourLength);
            ASSERT_EQ(page1.error, "");
            std::vector<Bytes> gotColour;
            for (Bytes const& r : page1.colour)
                gotColour.push_back(WithoutBlueLowBit(r));
            EXPECT_EQ(gotColour, wantColour);
            EXPECT_EQ(page1.black, wantBlack);
            EXPECT_EQ(page1.skipped, skipped);
            all.insert(all.end(), provider.commands.begin(), provider.commands.end());
            provider.commands.clear();
            wantColour.clear();
            wantBlack.clear();
            skipped = 0;
        }
        if (threads == 1)
            oneThread = all;
        else
            EXPECT_TRUE(std::equal(all.begin(), all.end(), oneThread.begin(), oneThread.end(),
                                   [](auto const& a, auto const& b) { return a.text == b.text && a.data == b.data; }))
                << "the commands differ from one thread's";
    }
}

// Seeds follow the row length: a wider later page (or wider rows in a page)
// compresses against a seed of its own length; padding longer than any
// width estimate gets an output buffer bounded by the encoders themselves.
TEST(AQLMPDLGenerator, SeedsAndBuffersFollowTheRowLength)
{
    std::mt19937 random(11);
    for (std::size_t const colourLength : {3u * 4u, 3u * 300u, 3u * 2u}) {
        SCOPED_TRACE(colourLength);
        RecordingProvider provider;
        std::size_t const blackLength = colourLength / 3;
        AQLMPDLGenerator generator(&provider);
        // An earlier narrow page leaves short seeds behind.
        Band narrow({Random(3, random)}, {Random(1, random)});
        generator.StartPage();
        generator.ConsumeBand(narrow.Ref(), ABucket());
        provider.commands.clear();
        generator.StartPage();
        std::vector<Bytes> colour{Random(colourLength, random), Random(colourLength, random)};
        std::vector<Bytes> black{Random(blackLength, random), Random(blackLength, random)};
        Band band(colour, black);
        generator.ConsumeBand(band.Ref(), ABucket());
        auto page = Decode(provider.commands, blackLength, colourLength);
        ASSERT_EQ(page.error, "");
        ASSERT_EQ(page.colour.size(), 2u);
        EXPECT_EQ(WithoutBlueLowBit(page.colour[1]), WithoutBlueLowBit(colour[1]));
        EXPECT_EQ(page.black, black);
    }
}

// A band of many rows is cancelled while the next slice is compressed on
// the row threads: the band ends once that slice is done with the band.
TEST(AQLMPDLGenerator, CancellingBetweenRowsStopsAfterTheCurrentRow)
{
    for (std::size_t const rows : {5u, 60u}) {
        SCOPED_TRACE(testing::Message() << rows << " rows");
        RecordingProvider provider;
        provider.cancelAfter = 2 * 2;  // two rows of two commands, the begin in the first
        AQLMPDLGenerator generator(&provider, 3);
        generator.StartPage();
        Band band(std::vector<Bytes>(rows, Bytes(6, 0)), std::vector<Bytes>(rows, Bytes(1, 0)));
        generator.ConsumeBand(band.Ref(), ABucket());
        EXPECT_EQ(provider.commands.size(), 4u);
    }
}

// The begin command opens an escape sequence that only rows continue: sent
// on its own, a cancel that purges the commands after it (or comes before
// the band's first row) leaves the printer a begin followed by whatever the
// page's end sends. It goes in one command with the band's first row, and
// a band that sends no row sends no begin either.
TEST(AQLMPDLGenerator, TheBeginGoesWithTheBandsFirstRowOrNotAtAll)
{
    RecordingProvider provider;
    AQLMPDLGenerator generator(&provider);
    generator.StartPage();
    provider.cancelled = true;
    Band band(std::vector<Bytes>(3, Bytes(6, 0)), std::vector<Bytes>(3, Bytes(1, 0)));
    generator.ConsumeBand(band.Ref(), ABucket());
    EXPECT_TRUE(provider.commands.empty()) << "a band cancelled before its first row sent " << provider.Texts()[0];

    provider.cancelled = false;
    Band none({}, {});
    generator.ConsumeBand(none.Ref(), ABucket());
    EXPECT_TRUE(provider.commands.empty()) << "a band of no rows sent " << provider.Texts()[0];

    generator.ConsumeBand(band.Ref(), ABucket());
    ASSERT_FALSE(provider.commands.empty());
    for (std::string const& text : provider.Texts())
        EXPECT_NE(text, "<B>") << "a begin command on its own";
    EXPECT_EQ(provider.Texts().front().rfind("<B>", 0), 0u) << "the band's first command has no begin";
    // The black plane only: the begin leads the first black row.
    provider.commands.clear();
    Band black({}, {Bytes(1, 0x80), Bytes(1, 0x80)});
    generator.ConsumeBand(black.Ref(), ABucket());
    EXPECT_EQ(provider.Texts(), (std::vector<std::string>{"<B>2<E>", "0<T>", "0<E>", "0<T>"}));
}

TEST(AQLMPDLGenerator, RefusesASkipWithoutHeightAndRowsBeyondTheirData)
{
    RecordingProvider provider;
    AQLMPDLGenerator generator(&provider);
    EXPECT_THROW(generator.SkipRows(ABucket()), trvutils::AQVNotFoundException);
    Band band({Bytes(6, 0), Bytes(6, 0)}, {});
    band.rows = 3;
    EXPECT_THROW(generator.ConsumeBand(band.Ref(), ABucket()), trvutils::AQVBadParameterException);
    EXPECT_TRUE(provider.commands.empty());
}

TEST(ABufferPool, KeepsAtMostItsLimitAndNeverLendsABusyBuffer)
{
    // A reader slower than the rows: every buffer stays busy.
    ABufferPool pool(4);
    std::vector<trvutils::ABuffer> held;
    std::set<unsigned char const*> storage;
    for (int i = 0; i < 10; ++i) {
        held.push_back(pool.Get(100));
        storage.insert(held.back().data());
    }
    EXPECT_EQ(pool.Count(), 4u);
    EXPECT_EQ(storage.size(), 10u);
    // The buffers lent past the limit belong to their holders alone once
    // the pool has lent the next.
    EXPECT_EQ(held[8].use_count(), 1);
    EXPECT_EQ(held[0].use_count(), 2);

    // Written in order, they come back in order: the oldest is lent again.
    unsigned char const* const first = held[0].data();
    unsigned char const* const second = held[1].data();
    held.erase(held.begin(), held.begin() + 2);
    trvutils::ABuffer a = pool.Get(50);
    trvutils::ABuffer b = pool.Get(100);
    EXPECT_EQ(a.data(), first);
    EXPECT_EQ(a.size(), 50u);
    EXPECT_EQ(b.data(), second);
    EXPECT_EQ(pool.Count(), 4u);
    // The third is still held: a new buffer, not it.
    trvutils::ABuffer c = pool.Get(10);
    EXPECT_NE(c.data(), held[0].data());
    EXPECT_EQ(pool.Count(), 4u);
}

TEST(ABufferPool, KeptBuffersGetRoomAndOthersOnlyTheirBytes)
{
    ABufferPool pool(1);
    trvutils::ABuffer kept = pool.Get(10, 1000);
    EXPECT_EQ(kept.size(), 10u);
    EXPECT_EQ(kept.capacity(), 1000u);
    // Not kept: a row waiting to be written holds no more than its bytes.
    trvutils::ABuffer other = pool.Get(10, 1000);
    EXPECT_EQ(other.capacity(), 10u);
    kept = trvutils::ABuffer();
    trvutils::ABuffer again = pool.Get(900, 1000);
    EXPECT_EQ(again.capacity(), 1000u);
    EXPECT_EQ(again.size(), 900u);
}

TEST(ABufferPool, AFreeBufferIsReusedWithoutNewStorage)
{
    ABufferPool pool(32);
    unsigned char const* first = nullptr;
    {
        trvutils::ABuffer b = pool.Get(64);
        first = b.data();
    }
    trvutils::ABuffer again = pool.Get(32);
    EXPECT_EQ(again.data(), first);
    EXPECT_EQ(pool.Count(), 1u);
    // Size 0 keeps storage so that the buffer can come back.
    {
        trvutils::ABuffer none = pool.Get(0);
        EXPECT_NE(none.data(), nullptr);
    }
    EXPECT_EQ(pool.Count(), 2u);
    again = trvutils::ABuffer();
    trvutils::ABuffer back = pool.Get(8);
    EXPECT_EQ(back.data(), first);
    EXPECT_EQ(pool.Count(), 2u);
}

}  // namespace
