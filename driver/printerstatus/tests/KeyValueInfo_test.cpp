/*
 * Checks the sources of status values and the snapshot that reads them. The first tests fill a
 * dictionary-backed source by Merge and read it directly or through typed snapshot calls. The
 * later ones put a fake engine behind the plug-in source and count how often it is asked, updated
 * and released. That engine is a single shared instance, so each of its tests starts with Reset.
 */
#include <printerstatus/ADictionaryKeyValueInfo.h>
#include <printerstatus/APrinterStatusSnapshot.h>

#include <trvutils/AArray.h>
#include <trvutils/AMutex.h>
#include <trvutils/AQVException.h>

#include <CoreFoundation/CoreFoundation.h>

#include <gtest/gtest.h>

using trvutils::AArray;
using trvutils::ADictionary;
using trvutils::AQVString;

namespace {

// Merge adds to what is there and replaces equal keys, while Update empties the source, so its
// values have to be merged again afterwards.
TEST(ADictionaryKeyValueInfo, MergeSkipsNullsAndReplacesUpdateForgets)
{
    ADictionaryKeyValueInfo info;
    EXPECT_FALSE(info.ContainsKey(AQVString("a")));
    EXPECT_THROW(info.GetValue(AQVString("a")), trvutils::AQVNotFoundException);

    ADictionary values;
    values.SetData(AQVString("a"), AQVString("one"));
    // A null value counts as no value: the key must not appear in the source at all.
    values.SetDataAsCFType(AQVString("gone"), kCFNull);
    info.Merge(values);
    EXPECT_TRUE(info.ContainsKey(AQVString("a")));
    EXPECT_FALSE(info.ContainsKey(AQVString("gone")));

    ADictionary newer;
    newer.SetData(AQVString("a"), AQVString("two"));
    info.Merge(newer);
    EXPECT_TRUE(CFEqual(info.GetValue(AQVString("a")), CFSTR("two")));

    info.Update();
    EXPECT_FALSE(info.ContainsKey(AQVString("a")));
}

// One entry under "supplies" serves the array reads; the plain keys cover a string, a bool and a
// number.
TEST(APrinterStatusSnapshot, TypedReadsDefaultsAndArrays)
{
    ADictionaryKeyValueInfo info;
    ADictionary values;
    values.SetData(AQVString("state"), AQVString("kIdleState"));
    values.SetData(AQVString("ready"), true);
    values.SetData(AQVString("count"), 4);
    ADictionary entry;
    entry.SetData(AQVString("color"), AQVString("kPenColorK"));
    entry.SetData(AQVString("drop-volume"), 12);
    AArray entries;
    entries.Append(entry.Get());
    values.SetData(AQVString("supplies"), entries);
    info.Merge(values);

    trvutils::AMutex mutex(true);
    // The snapshot gets pointers to the source and the mutex, so both are declared before it and
    // outlive it.
    APrinterStatusSnapshot snapshot(&info, &mutex);
    APrinterStatusSnapshot copy(snapshot);  // the mutex is recursive
    EXPECT_EQ(snapshot.GetValueForKey<AQVString>(AQVString("state")), AQVString("kIdleState"));
    EXPECT_TRUE(snapshot.GetValueForKey<bool>(AQVString("ready")));
    EXPECT_EQ(copy.GetValueForKey<unsigned int>(AQVString("count")), 4u);
    // A value of the wrong type and a missing key fail with different exceptions, and a number is
    // not turned into a string on request.
    EXPECT_THROW(snapshot.GetValueForKey<bool>(AQVString("state")), trvutils::AQVBadParameterException);
    EXPECT_THROW(snapshot.GetValueForKey<AQVString>(AQVString("count")), trvutils::AQVBadParameterException);
    EXPECT_THROW(snapshot.GetValueForKey<AQVString>(AQVString("absent")), trvutils::AQVNotFoundException);
    // The Try variant answers a missing key with the given default instead of throwing.
    EXPECT_EQ(snapshot.TryGetValueForKey<AQVString>(AQVString("absent"), AQVString("dflt")), AQVString("dflt"));
    EXPECT_FALSE(snapshot.TryGetValueForKey<bool>(AQVString("absent"), false));

    EXPECT_EQ(snapshot.GetArraySize(AQVString("supplies")), 1u);
    EXPECT_TRUE(snapshot.ArrayItemContainsKey(AQVString("supplies"), 0, AQVString("drop-volume")));
    EXPECT_FALSE(snapshot.ArrayItemContainsKey(AQVString("supplies"), 0, AQVString("everyday-status")));
    EXPECT_EQ(snapshot.GetArrayValueForKey<int>(AQVString("supplies"), 0, AQVString("drop-volume")), 12);
    EXPECT_EQ(snapshot.GetArrayValueForKey<AQVString>(AQVString("supplies"), 0, AQVString("color")),
              AQVString("kPenColorK"));
    // The array has one entry, so index 1 is just past its end; that is a bad parameter, not a
    // value that was not found.
    EXPECT_THROW(snapshot.GetArrayValueForKey<int>(AQVString("supplies"), 1, AQVString("color")),
                 trvutils::AQVBadParameterException);
}

}  // namespace

