/*
 * Exercises a settings container that is assembled from others. Reads walk the reading list in
 * order until a container has a usable answer, and writes go to a separate writing list, either up
 * to the first container that accepts or to all of them. The parts are job dictionaries, built
 * from Options so that a test can inspect what was written, and in one test a container over a PPD
 * file. A compound can itself be part of another, which the last test uses to get a writer that
 * refuses.
 */
#include "ContainerModel.h"

#include <printerdb/ACompoundSettingsContainer.h>
#include <printerdb/AJobDictionarySettingsContainer.h>
#include <printerdb/APPDFileSettingsContainer.h>
#include <queueppd/QueuePPD.h>
#include <testsupport/TempFolder.h>
#include <testsupport/TreePaths.h>

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

using namespace containers_test;

// The container works on the dictionary that the Options hold, so a write made through it is
// visible afterwards in Options::Has.
Ptr<trv::ISettingsContainer> Job(Options const& options)
{
    return Ptr<trv::ISettingsContainer>(AJobDictionarySettingsContainer::Create(options.Get()), false);
}

// Takes the reading list first and the writing list second. Both are plain pointers, so callers
// keep their own Ptr to each part while the compound is in use.
Ptr<ACompoundSettingsContainer> Compound(std::vector<trv::ISettingsContainer*> const& reading,
                                         std::vector<trv::ISettingsContainer*> const& writing, bool writeToAll)
{
    return Ptr<ACompoundSettingsContainer>(ACompoundSettingsContainer::Create(reading, writing, writeToAll), false);
}

TEST(CompoundContainer, ReadsInOrderAndFallsThroughToThePPD)
{
    std::string const path = testsupport::SourcePath(CONTAINERS_TEST_DATA) + "/installed.ppd";
    std::string why;
    // The PPD container is given the address of this object, so it is declared outside the block
    // and outlives the containers made inside.
    std::optional<QueuePPD> const ppd = QueuePPD::Read(testsupport::ReadFile(path), why);
    ASSERT_TRUE(ppd) << why;
    {
        Model model;
        trv::ISetting* duplexer = model.Boolean("QVAutoDuplexerInstalled");
        trv::ISetting* pens = model.Strings("QVPenConfig", {"black-and-color", "black-only"});
        // The job dictionary keeps this setting under the key "OutputMode", not under the
        // setting's own name.
        trv::ISetting* quality = model.Strings("QVPrintQuality", {"normal", "best"});
        Options options;
        // The job names the duplexer with a text that is no value of it.
        options.Text("QVAutoDuplexerInstalled", "maybe").Text("OutputMode", "normal");
        Ptr<trv::ISettingsContainer> job = Job(options);
        Ptr<trv::ISettingsContainer> fromPPD(APPDFileSettingsContainer::Create(&*ppd), false);
        Ptr<ACompoundSettingsContainer> compound = Compound({job.Get(), fromPPD.Get()}, {}, false);
        ASSERT_NE(compound.Get(), nullptr);

        EXPECT_TRUE(compound->ContainsSetting(*duplexer));
        // "maybe" is no value of the duplexer, so the job's entry counts as no answer and the PPD
        // supplies "true".
        EXPECT_EQ(Take(compound->GetSettingValue(*duplexer)), "true");
        EXPECT_TRUE(compound->ContainsSetting(*pens));
        // The job has no entry for the pens at all, so this also comes from the PPD.
        EXPECT_EQ(Take(compound->GetSettingValue(*pens)), "black-only");
        EXPECT_EQ(Take(compound->GetSettingValue(*quality)), "normal");
        trv::AQVString const key("QVPenConfig");
        EXPECT_TRUE(compound->Contains(key.GetCFString()));
        // Presence of a key and a raw value for it are separate questions: the PPD container knows
        // the key but has no dictionary value to hand out.
        EXPECT_EQ(compound->GetValue(key.GetCFString()), nullptr);

        // Without a writing list every write answers false and changes nothing.
        Ptr<trv::ISettingValue> best(StringValue("best"), false);
        EXPECT_FALSE(compound->SetSettingValue(*quality, best.Get()));
        EXPECT_FALSE(compound->RemoveValue(trv::AQVString("OutputMode").GetCFString()));
        EXPECT_EQ(options.TextOf("OutputMode"), "normal");
    }
}

