/*
 * Drives a direct I/O interface over a fake data layer, so that a write can be made to block, fail
 * or be aborted at a chosen moment. The test and the fake layers share one LayerState: the test
 * closes the gate or sets an error code, the layer's write waits or throws accordingly, and the
 * bytes that get through are collected for comparison. A failure is checked on two routes, the
 * code raised at the caller and the internal error left in the interpreter. The interface comes
 * out of the fixture's set-up unopened, so a test that wants to transfer data opens it first.
 */
#include <io/ABasicIO.h>
#include <trvutils/ABucket.h>
#include <io/AIOClassFactory.h>
#include <io/AIODirectInterface.h>
#include <io/IIOStatusInterpreter.h>
#include <io/IOErrors.h>
#include <io/IOKeys.h>

#include <trvutils/AQVException.h>

#include <gtest/gtest.h>

#include "support/IOTestSupport.h"

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace {

// What the fake data layers of one test share.
struct LayerState {
    std::mutex mutex;
    // Signalled when a write starts, when the gate opens and on an abort. The layer's write and
    // WaitForWrites wait on it with different predicates, which is why it is notified with
    // notify_all.
    std::condition_variable changed;
    std::string written;
    bool gateOpen = true;  // writes block while closed
    // Nothing sets this back, so after an abort each later write in the same test throws.
    bool aborted = false;
    // Counts writes on entry, including those that then block or fail, and is not reset. A second
    // wait in one test must therefore ask for 2, not 1.
    int writesStarted = 0;
    std::int32_t writeError = 0;
    std::int32_t readError = 0;
    int opens = 0;
};

class FakeLayer : public IBasicIOImpl {
public:
    explicit FakeLayer(std::shared_ptr<LayerState> state) : state_(std::move(state)) {}
    // The clone shares the state instead of starting a new one, so the test steers and observes
    // whichever layer the interface ends up using.
    std::unique_ptr<IBasicIOImpl> CloneEmpty() const override { return std::make_unique<FakeLayer>(state_); }
    void Open(ABucket&) override
    {
        std::lock_guard<std::mutex> lock(state_->mutex);
        ++state_->opens;
    }
    void Close() override {}
    void Flush() override {}
    void Abort() override
    {
        std::lock_guard<std::mutex> lock(state_->mutex);
        state_->aborted = true;
        state_->changed.notify_all();
    }
    void WriteToDevice(void const* data, std::size_t length) override
    {
        std::unique_lock<std::mutex> lock(state_->mutex);
        // Counted and announced before the wait below, so a test can tell that a write has reached
        // the gate while it is still blocked.
        ++state_->writesStarted;
        state_->changed.notify_all();
        // The wait gives up the mutex, which lets OpenGate and Abort take it to change the state.
        state_->changed.wait(lock, [&] { return state_->gateOpen || state_->aborted; });
        // Checked ahead of the other outcomes: an aborted write throws and leaves no bytes, even
        // if the gate was opened as well.
        if (state_->aborted)
            io::ThrowIOError(io::kIONotOpenErr, "cut short");
        if (state_->writeError != 0)
            io::ThrowIOError(state_->writeError, "write failed");
        state_->written.append(static_cast<char const*>(data), length);
    }
    // A read either throws the error that was set or reports zero bytes; the buffer is not
    // touched.
    void ReadFromDevice(void*, std::size_t* length) override
    {
        std::lock_guard<std::mutex> lock(state_->mutex);
        if (state_->readError != 0)
            io::ThrowIOError(state_->readError, "read failed");
        *length = 0;
    }
    void GetStatus(trvutils::AQVString&) override {}
    void GetAttribute(trvutils::AQVString const&, trvutils::AQVString&) override {}
    void DeliverCancelSignal(bool) override {}
    bool IsOpened() override { return true; }

private:
    std::shared_ptr<LayerState> state_;
};

class FakeInterpreter : public IIOStatusInterpreter {
public:
    bool IsRecoverableErrorPending() override { return recoverable.load(); }
    void SetInternalError(std::int32_t code) override { internalError.store(code); }
    std::int32_t GetInternalError() override { return internalError.load(); }
    // Atomic because a helper thread clears it while ToDevice is still running on the main thread.
    std::atomic<bool> recoverable{false};
    std::atomic<std::int32_t> internalError{0};
};

// A direct interface with a one-second write time-out and the USB-like
// maps: 268435459 written is -9783, -9780 read is -9784.
class ATestDirectInterface : public AIODirectInterface {
public:
    using AIODirectInterface::AIODirectInterface;
    // In microseconds: 1000000 is the one second that the time-out test has to outlast.
    std::uint64_t GetWriteTimeout() const override { return 1000000; }
    std::uint64_t GetIOTimeout() const override { return 20000000; }
    std::int32_t MapWriteError(std::int32_t code) const override { return code == 268435459 ? io::kIOWriteErr : code; }
    std::int32_t MapReadError(std::int32_t code) const override { return code == -9780 ? io::kIOReadMappedErr : code; }
};

class DirectInterface : public ::testing::Test {
protected:
    void SetUp() override
    {
        basicIO_ = ABasicIO(std::make_unique<FakeLayer>(state_));
        ACRIOInterface::AConstructParam parameter{&interpreter_, nullptr, &basicIO_};
        // Starts with one reference, which TearDown gives back.
        io_ = new AObjectClass<ATestDirectInterface>(&parameter);
    }
    void TearDown() override
    {
        // Opened first, so that no write is left waiting at the gate when the interface is
        // released. The interface goes before interpreter_ and basicIO_, to which it was given
        // pointers.
        OpenGate();
        io_->Release();
    }
    void OpenGate()
    {
        std::lock_guard<std::mutex> lock(state_->mutex);
        state_->gateOpen = true;
        state_->changed.notify_all();
    }
    void CloseGate()
    {
        std::lock_guard<std::mutex> lock(state_->mutex);
        state_->gateOpen = false;
    }
    // Returns once n writes have entered the layer since the test began. There is no time limit,
    // so a write that does not arrive hangs the test.
    void WaitForWrites(int n)
    {
        std::unique_lock<std::mutex> lock(state_->mutex);
        state_->changed.wait(lock, [&] { return state_->writesStarted >= n; });
    }
    std::string Written()
    {
        std::lock_guard<std::mutex> lock(state_->mutex);
        return state_->written;
    }
    void Open()
    {
        ABucket parameters;
        io_->Open(parameters);
        unsigned long long timeout = 0;
        // The bucket was passed in empty, so the value found is the one the interface put there:
        // its own GetIOTimeout().
        ASSERT_TRUE(parameters.FindNoThrow(kIOTimeoutKey, timeout));
        EXPECT_EQ(timeout, 20000000u);
    }

    std::shared_ptr<LayerState> state_ = std::make_shared<LayerState>();
    ABasicIO basicIO_;
    FakeInterpreter interpreter_;
    IIOInterface* io_ = nullptr;
};

TEST_F(DirectInterface, WritesReachTheDataLayerInOrder)
{
    Open();
    io_->ToDevice("abc", 3, 0);
    io_->ToDevice("def", 3, 0);
    // Read with no wait in between: ToDevice must not return before its bytes have reached the
    // layer.
    EXPECT_EQ(Written(), "abcdef");
    EXPECT_EQ(CodeOf([&] { io_->ToDevice(nullptr, 3, 0); }), io::kIOWriteErr);
    EXPECT_EQ(CodeOf([&] { io_->ToDevice("x", 0, 0); }), io::kIOWriteErr);
    EXPECT_EQ(CodeOf([&] { io_->FromDevice(nullptr, nullptr); }), io::kIOReadErr);
    EXPECT_THROW(io_->SetNextInterface(nullptr), trvutils::AQVInternalException);
    io_->Close();
    EXPECT_FALSE(io_->IsOpen());
}

TEST_F(DirectInterface, FailuresAreMappedAndLaterWritesRaiseAtOnce)
{
    Open();
    state_->writeError = 268435459;
    EXPECT_EQ(CodeOf([&] { io_->ToDevice("abc", 3, 0); }), io::kIOWriteErr);
    EXPECT_EQ(interpreter_.GetInternalError(), io::kCommunicationFailedError);
    // Cleared so that the next check proves the second failure reports the error again.
    interpreter_.SetInternalError(0);
    // The writer has ended: the next write raises without waiting.
    EXPECT_EQ(CodeOf([&] { io_->ToDevice("def", 3, 0); }), io::kIOWriteErr);
    EXPECT_EQ(interpreter_.GetInternalError(), io::kCommunicationFailedError);

    interpreter_.SetInternalError(0);
    state_->readError = -9780;
    char buffer[4];
    std::size_t length = sizeof buffer;
    EXPECT_EQ(CodeOf([&] { io_->FromDevice(buffer, &length); }), io::kIOReadMappedErr);
    EXPECT_EQ(interpreter_.GetInternalError(), io::kCommunicationFailedError);
}

TEST_F(DirectInterface, AWriteToAClosedInterfaceIsALossUnlessCancelled)
{
    EXPECT_EQ(CodeOf([&] { io_->ToDevice("abc", 3, 0); }), io::kIONotOpenErr);
    // After a cancel the same write is dropped silently: no error is raised and no byte reaches
    // the layer.
    io_->DeliverCancelSignal(true);
    EXPECT_EQ(CodeOf([&] { io_->ToDevice("abc", 3, 0); }), 0);
    EXPECT_EQ(Written(), "");
}

TEST_F(DirectInterface, ATimeOutWaitsWhileTheUserCanClearTheError)
{
    Open();
    CloseGate();
    interpreter_.recoverable = true;
    std::thread user([&] {
        // Starts the 1500 ms only when the write is blocked, so the one-second time-out surely
        // passes once while the error counts as recoverable.
        WaitForWrites(1);
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        // The gate opens before the flag is cleared. In the other order a time-out could fall
        // between the two and fail the write.
        OpenGate();
        interpreter_.recoverable = false;
    });
    EXPECT_EQ(CodeOf([&] { io_->ToDevice("abc", 3, 0); }), 0);
    user.join();
    EXPECT_EQ(Written(), "abc");
    EXPECT_EQ(interpreter_.GetInternalError(), 0);

    // The flag is now false, so the same blocked write fails at its time-out instead of waiting
    // on.
    CloseGate();
    EXPECT_EQ(CodeOf([&] { io_->ToDevice("def", 3, 0); }), io::kIOWriteTimeoutErr);
    EXPECT_EQ(interpreter_.GetInternalError(), io::kCommunicationFailedError);
    // The timed-out bytes still go out once the device takes them.
    OpenGate();
    io_->ToDevice("ghi", 3, 0);
    EXPECT_EQ(Written(), "abcdefghi");
}

TEST_F(DirectInterface, CloseLetsABlockedWriteFinishAndAbortEndsIt)
{
    Open();
    CloseGate();
    std::thread writer([&] { EXPECT_EQ(CodeOf([&] { io_->ToDevice("abc", 3, 0); }), 0); });
    WaitForWrites(1);
    std::thread closer([&] { io_->Close(); });
    // Gives Close time to start while the write is blocked; 50 ms stays well below the one-second
    // write time-out.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    OpenGate();
    closer.join();
    writer.join();
    EXPECT_EQ(Written(), "abc");

    Open();
    CloseGate();
    std::thread aborted([&] { EXPECT_EQ(CodeOf([&] { io_->ToDevice("def", 3, 0); }), 0); });
    WaitForWrites(2);
    // The layer's write throws kIONotOpenErr here, yet the caller must see neither an error nor an
    // internal error code.
    io_->Abort();
    aborted.join();
    EXPECT_EQ(Written(), "abc");
    EXPECT_EQ(interpreter_.GetInternalError(), 0);
}

}  // namespace

namespace {

TEST_F(DirectInterface, AUSBWriteFailureReachesTheWriterAsAWriteError)
{
    // Created by its registered name instead of the fixture's class, but over the same basicIO_,
    // so state_ still steers the writes. The error mapping tested is thus not the one in
    // ATestDirectInterface.
    IIOInterface* usb = ACRIOInterface::Create(trvutils::AQVString("AIOThreadedUSBInterfaceFactory"), nullptr,
                                               &basicIO_, &interpreter_);
    ABucket parameters;
    usb->Open(parameters);
    state_->writeError = -536870165;
    EXPECT_EQ(CodeOf([&] { usb->ToDevice("abc", 3, 0); }), io::kIOWriteErr);
    EXPECT_EQ(interpreter_.GetInternalError(), io::kCommunicationFailedError);
    usb->Release();
}

}  // namespace
