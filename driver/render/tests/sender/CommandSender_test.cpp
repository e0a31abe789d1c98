#include <render/ACommandSender.h>
#include <render/ACommandSectionList.h>

#include <io/ABasicIO.h>
#include <io/ABasicIOImpl.h>
#include <io/AIOClassFactory.h>
#include <io/AIODirectInterface.h>
#include <io/AIOInterface.h>
#include <io/IOErrors.h>
#include <io/IOKeys.h>
#include <trvutils/ABucket.h>
#include <printerstatus/AStatusReporter.h>
#include <printerstatus/IStatusInterpreter.h>
#include <printerstatus/IStatusNotification.h>
#include <printerstatus/IStatusReporter.h>

#include <trvutils/AQVException.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;
constexpr auto kPatience = 10s;  // a test that waits longer has hung

// What the stand-ins of one test record, in the order it happened.
struct Record {
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::size_t> sizes;
    std::vector<std::string> writes;  // the bytes, unless !keepBytes
    bool keepBytes = true;
    std::vector<std::string> lines;  // status lines and lock events
    int writesStarted = 0;
    int writesAllowed = 1 << 30;  // writes beyond this wait
    std::int32_t failWith = 0;    // raised by the next write
    bool lockRefused = false;
    int flushes = 0;

    void Note(std::string line)
    {
        std::lock_guard<std::mutex> lock(mutex);
        lines.push_back(std::move(line));
        changed.notify_all();
    }
    template <class Pred>
    bool WaitFor(Pred pred)
    {
        std::unique_lock<std::mutex> lock(mutex);
        return changed.wait_for(lock, kPatience, pred);
    }
    void Allow(int writes)
    {
        std::lock_guard<std::mutex> lock(mutex);
        writesAllowed = writes;
        changed.notify_all();
    }
    std::vector<std::size_t> Sizes()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return sizes;
    }
    std::string Written()
    {
        std::lock_guard<std::mutex> lock(mutex);
        std::string all;
        for (auto const& w : writes)
            all += w;
        return all;
    }
    std::vector<std::string> Lines()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return lines;
    }
};

// The head of an IO chain: a direct interface with a 4096-byte buffer (or a
// buffered one) whose writes can be held back or made to fail.
class StandInIO : public AIOInterface {
public:
    StandInIO(Record& record, bool buffered = false) : AIOInterface(nullptr), record_(record), buffered_(buffered) {}
    // Lives on the stack of the test.
    long Retain() override { return 1; }
    long Release() override { return 1; }
    long GetRefCount() const override { return 1; }
    void ToDevice(void const* data, std::size_t length, std::uint32_t) override
    {
        std::unique_lock<std::mutex> lock(record_.mutex);
        ++record_.writesStarted;
        record_.changed.notify_all();
        if (!record_.changed.wait_for(lock, kPatience, [&] { return record_.writesStarted <= record_.writesAllowed; }))
            throw std::runtime_error("write held back too long");
        if (record_.failWith != 0)
            io::ThrowIOError(record_.failWith, "write failed");
        record_.sizes.push_back(length);
        if (record_.keepBytes)
            record_.writes.emplace_back(static_cast<char const*>(data), length);
        record_.changed.notify_all();
    }
    void Flush(bool) override
    {
        std::lock_guard<std::mutex> lock(record_.mutex);
        ++record_.flushes;
    }
    bool IsBuffered() const override { return buffered_; }
    std::uint32_t GetBufferSize() const override { return 4096; }

private:
    Record& record_;
    bool buffered_;
};