// --- the plug-in's source --------------------------------------------------

#include <printerstatus/ADMFKeyValueInfo.h>

#include "FakeStatusEngine.h"

namespace {

using printerstatus_test::FakeStatusEngine;

// The source caches answers between updates and falls back to the last known value when the engine
// no longer gives one.
TEST(ADMFKeyValueInfo, AsksEachKeyOncePerUpdateAndKeepsLastValues)
{
    FakeStatusEngine& engine = FakeStatusEngine::Instance();
    engine.Reset();
    engine.SetValues("<key>printer-state</key><string>kPrintingState</string>");
    {
        ADMFKeyValueInfo source(AQVString("usb://x"), nullptr, ADictionary(), ADictionary(),
                                printerstatus_test::TestBundle());
        ASSERT_TRUE(source.IsValid());
        EXPECT_EQ(engine.CreatedJob().get(), nullptr);  // an empty job dictionary goes as null
        for (int i = 0; i < 3; ++i) {
            EXPECT_TRUE(source.ContainsKey(AQVString("printer-state")));
            EXPECT_FALSE(source.ContainsKey(AQVString("absent")));
        }
        // Three rounds of ContainsKey reach the engine just once.
        EXPECT_EQ(engine.Asks("printer-state"), 1);
        EXPECT_EQ(engine.Asks("absent"), 1);  // not answered: asked once too

        // The engine stops answering: the last value stays, asked once per update.
        engine.SetValues("");
        source.Update();
        EXPECT_EQ(engine.Updates(), 1);
        for (int i = 0; i < 2; ++i)
            EXPECT_TRUE(CFEqual(source.GetValue(AQVString("printer-state")), CFSTR("kPrintingState")));
        // One ask before the update and one after it; the second read after the update came from
        // the cache.
        EXPECT_EQ(engine.Asks("printer-state"), 2);
        // No earlier value exists for this key, so there is nothing to fall back on.
        EXPECT_THROW(source.GetValue(AQVString("absent")), trvutils::AQVNotFoundException);

        // A new answer wins over the last known value.
        engine.SetValues("<key>printer-state</key><string>kIdleState</string>");
        source.Update();
        EXPECT_TRUE(CFEqual(source.GetValue(AQVString("printer-state")), CFSTR("kIdleState")));
    }
    // The inner block has ended by now, and destroying the source released the engine exactly
    // once.
    EXPECT_EQ(engine.Releases(), 1);
}

// Three ways to have no engine: a bundle without the plug-in, an empty bundle, and the test bundle
// whose engine is refused.
TEST(ADMFKeyValueInfo, WithoutPlugInOrEngineNothingIsKnown)
{
    FakeStatusEngine& engine = FakeStatusEngine::Instance();
    engine.Reset();
    engine.SetValues("<key>printer-state</key><string>kIdleState</string>");
    engine.SetRefuseEngine(true);
    for (trvutils::ABundle const& bundle :
         {printerstatus_test::BundleWithoutPlugIn(), trvutils::ABundle(), printerstatus_test::TestBundle()}) {
        ADMFKeyValueInfo source(AQVString("usb://x"), nullptr, ADictionary(), ADictionary(), bundle);
        EXPECT_FALSE(source.IsValid());
        EXPECT_FALSE(source.ContainsKey(AQVString("printer-state")));
        EXPECT_THROW(source.GetValue(AQVString("printer-state")), trvutils::AQVNotFoundException);
        // Must do nothing harmful without an engine; the counts below show that the fake never saw
        // the call.
        source.Update();
    }
    // The fake does hold a value for this key, so the failed reads above come from the absent
    // engine and not from absent data.
    EXPECT_EQ(engine.Asks("printer-state"), 0);
    EXPECT_EQ(engine.Updates(), 0);
}

}  // namespace
