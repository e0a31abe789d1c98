#include <trvutils/ABucket.h>
#include <io/ACRIOInterface.h>
#include <io/AIOClassFactory.h>
#include <io/AIOInterface.h>

#include <trvutils/AQVException.h>

#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <string>
#include <thread>

namespace {

struct Sizes {
    std::uint32_t capacity = 16;
    std::uint32_t holdBack = 4;
    std::uint32_t trickle = 1;
    std::uint64_t interval = 180000000;
};

// The end of the chain: records what reaches it.
class ARecordingInterface : public AIOInterface {
public:
    explicit ARecordingInterface(AConstructParam* p) : AIOInterface(p) {}
    void ToDevice(void const* data, std::size_t length, std::uint32_t) override
    {
        std::lock_guard<std::mutex> lock(mutex_);
        received_.append(static_cast<char const*>(data), length);
    }
    std::uint32_t GetBufferSize() const override { return sizes.capacity; }
    std::uint32_t GetHoldBackSize() const override { return sizes.holdBack; }
    std::uint32_t GetTrickleSize() const override { return sizes.trickle; }
    std::uint64_t GetTrickleInterval() const override { return sizes.interval; }
    std::string Received()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return received_;
    }
    Sizes sizes;

private:
    std::mutex mutex_;
    std::string received_;
};

std::string Stream(std::size_t n, char first = 'a')
{
    std::string s;
    for (std::size_t i = 0; i < n; ++i)
        s += static_cast<char>(first + i % 26);
    return s;
}

class BufferedInterface : public ::testing::Test {
protected:
    void Open(Sizes const& sizes)
    {
        buffered_ = ACRIOInterface::Create(trvutils::AQVString("AIOBufferedInterface"), nullptr, nullptr, nullptr);
        auto* next = new AObjectClass<ARecordingInterface>(nullptr);
        next->sizes = sizes;
        buffered_->SetNextInterface(next);
        next->Release();
        next_ = next;
        ABucket parameters;
        buffered_->Open(parameters);
    }
    void Write(std::string const& s)
    {
        input_ += s;
        buffered_->ToDevice(s.data(), s.size(), 0);
    }
    void TearDown() override
    {
        if (buffered_ == nullptr)
            return;
        buffered_->Close();
        EXPECT_EQ(next_->Received(), input_);
        buffered_->Release();
    }
    template <class Test>
    bool WaitFor(Test test)
    {
        for (int i = 0; i < 500 && !test(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return test();
    }

    IIOInterface* buffered_ = nullptr;
    ARecordingInterface* next_ = nullptr;
    std::string input_;
};

TEST_F(BufferedInterface, CutsTheStreamSoThatItsLastBytesStayHeldBack)
{
    struct Case {
        std::size_t first, second;
        std::size_t sent;  // bytes passed on after both writes
    } const cases[] = {
        {10, 5, 0},   // below capacity: both appended
        {10, 6, 12},  // exactly capacity - fill: cut, n >= H
        {14, 2, 12},  // cut with n < H: the last 2 buffered bytes stay
        {3, 20, 19},  // n >= H: all buffered, then all but H of the new
        {15, 4, 15},  // n == H: the new write is what stays
    };
    for (Case const& c : cases) {
        Open(Sizes{});
        Write(Stream(c.first));
        Write(Stream(c.second, 'A'));
        EXPECT_EQ(next_->Received(), input_.substr(0, c.sent)) << c.first << "+" << c.second;
        buffered_->Flush(false);
        EXPECT_EQ(next_->Received(), input_.substr(0, input_.size() - std::min<std::size_t>(4, input_.size())))
            << c.first << "+" << c.second;
        TearDown();
        buffered_ = nullptr;
        input_.clear();
    }
}

TEST_F(BufferedInterface, TheTrickleSendsHeldBytesOnceEach)
{
    Sizes sizes;
    sizes.interval = 1000000;
    sizes.trickle = 2;
    Open(sizes);
    Write(Stream(20));
    EXPECT_EQ(next_->Received().size(), 16u);
    ASSERT_TRUE(WaitFor([&] { return next_->Received().size() >= 18; }));
    EXPECT_EQ(next_->Received(), input_.substr(0, next_->Received().size()));
}

TEST_F(BufferedInterface, ACutAfterTheTrickleDoesNotSendBytesTwice)
{
    Sizes sizes;
    sizes.interval = 1000000;
    sizes.trickle = 16;
    Open(sizes);
    Write(Stream(15));
    ASSERT_TRUE(WaitFor([&] { return next_->Received().size() == 15; }));
    // n < H with the held-back bytes already sent by the trickle.
    Write(Stream(2, 'A'));
    EXPECT_EQ(next_->Received(), input_.substr(0, 15));
}

TEST_F(BufferedInterface, OpeningWithoutANextInterfaceIsRefused)
{
    IIOInterface* lone = ACRIOInterface::Create(trvutils::AQVString("AIOBufferedInterface"), nullptr, nullptr, nullptr);
    ABucket parameters;
    EXPECT_THROW(lone->Open(parameters), trvutils::AQVInternalException);
    EXPECT_TRUE(lone->IsBuffered());
    lone->Release();
}

}  // namespace