class StandInReporter : public IStatusReporter {
public:
    explicit StandInReporter(Record& record) : record_(record) {}
    void Start() override {}
    void ReleaseBlockedReport() override {}
    bool LockOutput() override
    {
        bool refused = false;
        {
            std::lock_guard<std::mutex> lock(record_.mutex);
            refused = record_.lockRefused;
        }
        if (refused)
            return false;
        locked_ = true;
        record_.Note("lock");
        return true;
    }
    void UnlockOutput() override
    {
        locked_ = false;
        record_.Note("unlock");
    }
    bool IsOutputLocked() override { return locked_; }
    APrinterStatusInfo GetLastStatusInfo() override { return APrinterStatusInfo(); }

private:
    Record& record_;
    bool locked_ = false;  // the sender's thread alone uses it
};

class StandInNotification : public IStatusNotification {
public:
    explicit StandInNotification(Record& record) : record_(record) {}
    void ClearReasons(ReasonList const&) override {}
    void ReportRecovered(std::int32_t) override {}
    void ReportMessage(std::int32_t, char const*, ...) override {}
    void ReportEvent(APrinterStatusInfo const&) override {}
    void ReportPage(unsigned long page, unsigned long copies) override
    {
        record_.Note("PAGE: " + std::to_string(page) + " " + std::to_string(copies));
    }
    void ReportProgress(unsigned long page, unsigned long percent) override
    {
        record_.Note("progress " + std::to_string(page) + " " + std::to_string(percent) + "%");
    }
    void WriteRawText(trvutils::AQVString const&) override {}
    void SetBundle(trvutils::ABundle const&) override {}
    trvutils::ABundle GetBundle() const override { return trvutils::ABundle(); }
    bool CanReportReasons(ReasonList const&) override { return false; }

private:
    Record& record_;
};

