/*
 * Checks how interface factories are registered under a hashed name, looked up again and used to
 * create reference-counted objects. A factory registers itself when constructed and takes its
 * entry out when destroyed, so the tests declare theirs as locals and use names of their own.
 * Creation by name passes through the registry to a factory, which builds one object or, for an
 * aggregate, a chain of them. Two global counters record how many test objects are alive and how
 * many were closed while open, and so show leaks and missing closes.
 */
#include <trvutils/ABucket.h>
#include <io/ACRIOInterface.h>
#include <io/AHashKey.h>
#include <io/AIOClassFactory.h>
#include <io/AIOInterface.h>

#include <trvutils/AQVException.h>

#include <gtest/gtest.h>

#include "support/IOTestSupport.h"

#include <cstring>
#include <set>
#include <string>

namespace {

// Must be back at 0 when a test ends, because the tests compare it with absolute numbers.
int gAlive = 0;
int gClosedWhileOpen = 0;

class ACountedInterface : public AIOInterface {
public:
    explicit ACountedInterface(AConstructParam* p) : AIOInterface(p) { ++gAlive; }
    ~ACountedInterface() override { --gAlive; }
    void Close() override
    {
        // Asked before the base class closes, so that only a Close that meets an open object is
        // counted.
        if (IsOpen())
            ++gClosedWhileOpen;
        AIOInterface::Close();
    }
};

class AOtherInterface : public ACountedInterface {
public:
    using ACountedInterface::ACountedInterface;
};

class AFailingInterface : public ACountedInterface {
public:
    // The base part is complete when this throws, so its destructor still runs and gAlive goes up
    // and down by one. A failed construction leaves the counter balanced.
    explicit AFailingInterface(AConstructParam* p) : ACountedInterface(p)
    {
        throw trvutils::AQVInternalException("construction failed");
    }
};

// In the high-byte case the hash starts as -1 in 64 bits. Its bits 0xF0000000 are folded back as
// 0xF0 and then cleared, while the bits above the low 32 stay set.
TEST(AHashKey, HashesLikeTheElfSymbolHash)
{
    EXPECT_EQ(AHashKey::Hash("A"), 65u);
    // Each character is added to sixteen times the hash so far: 65 * 16 + 66 = 1106.
    EXPECT_EQ(AHashKey::Hash("AB"), 1106u);
    EXPECT_EQ(AHashKey::Hash(nullptr), 0u);
    EXPECT_EQ(AHashKey::Hash(""), 0u);
    // A high byte is taken as a negative number.
    EXPECT_EQ(AHashKey::Hash("\xff"), static_cast<std::uint64_t>(-1) ^ 0xF0000000u ^ 0xF0u);
}

TEST(ACRIOInterface, TheTwelveNamesAreRegisteredWithoutCollision)
{
    char const* const names[] = {"AIOInterface",
                                 "AIOBufferedInterface",
                                 "AIOUSBInterface",
                                 "AIOBluetoothInterface",
                                 "AIOWendrelInterface",
                                 "AIORendezvousInterface",
                                 "AIOAppleTalkInterface",
                                 "AIOThreadedUSBInterfaceFactory",
                                 "AIOThreadedBluetoothInterfaceFactory",
                                 "AIOThreadedWendrelInterfaceFactory",
                                 "AIOThreadedRendezvousInterfaceFactory",
                                 "AIOThreadedATInterfaceFactory"};
    // Equal hashes collapse in the set, so a size of 12 proves there is no collision. Two names
    // with one hash would replace each other in the registry.
    std::set<std::uint64_t> hashes;
    for (char const* name : names) {
        hashes.insert(AHashKey::Hash(name));
        char const* key = nullptr;
        ACRIOInterface::Find(name)->GetKey(&key);
        EXPECT_STREQ(key, name);
    }
    EXPECT_EQ(hashes.size(), 12u);
}

TEST(AHashKey, EmptyKeysAreRefused)
{
    // The cast gives both list elements one type; a bare nullptr next to a string literal would
    // not compile here.
    for (char const* text : {static_cast<char const*>(nullptr), ""}) {
        try {
            AHashKey key(text);
            FAIL();
        } catch (trvutils::AQVBadParameterException const& e) {
            EXPECT_EQ(MessageOf(e), "Empty key passed to 'AHashKey::AHashKey()'");
        }
    }
}

// Create reports an empty name as not registered, not with the bad-parameter error that AHashKey
// raises for an empty key. Find has a message of its own that does not give the name.
TEST(ACRIOInterface, UnknownAndEmptyNamesAreNotRegistered)
{
    for (char const* name : {"", "ANoSuchInterface"}) {
        try {
            ACRIOInterface::Create(trvutils::AQVString(name), nullptr, nullptr, nullptr);
            FAIL() << name;
        } catch (trvutils::AQVNotFoundException const& e) {
            EXPECT_EQ(MessageOf(e), std::string("ACRIOInterface::Create - not registered: ") + name);
        }
    }
    try {
        ACRIOInterface::Find("ANoSuchInterface");
        FAIL();
    } catch (trvutils::AQVNotFoundException const& e) {
        EXPECT_EQ(MessageOf(e), "No requested Class Factory");
    }
    try {
        ACRIOInterface::Register("X", nullptr);
        FAIL();
    } catch (trvutils::AQVBadParameterException const& e) {
        EXPECT_EQ(MessageOf(e), "NULL pointer for inserted Class Factory");
    }
}

TEST(ACRIOInterface, TheBaseClassIsRegistered)
{
    IIOInterface* object = ACRIOInterface::Create(trvutils::AQVString("AIOInterface"), nullptr, nullptr, nullptr);
    ASSERT_NE(object, nullptr);
    // The caller receives the only reference, so a single Release brings the count to 0.
    EXPECT_EQ(object->GetRefCount(), 1);
    EXPECT_EQ(object->GetHoldBackSize(), 16u);
    EXPECT_EQ(object->Release(), 0);
}

TEST(ACRIOInterface, ASecondFactoryOfTheSameHashReplacesTheFirst)
{
    AClassFactory<ACountedInterface> first("TestDuplicate");
    {
        // The inner scope ends the second factory's life while the first still exists.
        AClassFactory<AOtherInterface> second("TestDuplicate");
        EXPECT_EQ(ACRIOInterface::Find("TestDuplicate"), &second);
        IIOInterface* object = ACRIOInterface::CreateObject("TestDuplicate", nullptr);
        EXPECT_NE(dynamic_cast<AOtherInterface*>(object), nullptr);
        object->Release();
    }
    // The second factory unregistered the one entry when it went.
    EXPECT_THROW(ACRIOInterface::Find("TestDuplicate"), trvutils::AQVNotFoundException);
    // The first factory has lost its entry by now; releasing it must still work and leave it
    // unregistered.
    first.Release(0);
    EXPECT_FALSE(first.IsRegistered());
}

TEST(ACRIOInterface, AnAggregateBuildsAChainAndReleasesItWhenAStepFails)
{
    AClassFactory<ACountedInterface> counted("TestCounted");
    AClassFactory<AFailingInterface> failing("TestFailing");
    static char const* const good[] = {"TestCounted", "TestCounted", "TestCounted"};
    // Two objects exist when the third step throws, so gAlive returns to 0 only if the partial
    // chain is released.
    static char const* const bad[] = {"TestCounted", "TestCounted", "TestFailing"};
    static char const* const missing[] = {"TestMissing"};
    AAggregateClassFactory goodChain("TestGoodChain", good, 3);
    AAggregateClassFactory badChain("TestBadChain", bad, 3);
    AAggregateClassFactory missingChain("TestMissingChain", missing, 1);
    AAggregateClassFactory emptyChain("TestEmptyChain", nullptr, 0);

    IIOInterface* head = ACRIOInterface::Create(trvutils::AQVString("TestGoodChain"), nullptr, nullptr, nullptr);
    ASSERT_NE(head, nullptr);
    EXPECT_EQ(gAlive, 3);
    ASSERT_NE(head->GetNextInterface(), nullptr);
    // The count of 1 shows that a successor is held by its predecessor alone, which is why
    // releasing the head frees all three.
    EXPECT_EQ(head->GetNextInterface()->GetRefCount(), 1);
    ASSERT_NE(head->GetNextInterface()->GetNextInterface(), nullptr);
    EXPECT_EQ(head->GetNextInterface()->GetNextInterface()->GetNextInterface(), nullptr);
    head->Release();
    EXPECT_EQ(gAlive, 0);

    try {
        ACRIOInterface::Create(trvutils::AQVString("TestBadChain"), nullptr, nullptr, nullptr);
        FAIL();
    } catch (trvutils::AQVNotFoundException const& e) {
        // The constructor's own exception does not reach the caller: a failed step looks the same
        // as an unknown name.
        EXPECT_EQ(MessageOf(e), "ACRIOInterface::Create - not registered: TestBadChain");
    }
    EXPECT_EQ(gAlive, 0);

    try {
        ACRIOInterface::Create(trvutils::AQVString("TestMissingChain"), nullptr, nullptr, nullptr);
        FAIL();
    } catch (trvutils::AQVNotFoundException const& e) {
        EXPECT_EQ(MessageOf(e), "ACRIOInterface::Create - not registered: TestMissingChain");
    }
    // A chain without steps is no error for CreateObject; it yields a null pointer.
    EXPECT_EQ(ACRIOInterface::CreateObject("TestEmptyChain", nullptr), nullptr);
}

TEST(ACRIOInterface, TheLastReleaseClosesAnOpenObject)
{
    AClassFactory<ACountedInterface> counted("TestOpen");
    IIOInterface* object = ACRIOInterface::CreateObject("TestOpen", nullptr);
    ABucket parameters;
    object->Open(parameters);
    EXPECT_EQ(object->Retain(), 2);
    EXPECT_EQ(object->Release(), 1);
    // The count went 1, 2, 1 so far, and giving up a reference that is not the last must leave the
    // object open.
    EXPECT_EQ(gClosedWhileOpen, 0);
    EXPECT_EQ(object->Release(), 0);
    EXPECT_EQ(gClosedWhileOpen, 1);
    EXPECT_EQ(gAlive, 0);
}

}  // namespace
