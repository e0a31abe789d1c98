/*
 * Checks a registry that maps names to creator function pointers: registering, exact lookup,
 * listing, and creating through the stored pointer. Two plain functions serve as creators, so a
 * lookup is checked by comparing addresses. A small counted object shows what becomes of a created
 * reference when its initialiser throws. The lookups in the first test read the registry its step
 * table has filled, so the table must run first.
 */
#include <trvutils/ACreatorRegistry.h>

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace {

int MakeOne()
{
    return 1;
}
int MakeTwo()
{
    return 2;
}

using Creator = int (*)();

TEST(ACreatorRegistry, TheFirstRegistrationOfANameWinsAndNullsAreRefused)
{
    ACreatorRegistry<Creator> registry;
    struct Step {
        char const* name;
        Creator creator;
        bool registered;
    };
    Step const steps[] = {
        {"AQLMRenderer", &MakeOne, true}, {"AQLMRenderer", &MakeTwo, false},  // taken: the first creator stays
        {"aqlmrenderer", &MakeTwo, true},                                     // names are exact, case and all
        {nullptr, &MakeTwo, false},       {"ANullRenderer", nullptr, false}, {"", &MakeTwo, true},
    };
    for (Step const& step : steps)
        EXPECT_EQ(registry.Register(step.name, step.creator), step.registered) << (step.name ? step.name : "(null)");

    EXPECT_EQ(registry.Find("AQLMRenderer"), &MakeOne);
    EXPECT_EQ(registry.Find("aqlmrenderer"), &MakeTwo);
    // A name refused for its null creator leaves no entry behind.
    EXPECT_EQ(registry.Find("ANullRenderer"), nullptr);
    EXPECT_FALSE(registry.IsRegistered("ANullRenderer"));
    EXPECT_EQ(registry.Find(static_cast<char const*>(nullptr)), nullptr);
    // A name is looked up by its bytes, not up to a terminator.
    EXPECT_EQ(registry.Find(std::string_view("AQLMRendererX", 12)), &MakeOne);
    // The names come back sorted by byte, not in the order of registration: the empty name was
    // registered last but comes first, and 'A' sorts before 'a'.
    EXPECT_EQ(registry.GetNames(), (std::vector<std::string>{"", "AQLMRenderer", "aqlmrenderer"}));
}

TEST(ACreatorRegistry, CreateCallsTheCreatorWithTheArgumentsOrGivesNull)
{
    ACreatorRegistry<int* (*)(int*)> registry;
    ASSERT_TRUE(registry.Register("Same", [](int* n) { return n; }));
    int value = 7;
    EXPECT_EQ(registry.Create("Same", &value), &value);
    EXPECT_EQ(registry.Create(std::string("Other"), &value), nullptr);
}

// A counted object that tells how many references it holds.
struct Counted {
    long count = 1;
    long Release() { return --count; }
};

TEST(ACreatorRegistry, CreateInitialisedReleasesWhatItsInitialiserRefuses)
{
    // Static, because the creator below must convert to a plain function pointer and so can't
    // capture a local.
    static Counted made;
    ACreatorRegistry<Counted* (*)()> registry;
    ASSERT_TRUE(registry.Register("Counted", [] { return &made; }));

    int calls = 0;
    EXPECT_EQ(registry.CreateInitialised("Counted", [&](Counted&) { ++calls; }), &made);
    EXPECT_EQ(made.count, 1);

    EXPECT_THROW(registry.CreateInitialised("Counted", [&](Counted&) { throw std::runtime_error("refused"); }),
                 std::runtime_error);
    // The count was still 1 after the successful call, since that reference went to the caller.
    // The throwing call drops it to 0 and lets the exception through.
    EXPECT_EQ(made.count, 0);  // the reference Create gave is released

    EXPECT_EQ(registry.CreateInitialised("Missing", [&](Counted&) { ++calls; }), nullptr);
    // Still 1 from the first call: with no creator there is no object, so the initialiser isn't
    // run.
    EXPECT_EQ(calls, 1);
}

}  // namespace