// A sender over the stand-ins, its thread already waiting for work: it has
// taken a marker that reports nothing (page 0 at 0 percent).
struct Fixture {
    explicit Fixture(bool buffered = false) : io(record, buffered), reporter(record), notification(record)
    {
        sender.SendProgressMarker(0, 0.0f);
        auto const deadline = std::chrono::steady_clock::now() + kPatience;
        while (!sender.IsIdle() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(1ms);
        std::this_thread::sleep_for(20ms);
    }
    Record record;
    StandInIO io;
    StandInReporter reporter;
    StandInNotification notification;
    ACommandSender sender{&io, &notification, &reporter};
};

ACommandSectionList ListOf(std::string const& bytes)
{
    ACommandSectionList list;
    list.AppendBytes(bytes.data(), bytes.size());
    return list;
}

std::int32_t CodeOf(std::function<void()> const& call)
{
    try {
        call();
    } catch (trvutils::AQVException const& e) {
        return e.GetCode();
    }
    return 0;
}

TEST(CommandSender, ADirectInterfaceIsWokenAt64KiBOrAMarker)
{
    Fixture f;
    ASSERT_FALSE(f.sender.IsSynchronous());
    f.sender.Send(ACommandSectionList());
    std::string expected;
    for (char c : std::string("abcd")) {
        f.sender.Send(ListOf(std::string(16000, c)));
        expected += std::string(16000, c);
    }
    std::this_thread::sleep_for(50ms);
    EXPECT_TRUE(f.record.Sizes().empty());
    EXPECT_FALSE(f.sender.IsIdle());

    // The fifth list wakes the thread: four lists fill the 64 KiB write
    // (the interface's own buffer is smaller).
    f.sender.Send(ListOf(std::string(16000, 'e')));
    expected += std::string(16000, 'e');
    ASSERT_TRUE(f.record.WaitFor([&] { return f.record.sizes.size() == 2; }));
    EXPECT_TRUE(f.record.Written() == expected);

    // A page-end marker wakes the thread at once; its line follows the bytes.
    f.sender.Send(ListOf("tail"));
    f.sender.SendPageEndMarker(3);
    ASSERT_TRUE(f.record.WaitFor([&] { return f.record.lines.size() == 3; }));
    EXPECT_EQ(f.record.Sizes(), (std::vector<std::size_t>{64000, 16000, 4}));
    EXPECT_EQ(f.record.Lines(), (std::vector<std::string>{"lock", "PAGE: 3 1", "unlock"}));
    EXPECT_TRUE(f.sender.IsIdle());
}

TEST(CommandSender, ALoneListLargerThanTheBufferGoesOutInOneWrite)
{
    Fixture f;
    f.record.Allow(0);
    f.sender.Send(ListOf(std::string(160000, 'a')));
    ASSERT_TRUE(f.record.WaitFor([&] { return f.record.writesStarted == 1; }));
    // While the device holds the first write, three lists queue up; the
    // buffer, grown to 163840 bytes, takes all of them at once.
    f.sender.Send(ListOf(std::string(32000, 'b')));
    f.sender.Send(ListOf(std::string(32000, 'c')));
    f.sender.Send(ListOf(std::string(96000, 'd')));
    f.record.Allow(1 << 30);
    f.sender.Flush(true);
    EXPECT_EQ(f.record.Sizes(), (std::vector<std::size_t>{160000, 160000}));
    EXPECT_TRUE(f.record.Written() ==
                std::string(160000, 'a') + std::string(32000, 'b') + std::string(32000, 'c') + std::string(96000, 'd'));
    EXPECT_EQ(f.record.flushes, 1);
}

TEST(CommandSender, ProgressLinesNeedANewPageOrTenPercentMore)
{
    Fixture f;
    for (float progress : {5.0f, 12.0f, 16.0f, 27.0f})
        f.sender.SendProgressMarker(1, progress);
    f.sender.SendProgressMarker(2, 3.0f);
    f.sender.SendPageEndMarker(2);
    f.sender.Stop();
    std::vector<std::string> lines;
    for (auto const& line : f.record.Lines())
        if (line != "lock" && line != "unlock")
            lines.push_back(line);
    EXPECT_EQ(
        lines,
        (std::vector<std::string>{"progress 1 5%", "progress 1 16%", "progress 1 27%", "progress 2 3%", "PAGE: 2 1"}));

    // The lock is held around the lines and released after each batch.
    int depth = 0;
    for (auto const& line : f.record.Lines()) {
        depth += line == "lock" ? 1 : line == "unlock" ? -1 : 0;
        EXPECT_TRUE(depth == 0 || depth == 1) << line;
        if (line != "lock" && line != "unlock") {
            EXPECT_EQ(depth, 1) << line;
        }
    }
    EXPECT_EQ(depth, 0);
}

TEST(CommandSender, ARefusedOutputLockDropsTheLinesButNotTheBytes)
{
    Fixture f;
    f.record.lockRefused = true;
    f.sender.Send(ListOf("page"));
    f.sender.SendPageEndMarker(1);
    f.sender.Stop();
    EXPECT_EQ(f.record.Written(), "page");
    EXPECT_TRUE(f.record.Lines().empty());
}

// Fills the queue to its limit (four writes of 64 KiB: the fixture's
// device takes 4 KiB a write, the sender never less than 64 KiB) with lists
// of 48 KiB, one a write, while the device takes nothing.
struct FullQueue : Fixture {
    static constexpr std::size_t kList = 48 * 1024;
    ACommandSectionList list;
    std::uint64_t lists = 0;
    FullQueue()
    {
        // Outlives the sender: the queue points into it.
        static std::vector<char> const block(kList, 'q');
        record.keepBytes = false;
        record.Allow(0);
        list.AppendNonOwning(block.data(), block.size());
        EXPECT_EQ(sender.GetQueueLimit(), 256u * 1024);
        EXPECT_EQ(sender.GetResumeLevel(), 192u * 1024);
        for (; lists * kList < sender.GetQueueLimit(); ++lists)
            sender.Send(list);
    }
};

TEST(CommandSender, AProducerWaitsAtTheLimitUntilTheQueueIsDownByAWrite)
{
    FullQueue f;
    std::atomic<bool> returned{false};
    std::thread producer([&] {
        f.sender.Send(f.list);
        returned = true;
    });
    ASSERT_TRUE(f.record.WaitFor([&] { return f.record.writesStarted == 1; }));
    std::this_thread::sleep_for(50ms);
    EXPECT_FALSE(returned);

    f.record.Allow(1);  // 240 KiB queued: still waiting
    ASSERT_TRUE(f.record.WaitFor([&] { return f.record.writesStarted == 2; }));
    std::this_thread::sleep_for(50ms);
    EXPECT_FALSE(returned);

    f.record.Allow(2);  // 192 KiB
    producer.join();
    EXPECT_TRUE(returned);
    f.record.Allow(1 << 30);
    f.sender.Flush(true);
    std::uint64_t total = 0;
    for (std::size_t size : f.record.Sizes())
        total += size;
    EXPECT_EQ(total, (f.lists + 1) * FullQueue::kList);
}

TEST(CommandSender, CancelReleasesAWaitingProducerAndRefusesWorkUntilCleared)
{
    FullQueue f;
    std::thread producer([&] { f.sender.Send(f.list); });
    ASSERT_TRUE(f.record.WaitFor([&] { return f.record.writesStarted == 1; }));
    std::this_thread::sleep_for(20ms);
    f.sender.Cancel();
    producer.join();
    EXPECT_TRUE(f.sender.IsCancelled());

    f.sender.Send(ListOf("ignored"));
    f.sender.SendPageEndMarker(9);
    f.sender.Purge(false);
    EXPECT_TRUE(f.sender.WasPurged());
    f.record.Allow(1 << 30);
    f.sender.ClearCancel();
    f.sender.Send(ListOf("after"));
    f.sender.SendPageEndMarker(1);
    f.sender.Stop();
    // Only the list the thread had taken before the purge, then the new one.
    EXPECT_EQ(f.record.Sizes(), (std::vector<std::size_t>{FullQueue::kList, 5}));
    EXPECT_EQ(f.record.Lines(), (std::vector<std::string>{"lock", "PAGE: 1 1", "unlock"}));
}

// The thread has taken B and C together and writes B (held back); C waits
// behind it in the thread's batch and D in the producers' queue.
struct WorkInFlight : Fixture {
    WorkInFlight()
    {
        record.Allow(0);
        sender.Send(ListOf(std::string(48000, 'B')));
        sender.Send(ListOf(std::string(48000, 'C')));  // 96000 bytes: wakes the thread
        EXPECT_TRUE(record.WaitFor([&] { return record.writesStarted == 1; }));
        sender.Send(ListOf(std::string(48000, 'D')));
    }
};

TEST(CommandSender, PurgesDropQueuedWorkAndKeepWhatTheyShould)
{
    struct Case {
        bool keepInFlight;
        std::string written;
        std::uint64_t listsOut;  // the first lists that reach the device
    };
    for (Case const& c : {Case{true, "BC", 2}, Case{false, "B", 1}}) {
        WorkInFlight f;
        EXPECT_EQ(f.sender.GetListMark(), 3u);
        f.sender.Purge(c.keepInFlight);
        EXPECT_TRUE(f.sender.WasPurged());
        // What began after a mark reached the device when a list after it did.
        for (std::uint64_t mark = 0; mark <= 3; ++mark)
            EXPECT_EQ(f.sender.HasTakenListsAfter(mark), mark < c.listsOut) << c.keepInFlight << " " << mark;
        f.record.Allow(1 << 30);
        f.sender.Stop();
        std::string letters;
        for (auto const& w : f.record.writes)
            letters += w.substr(0, 1);
        EXPECT_EQ(letters, c.written) << c.keepInFlight;
        EXPECT_TRUE(f.sender.IsIdle());
        EXPECT_TRUE(f.sender.HasTakenBytes());
    }
    // Lists still queued when a purge drops them were never taken.
    for (bool keepInFlight : {true, false}) {
        Fixture f;
        f.sender.Send(ListOf("start"));
        EXPECT_FALSE(f.sender.HasTakenBytes());
        f.sender.Purge(keepInFlight);
        f.sender.Stop();
        EXPECT_TRUE(f.record.Written().empty());
        EXPECT_FALSE(f.sender.HasTakenBytes()) << keepInFlight;
    }
}

TEST(CommandSender, StopWritesWhatIsQueuedOnceAndAgainIsNothing)
{
    Fixture f;
    f.sender.Send(ListOf("short"));
    f.sender.SendProgressMarker(1, 50.0f);
    f.sender.Stop();
    EXPECT_EQ(f.record.Written(), "short");
    EXPECT_EQ(f.record.Lines(), (std::vector<std::string>{"lock", "progress 1 50%", "unlock"}));
    f.sender.Stop();
    f.sender.Send(ListOf("late"));
    f.sender.SendPageEndMarker(2);
    f.sender.Flush(true);
    EXPECT_EQ(f.record.Written(), "short");
    Fixture idle;
    idle.sender.Stop();
    idle.sender.Stop();
    EXPECT_TRUE(idle.record.Sizes().empty());
}

TEST(CommandSender, AWriteFailureReachesTheJobAndNothingWaitsForever)
{
    {
        Fixture f;
        f.record.failWith = io::kIOWriteErr;
        f.sender.Send(ListOf(std::string(5000, 'x')));
        f.sender.SendPageEndMarker(1);
        // The job's drain loop, then its closing flush: one of them raises.
        EXPECT_EQ(CodeOf([&] {
                      while (!f.sender.IsIdle() && !f.sender.IsCancelled())
                          f.sender.Flush(true);
                      f.sender.Flush(true);
                  }),
                  io::kIOWriteErr);
        EXPECT_EQ(CodeOf([&] { f.sender.Send(ListOf("more")); }), io::kIOWriteErr);
        EXPECT_EQ(CodeOf([&] { f.sender.Flush(true); }), io::kIOWriteErr);
        f.sender.SendPageEndMarker(2);
        EXPECT_TRUE(f.record.Lines().empty());
        f.sender.Stop();
    }
    {
        // A producer waiting at the limit gets the error too.
        FullQueue f;
        std::int32_t code = 0;
        std::thread producer([&] { code = CodeOf([&] { f.sender.Send(f.list); }); });
        ASSERT_TRUE(f.record.WaitFor([&] { return f.record.writesStarted == 1; }));
        {
            std::lock_guard<std::mutex> lock(f.record.mutex);
            f.record.failWith = io::kIOWriteErr;
        }
        f.record.Allow(1);
        producer.join();
        EXPECT_EQ(code, io::kIOWriteErr);
    }
}

TEST(CommandSender, AnOutputWhoseReaderIsGoneFailsTheJob)
{
    int ends[2];
    ASSERT_EQ(::pipe2(ends, O_CLOEXEC), 0);
    ::close(ends[0]);
    ABasicIO basicIO(std::make_unique<ABasicIOImpl>(trvutils::ABundle()));
    ACRIOInterface::AConstructParam parameter{nullptr, nullptr, &basicIO};
    IIOInterface* direct = new AObjectClass<AIODirectInterface>(&parameter);
    ABucket parameters;
    parameters.Set(kIODeviceURIKey, trvutils::AQVString("usb://Varnholt/DP-1"));
    parameters.Set(kIOStdOutFdKey, ends[1]);
    parameters.Set(kIOTypeKey, kIOTypeUniCUPS);
    parameters.Set(kIOTeeOutFdKey, -1);
    direct->Open(parameters);
    {
        ACommandSender sender(direct, nullptr, nullptr);
        sender.Send(ListOf(std::string(100000, 'p')));
        EXPECT_EQ(CodeOf([&] { sender.Flush(true); }), io::kIOWriteErr);
    }
    direct->Release();
    ::close(ends[1]);
}

TEST(CommandSender, ABufferedInterfaceGetsEverySectionAsItIs)
{
    Fixture f(true);
    ACommandSectionList list = ListOf("one");
    static char const two[] = "two";
    list.AppendNonOwning(two, 3);
    f.sender.Send(list);
    f.sender.SendPageEndMarker(1);
    f.sender.Flush(false);
    ASSERT_TRUE(f.record.WaitFor([&] { return f.record.lines.size() == 3; }));
    EXPECT_EQ(f.record.writes, (std::vector<std::string>{"one", "two"}));
    EXPECT_EQ(f.record.Lines(), (std::vector<std::string>{"lock", "PAGE: 1 1", "unlock"}));
}

TEST(CommandSender, KillEndsTheThreadWithoutWritingTheQueue)
{
    Fixture f;
    f.sender.Send(ListOf("never"));
    f.sender.Kill();
    f.sender.Send(ListOf("after"));
    // A drain after Kill ends once the thread has.
    f.sender.Flush(true);
    f.sender.Stop();
    EXPECT_TRUE(f.record.Sizes().empty());
}

// A printer that shows a recoverable error for good: its status cannot be
// read any more once the job has aborted its interface.
class CoverOpenInterpreter : public IStatusInterpreter {
public:
    long Retain() override { return 1; }
    long Release() override { return 1; }
    void UpdateStatus() override {}
    APrinterStatusInfo GetStatusInfo() override
    {
        return APrinterStatusInfo(5, 4, trvutils::AQVString("Cover open."), nullptr);
    }
    bool IsRecoverableErrorPending() override { return true; }
    void SetJobParameter(trvutils::AQVString const&) override {}
    bool IsPrinterReadyForJob() override { return true; }
    bool ShouldContinueReportStatus() override { return false; }
    trvutils::AQVString GetReportLevels() override { return trvutils::AQVString(); }
    void SetInternalError(std::int32_t) override {}
    std::int32_t GetInternalError() override { return 0; }
    void Init(IPrinterStatus*, IPrinterInformation*, IJobSettingsServer*) override {}
};

// The status reporter holds the sender's thread off before it reports a page
// while a recoverable error shows. A job that ends in such an error aborts
// its interface and kills the sender: the held thread must then end, or the
// job waits for it for ever.
TEST(CommandSender, KillEndsAThreadHeldByARecoverableError)
{
    Record record;
    StandInIO io(record);
    StandInNotification notification(record);
    CoverOpenInterpreter interpreter;
    auto* held = new AStatusReporterImpl(nullptr, &interpreter, &notification);
    AStatusReporter reporter(held);
    reporter.Start();
    auto const deadline = std::chrono::steady_clock::now() + kPatience;
    while (reporter.GetLastStatusInfo().GetEventType() != 4 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(1ms);
    ASSERT_EQ(reporter.GetLastStatusInfo().GetEventType(), 4);

    std::atomic<bool> ended{false};
    // A join that never returns cannot fail the test: the watchdog ends the
    // program instead.
    std::thread watchdog([&] {
        auto const limit = std::chrono::steady_clock::now() + kPatience;
        while (!ended && std::chrono::steady_clock::now() < limit)
            std::this_thread::sleep_for(1ms);
        if (!ended) {
            std::fprintf(stderr, "the killed sender's thread stayed held by the recoverable error\n");
            std::_Exit(1);
        }
    });
    {
        ACommandSender sender(&io, &notification, &reporter);
        sender.Send(ListOf("last"));
        sender.SendPageEndMarker(1);
        while (held->SendersInLockOutput() == 0 && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(1ms);
        EXPECT_EQ(held->SendersInLockOutput(), 1);
        sender.Kill();
    }
    ended = true;
    watchdog.join();
    EXPECT_EQ(record.Written(), "last");
}

}  // namespace