// When both dictionaries hold an entry, the order of the reading list decides. A key found only in
// the second one is still seen.
TEST(CompoundContainer, FirstReadingContainerWins)
{
    Model model;
    trv::ISetting* quality = model.Strings("QVPrintQuality", {"normal", "best"});
    Options first;
    Options second;
    first.Text("OutputMode", "best").Number("n", 1);
    second.Text("OutputMode", "normal").Number("n", 2).Text("only", "x");
    Ptr<trv::ISettingsContainer> a = Job(first);
    Ptr<trv::ISettingsContainer> b = Job(second);
    Ptr<ACompoundSettingsContainer> compound = Compound({a.Get(), b.Get()}, {}, false);
    EXPECT_EQ(Take(compound->GetSettingValue(*quality)), "best");
    // Compares pointers: the result must be the very object stored in the first dictionary, the
    // number 1 and not the 2 of the second.
    EXPECT_EQ(compound->GetValue(trv::AQVString("n").GetCFString()), CFDictionaryGetValue(first.Get(), CFSTR("n")));
    EXPECT_TRUE(compound->Contains(trv::AQVString("only").GetCFString()));
    EXPECT_FALSE(compound->Contains(trv::AQVString("neither").GetCFString()));
    EXPECT_EQ(compound->GetReadingList().size(), 2u);

    // A compound without any parts can still be created; it contains nothing and answers null.
    Ptr<ACompoundSettingsContainer> empty = Compound({}, {}, true);
    EXPECT_FALSE(empty->Contains(trv::AQVString("n").GetCFString()));
    EXPECT_EQ(empty->GetSettingValue(*quality), nullptr);
    EXPECT_FALSE(empty->ContainsSetting(*quality));
}

TEST(CompoundContainer, WritesFollowTheWriteToAllFlag)
{
    struct Case {
        bool writeToAll;
        bool firstRefuses;  // the first writer is the PPD-less refusing compound
        bool writtenFirst;
        bool writtenSecond;
    };
    // Without the flag, writing stops at the first container that accepts, not at the first one
    // asked, so a refusing first writer passes the write on to the second. With the flag every
    // writer is tried, and one success is enough for the call to answer true.
    Case const cases[] = {
        {false, false, true, false},
        {true, false, true, true},
        {false, true, false, true},
        {true, true, false, true},
    };
    for (Case const& c : cases) {
        // The trace shows the two flags as digits: "01" is the case that stops at the first
        // success and has a refusing first writer.
        SCOPED_TRACE(std::to_string(c.writeToAll) + std::to_string(c.firstRefuses));
        Model model;
        trv::ISetting* quality = model.Strings("QVPrintQuality", {"normal", "best"});
        Options first;
        Options second;
        Ptr<trv::ISettingsContainer> a = Job(first);
        Ptr<trv::ISettingsContainer> b = Job(second);
        // Its empty writing list makes this compound refuse every write, so the dictionary behind
        // it stays empty.
        Ptr<ACompoundSettingsContainer> refusing = Compound({a.Get()}, {}, false);
        trv::ISettingsContainer* firstWriter = c.firstRefuses ? refusing.Get() : a.Get();
        Ptr<ACompoundSettingsContainer> compound = Compound({}, {firstWriter, b.Get()}, c.writeToAll);

        Ptr<trv::ISettingValue> best(StringValue("best"), false);
        EXPECT_TRUE(compound->SetSettingValue(*quality, best.Get()));
        EXPECT_EQ(first.Has("OutputMode"), c.writtenFirst);
        EXPECT_EQ(second.Has("OutputMode"), c.writtenSecond);
        // The writing list is asked whether a setting is there.
        EXPECT_TRUE(compound->ContainsSetting(*quality));
        // Values come from the reading list alone. It is empty here, so the value just written
        // cannot be read back through the compound.
        EXPECT_EQ(compound->GetSettingValue(*quality), nullptr);

        // Removal follows the same rule as writing, so it reaches each dictionary that received
        // the value and leaves both without it.
        EXPECT_TRUE(compound->RemoveValue(trv::AQVString("OutputMode").GetCFString()));
        EXPECT_FALSE(first.Has("OutputMode"));
        EXPECT_FALSE(second.Has("OutputMode"));
    }
}

}  // namespace
