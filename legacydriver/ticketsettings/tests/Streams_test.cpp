// Byte streams over Core Foundation data and the ticket entities: counts and
// the final close, the allocation failure, reading in pieces, appending, and
// each misuse's error.
#include <ticketsettings/ACFDataReadStream.h>
#include <ticketsettings/ACFDataWriteStream.h>
#include <ticketsettings/AOptionJobTicket.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace classic;

namespace {

// Counts the blocks freed; refuses allocations while `refuse` is set.
class WatchedAllocations : public QVGlobalAllocObserver {
public:
    // Installing remembers the observer in place before, and the destructor puts it back, so
    // watchers must end in the reverse order of their making, as locals do.
    WatchedAllocations() : previous_(SetQVGlobalAllocObserver(this)) {}
    ~WatchedAllocations() { SetQVGlobalAllocObserver(previous_); }
    // Answering false makes the allocation fail, which the Create calls below report as "CRAlloc
    // failed".
    bool WillAllocate(std::size_t) override { return !refuse; }
    void DidAllocate(void*, std::size_t) override {}
    void WillFree(void*) override { ++freed; }

    bool refuse = false;
    int freed = 0;

private:
    QVGlobalAllocObserver* previous_;
};

// The result owns the data. Used as a temporary, as in Write(Bytes("abc").get()), it lasts until
// the end of the full expression, so the call may read it safely.
TRVCFOwner<CFDataRef> Bytes(std::string const& text)
{
    return TRVCFOwner<CFDataRef>(
        CFDataCreate(nullptr, reinterpret_cast<UInt8 const*>(text.data()), static_cast<CFIndex>(text.size())));
}

// The length is passed explicitly because the bytes have no terminating zero.
std::string DataText(CFDataRef data)
{
    return std::string(reinterpret_cast<char const*>(CFDataGetBytePtr(data)),
                       static_cast<std::size_t>(CFDataGetLength(data)));
}

// Turns the outcome into text that a table can compare. "no exception" equals none of the expected
// messages, so an action that fails to throw fails its test; exceptions of other types pass
// through to the test framework.
std::string MessageOf(std::function<void()> const& action)
{
    try {
        action();
    } catch (AQVException const& error) {
        return error.GetMessage();
    }
    return "no exception";
}

TEST(Streams, CountsAndTheLastReleaseClosesAnOpenStream)
{
    WatchedAllocations watch;
    TRVCFOwner<CFDataRef> const data = Bytes("0123456789");
    ACFDataReadStream* const reader = ACFDataReadStream::CreateOpened(data.get());
    EXPECT_EQ(reader->GetRetainCount(), 1);
    EXPECT_EQ(reader->Retain(), 2);
    // The stream holds one reference to the data however often it is itself retained: one for the
    // test, one for the stream.
    EXPECT_EQ(CFGetRetainCount(data.get()), 2);
    EXPECT_EQ(reader->Release(), 1);
    EXPECT_EQ(watch.freed, 0);
    // Nobody called Close. The last release does it, which the data's count falling back to 1
    // shows.
    EXPECT_EQ(reader->Release(), 0);
    EXPECT_EQ(watch.freed, 1);
    EXPECT_EQ(CFGetRetainCount(data.get()), 1);

    // The caller's buffer keeps what was written after the stream is gone.
    TRVCFOwner<CFMutableDataRef> const buffer(CFDataCreateMutable(nullptr, 0));
    ACFDataWriteStream* const writer = ACFDataWriteStream::CreateOpened(buffer.get());
    EXPECT_TRUE(writer->IsWritable());
    // Write answers the number of bytes taken, and a null write counts as 0.
    EXPECT_EQ(writer->Write(Bytes("abc").get()), 3);
    EXPECT_EQ(writer->Write(nullptr), 0);
    writer->WriteData(Bytes("de").get());
    EXPECT_EQ(CFGetRetainCount(buffer.get()), 2);
    EXPECT_EQ(writer->Release(), 0);
    // The watcher's count runs on through the test: the reader was the first block, the writer is
    // the second.
    EXPECT_EQ(watch.freed, 2);
    EXPECT_EQ(CFGetRetainCount(buffer.get()), 1);
    EXPECT_EQ(DataText(buffer.get()), "abcde");

    // A stream without a buffer makes one when it opens.
    ACFDataWriteStream* const own = ACFDataWriteStream::Create(nullptr);
    EXPECT_EQ(own->GetBuffer(), nullptr);
    EXPECT_EQ(own->Write(nullptr), 0);  // a null write is no write, even closed
    own->Open();
    ASSERT_NE(own->GetBuffer(), nullptr);
    EXPECT_EQ(CFDataGetLength(own->GetBuffer()), 0);
    own->Release();
}

TEST(Streams, NoMemoryForTheObjectIsCRAllocFailed)
{
    WatchedAllocations watch;
    watch.refuse = true;
    TRVCFOwner<CFDataRef> const data = Bytes("x");
    EXPECT_EQ(MessageOf([&] { ACFDataReadStream::Create(data.get()); }), "CRAlloc failed (code -30870)");
    EXPECT_EQ(MessageOf([&] { ACFDataWriteStream::Create(nullptr); }), "CRAlloc failed (code -30870)");
    // A refused creation must leave no reference to the data behind.
    EXPECT_EQ(CFGetRetainCount(data.get()), 1);
}

TEST(Streams, TicketEntitiesComeFromTheOlderAllocator)
{
    WatchedAllocations watch;
    AOptionJobTicket* const job = AOptionJobTicket::Create("a=1");
    AOptionTicket* const ticket =
        AOptionTicket::Create(nullptr, CFSTR("com.apple.print.PrintSettingsTicket"), nullptr, false);
    for (AOption* const entity : std::initializer_list<AOption*>{job, ticket}) {
        EXPECT_EQ(entity->Retain(), 2);
        EXPECT_EQ(entity->Release(), 1);
        // The job is released first, so nothing is freed yet when its count is still 1; by the
        // ticket's turn the job's block has been counted.
        EXPECT_EQ(watch.freed, entity == job ? 0 : 1);
        EXPECT_EQ(entity->Release(), 0);
    }
    EXPECT_EQ(watch.freed, 2);

    watch.refuse = true;
    EXPECT_EQ(MessageOf([&] { AOptionJobTicket::Create("a=1"); }), "CRAlloc failed (code -30870)");
    EXPECT_EQ(MessageOf([&] { AOptionTicket::Create(nullptr, CFSTR("com.apple.print.JobTicket"), nullptr, false); }),
              "CRAlloc failed (code -30870)");
}

TEST(Streams, TenBytesReadThreeAtATime)
{
    TRVCFOwner<CFDataRef> const data = Bytes("0123456789");
    ACFDataReadStream* const reader = ACFDataReadStream::CreateOpened(data.get());
    std::vector<std::string> pieces;
    // Each piece belongs to the caller. Null marks the end, so ten bytes come as 3, 3, 3 and 1 and
    // the fifth call stops the loop.
    while (CFDataRef const piece = reader->Read(3)) {
        pieces.push_back(DataText(piece));
        CFRelease(piece);
    }
    EXPECT_EQ(pieces, (std::vector<std::string>{"012", "345", "678", "9"}));
    EXPECT_TRUE(reader->IsAtEnd());
    EXPECT_FALSE(reader->IsReadable());
    EXPECT_EQ(reader->ReadAll(), nullptr);
    reader->Release();

    ACFDataReadStream* const whole = ACFDataReadStream::CreateOpened(data.get());
    // Reading zero bytes gives empty data, not the null that means the end, and doesn't move the
    // position: ReadAll still returns all ten bytes.
    CFDataRef const empty = whole->Read(0);
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(CFDataGetLength(empty), 0);
    CFRelease(empty);
    CFDataRef const all = whole->ReadAll();
    EXPECT_EQ(DataText(all), "0123456789");
    CFRelease(all);
    whole->Release();
}

TEST(Streams, EachMisuseHasItsError)
{
    TRVCFOwner<CFDataRef> const data = Bytes("abc");
    ACFDataReadStream* const reader = ACFDataReadStream::Create(data.get());
    ACFDataWriteStream* const writer = ACFDataWriteStream::Create(nullptr);
    // The rows share one reader and one writer and depend on their order. "opened twice" leaves
    // the reader open for the write row and for the later Close. The writer is never opened, so
    // its read row also shows that the unsupported operation is reported ahead of the closed
    // state.
    struct Row {
        char const* name;
        std::function<void()> action;
        char const* message;
    } const rows[] = {
        {"read while closed", [&] { reader->Read(1); }, "The stream is not opened (code -30896)"},
        {"write while closed", [&] { writer->WriteData(data.get()); }, "The stream is not opened (code -30896)"},
        {"opened twice", [&] { reader->Open(), reader->Open(); }, "The stream is already opened (code -30896)"},
        {"write to a read stream", [&] { reader->Write(data.get()); },
         "The stream does not support write operation (code -30896)"},
        {"read from a write stream", [&] { writer->Read(1); },
         "The stream does not support read operation (code -30896)"},
        {"opened again after closing", [&] { reader->Close(), reader->Open(); }, "No data source is set (code -50)"},
        {"a read stream without data", [&] { ACFDataReadStream::Create(nullptr); },
         "NULL pointer for a stream's buffer passed (code -50)"},
        {"opened with no buffer", [&] { writer->OpenWithBuffer(nullptr); },
         "NULL pointer for a stream's buffer passed (code -50)"},
    };
    for (Row const& row : rows)
        EXPECT_EQ(MessageOf(row.action), row.message) << row.name;
    EXPECT_TRUE(reader->IsAtEnd());  // closing dropped the data
    // Close dropped the data, so plain Open had nothing to work on; handing data over again makes
    // the same stream readable.
    reader->OpenWithData(data.get());
    EXPECT_TRUE(reader->IsReadable());
    reader->Release();
    writer->Release();
}

}  // namespace
