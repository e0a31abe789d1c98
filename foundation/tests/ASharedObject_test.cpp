/*
 * Checks reference-counted objects, the pointer that holds them, and the critical regions whose
 * behaviour depends on how many threads are registered. The object tests read the count from the
 * values Retain and Release return, and count live objects to see when one is deleted. The region
 * tests compare the global begin and end hooks with a snapshot, then let threads compete for one
 * lock word. Hooks and registrations belong to the whole process, so registrations must balance.
 */
#include <trvutils/ASharedObject.h>
#include <trvutils/CriticalRegion.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>

namespace {

// Thing implements only Value, so it stays abstract; ASharedObject<Thing> has to supply Retain and
// Release.
class IThing {
public:
    virtual long Retain() = 0;
    virtual long Release() = 0;
    virtual int Value() const = 0;
    virtual ~IThing() = default;
};

// A plain int, which is enough because the tests using it run on one thread; each sets it to 0
// first.
int gLive = 0;

class Thing : public IThing {
public:
    explicit Thing(int value, bool fail = false) : value_(value)
    {
        // Throws before the increment. No destructor runs for an object whose constructor threw,
        // so gLive stays balanced.
        if (fail)
            throw std::runtime_error("constructor failed");
        ++gLive;
    }
    ~Thing() override { --gLive; }
    int Value() const override { return value_; }

private:
    int value_;
};

TEST(ASharedObject, CountsFromOneAndDeletesAtZero)
{
    gLive = 0;
    IThing* thing = ASharedObject<Thing>::Create(7);
    ASSERT_NE(thing, nullptr);
    EXPECT_EQ(gLive, 1);
    EXPECT_EQ(thing->Value(), 7);
    EXPECT_EQ(thing->Retain(), 2);
    EXPECT_EQ(thing->Release(), 1);
    EXPECT_EQ(gLive, 1);
    EXPECT_EQ(thing->Release(), 0);
    EXPECT_EQ(gLive, 0);
}

TEST(ASharedObject, ThrowingConstructorGivesNull)
{
    gLive = 0;
    EXPECT_EQ(ASharedObject<Thing>::Create(1, true), nullptr);
    EXPECT_EQ(gLive, 0);  // and the leak checker sees no lost memory
}

TEST(ASharedObjectPtr, HoldsAdoptsAndResets)
{
    gLive = 0;
    IThing* raw = ASharedObject<Thing>::Create(3);
    ASSERT_NE(raw, nullptr);
    {
        ASharedObjectPtr<IThing> adopted(raw, false);  // takes over the creation count
        ASharedObjectPtr<IThing> copy = adopted;
        // A Retain and Release pair serves as a probe: it reads the count, here 2 for adopted and
        // copy, and leaves it unchanged.
        EXPECT_EQ(raw->Retain(), 3);
        EXPECT_EQ(raw->Release(), 2);

        copy.Reset(raw, true);  // the same object: count unchanged, still alive
        EXPECT_EQ(raw->Retain(), 3);
        EXPECT_EQ(raw->Release(), 2);
        EXPECT_EQ(copy->Value(), 3);

        ASharedObjectPtr<IThing> other(ASharedObject<Thing>::Create(4), false);
        copy = other;  // copy drops its reference to raw
        EXPECT_EQ(raw->Retain(), 2);
        EXPECT_EQ(raw->Release(), 1);
        EXPECT_EQ(gLive, 2);

        ASharedObjectPtr<IThing> moved = std::move(other);
        EXPECT_FALSE(other);
        EXPECT_EQ(moved.Get(), copy.Get());
    }
    EXPECT_EQ(gLive, 0);
}

struct HookState {
    QVCriticalRegionHook begin;
    QVCriticalRegionHook end;
};

HookState Hooks()
{
    return {__begin_critical_region, __end_critical_region};
}

bool IsPlain(HookState const& plain)
{
    return __begin_critical_region == plain.begin && __end_critical_region == plain.end;
}

// Registration state is process-wide: each test leaves the count at zero.
TEST(CriticalRegion, HooksFollowTheRegisteredCount)
{
    HookState const plain = Hooks();
    __qv_register_thread();
    EXPECT_TRUE(IsPlain(plain));
    __qv_register_thread();
    EXPECT_NE(__begin_critical_region, plain.begin);
    EXPECT_NE(__end_critical_region, plain.end);
    __qv_unregister_thread();
    EXPECT_TRUE(IsPlain(plain));
    __qv_unregister_thread();
    EXPECT_TRUE(IsPlain(plain));

    __qv_unregister_thread();  // below zero: the spin lock stays in force
    EXPECT_FALSE(IsPlain(plain));
    __qv_register_thread();  // back at zero, still spinning
    EXPECT_FALSE(IsPlain(plain));
    __qv_register_thread();  // the count was 0: plain again
    EXPECT_TRUE(IsPlain(plain));
    __qv_unregister_thread();
    EXPECT_TRUE(IsPlain(plain));
}

TEST(CriticalRegion, SecondRegisteredThreadMakesRegionsExclusive)
{
    HookState const plain = Hooks();
    std::int32_t word = 0;
    __qv_register_thread();

    std::atomic<bool> registered{false};
    std::atomic<bool> entered{false};
    std::atomic<bool> go{false};
    std::thread second([&] {
        __qv_register_thread();
        registered = true;
        while (!go)
            std::this_thread::yield();
        QVCriticalRegion region(&word);  // must wait for the main thread's region
        entered = true;
    });
    // The region below must begin after the second registration, when the hooks already exclude
    // other threads.
    while (!registered)
        std::this_thread::yield();
    EXPECT_FALSE(IsPlain(plain));

    {
        QVCriticalRegion region(&word);
        // Set while the region is held, so the second thread cannot try to enter any earlier.
        go = true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        EXPECT_FALSE(entered);
    }
    second.join();
    EXPECT_TRUE(entered);
    EXPECT_EQ(word, 0);

    // Counts changed from two threads under the hooks stay exact.
    long count = 0;
    auto bump = [&] {
        for (int i = 0; i < 200000; ++i) {
            QVCriticalRegion region(&word);
            // An ordinary long: overlapping regions could lose increments, and the total would
            // miss 2 x 200000.
            ++count;
        }
    };
    std::thread a(bump), b(bump);
    a.join();
    b.join();
    EXPECT_EQ(count, 400000);

    // One call is for this thread and one for the second thread, which ended without
    // unregistering.
    __qv_unregister_thread();
    __qv_unregister_thread();
    EXPECT_TRUE(IsPlain(plain));
}

}  // namespace
