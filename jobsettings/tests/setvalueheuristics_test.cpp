// Set-value heuristics run by the job settings when a source setting is set.
#include "heuristics/AJSSetValueHeuristics.h"

#include "SettingModel.h"

#include "settings/ISettingsGateway.h"
#include <trvutils/AQVException.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace test_support;
using trv::AQVString;

namespace {

// The class name comes as text, so a case table can choose the heuristic. The target may name a
// setting the model lacks: adding still works, and the outcome shows when the source is set.
void AddHeuristic(Model& m, char const* className, char const* source, char const* target)
{
    m.Job()->AddSetValueHeuristic(AQVString(className), AQVString(source), AQVString(target));
}

void SetRunning(Model& m, std::string const& code, std::string const& value)
{
    m.S(code)->SetValue(m.V(value), true, false);
}

TEST(SetValueHeuristics, TargetTakesItsDefaultWhenTheValueQualifies)
{
    struct Case {
        char const* heuristic;
        char const* sourceValue;
        bool resets;
    };
    // The value sRGB tells two heuristics apart: it leaves the target alone under the RGB one and
    // resets it under the not-grayscale one.
    Case const cases[] = {
        {"AJSSetValueSetDefaultHeuristic", "anything", true},
        {"AJSSetValueSetDefaultRGBHeuristic", "AdobeRGB", true},
        {"AJSSetValueSetDefaultRGBHeuristic", "sRGB", false},
        {"AJSSetValueSetDefaultNotGrayscaleHeuristic", "sRGB", true},
        {"AJSSetValueSetDefaultNotGrayscaleHeuristic", "grayscale", false},
        {"AJSSetValueACMHeuristic", "true", true},
        {"AJSSetValueACMHeuristic", "false", false},
        {"AJSSetValueSetDefaultIfNotCustomHeuristic", "sRGB", true},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(std::string(c.heuristic) + " " + c.sourceValue);
        Model m;
        m.Add("Source", {"start", "anything", "AdobeRGB", "sRGB", "grayscale", "true", "false"}, "start");
        m.Add("Target", {"default", "other"}, "default");
        AddHeuristic(m, c.heuristic, "Source", "Target");
        // The target must leave its default before the source is set. If it stayed at "default", a
        // reset and no reset would look the same.
        m.Set("Target", "other");
        SetRunning(m, "Source", c.sourceValue);
        EXPECT_EQ(m.Get("Target"), c.resets ? "default" : "other");
    }
}

// A code name made from UTF-16 units lends no 8-bit text: its UTF-8 is made
// in a cache of the string object, which must live while the text is read.
TEST(SetValueHeuristics, ACodeNameThatLendsNoTextIsReadWhileItLives)
{
    Model m;
    m.Add("Source", {"start", "true"}, "start");
    m.Add("Target", {"default", "other"}, "default");
    AddHeuristic(m, "AJSSetValueACMHeuristic", "Source", "Target");
    m.Set("Target", "other");

    unsigned short const units[] = {'t', 'r', 'u', 'e'};
    trv::ADictionary attributes;
    attributes.SetData(AQVString("CodeName"), AQVString(units, 4, trv::kQVStringCategoryImmutable));
    Ptr<trv::ISettingValue> value(trv::SettingValueFactory::CreateWithAttributes(AQVString("AStringValue"), attributes),
                                  false);
    // Written out instead of going through SetRunning, which takes 8-bit text and could not be
    // handed this value object. The flags are the same.
    m.S("Source")->SetValue(value.Get(), true, false);
    EXPECT_EQ(m.Get("Target"), "default");
}

TEST(SetValueHeuristics, SameAsSourceCopiesTheValueAndWeight)
{
    Model m;
    m.Add("Source", {"a", "b"}, "a");
    m.Add("Target", {"a", "b"}, "a");
    // The weight is put on the target and the source is given none, so the 30 read at the end must
    // have outlived the arrival of the value "b".
    m.S("Target")->SetIntegerAttribute(AQVString("SettingContainerWeightKey"), 30);
    AddHeuristic(m, "AJSSetValueSameAsSourceHeuristic", "Source", "Target");
    SetRunning(m, "Source", "b");
    EXPECT_EQ(m.Get("Target"), "b");
    EXPECT_EQ(m.S("Target")->GetWeight(), 30u);
}

TEST(SetValueHeuristics, PaperTypeAndSourceKeptApart)
{
    struct Case {
        char const* what;
        char const* setting;
        char const* value;
        char const* paperType;    // after
        char const* paperSource;  // after
        char const* startType;
        char const* startSource;
    };
    Case const cases[] = {
        {"Hagaki source turns automatic into plain", "TRVPaperSource", "Hagaki", "plain-paper", "Hagaki", "automatic",
         "Tray1"},
        {"automatic type moves Hagaki to Tray1", "QVPaperType", "automatic", "automatic", "Tray1", "plain-paper",
         "Hagaki"},
        {"colour management picks premium paper", "ColorMode", "colorsync", "qv-premium-plus-photo-paper", "Tray1",
         "automatic", "Tray1"},
        {"application-managed too", "ColorMode", "application-managed", "qv-premium-plus-photo-paper", "Tray1",
         "automatic", "Tray1"},
        {"other colour modes leave it", "ColorMode", "none", "automatic", "Tray1", "automatic", "Tray1"},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        Model m;
        // The third argument of Add is both the start value and the default. In the second case
        // the move from Hagaki to Tray1 is therefore no reset, since Hagaki is the default there.
        m.Add("QVPaperType", {"automatic", "plain-paper", "qv-premium-plus-photo-paper"}, c.startType);
        m.Add("TRVPaperSource", {"Tray1", "Hagaki"}, c.startSource);
        m.Add("ColorMode", {"start", "colorsync", "application-managed", "none"}, "start");
        // All three are added in each case, so one can set off another: Hagaki turns the type into
        // plain-paper, and the heuristic on the type then runs too and must leave Hagaki alone.
        AddHeuristic(m, "AJSSetValuePaperSourceAutomaticHeuristic", "TRVPaperSource", "QVPaperType");
        AddHeuristic(m, "AJSSetValuePaperTypeHagakiHeuristic", "QVPaperType", "TRVPaperSource");
        AddHeuristic(m, "AJSSetValueColorSyncAMCAutomaticHeuristic", "ColorMode", "QVPaperType");
        SetRunning(m, c.setting, c.value);
        EXPECT_EQ(m.Get("QVPaperType"), c.paperType);
        EXPECT_EQ(m.Get("TRVPaperSource"), c.paperSource);
    }
}

TEST(SetValueHeuristics, MissingPaperTypeIsReportedAfterTheValueWasSet)
{
    Model m;
    m.Add("TRVPaperSource", {"Tray1", "Hagaki"}, "Tray1");
    AddHeuristic(m, "AJSSetValuePaperSourceAutomaticHeuristic", "TRVPaperSource", "QVPaperType");
    // The heuristic runs once the source holds its new value, and a failure does not undo that: a
    // caller that catches the exception finds Hagaki set.
    EXPECT_THROW(SetRunning(m, "TRVPaperSource", "Hagaki"), trv::AQVNotFoundException);
    EXPECT_EQ(m.Get("TRVPaperSource"), "Hagaki");
}

TEST(SetValueHeuristics, HeuristicsSettingEachOtherStop)
{
    // Each copies into the other with only-if-changed off: without a depth
    // limit this never ends.
    Model m;
    m.Add("Left", {"a", "b"}, "a");
    m.Add("Right", {"a", "b"}, "a");
    AddHeuristic(m, "AJSSetValueSameAsSourceHeuristic", "Left", "Right");
    AddHeuristic(m, "AJSSetValueSameAsSourceHeuristic", "Right", "Left");
    // Left takes "b", Right copies it, the heuristic on Right sets Left to "b" again, and so on
    // until the limit. From the first copy on, both sides hold "b", so the cut does not change the
    // result.
    SetRunning(m, "Left", "b");
    EXPECT_EQ(m.Get("Left"), "b");
    EXPECT_EQ(m.Get("Right"), "b");
    // The limit is per chain: the next change runs in full again.
    SetRunning(m, "Right", "a");
    // A count carried over from the first chain would have stopped this one early and left "b" in
    // Left.
    EXPECT_EQ(m.Get("Left"), "a");
}

// Counts the changes it is told of; past `limit` it stops the change by raising.
class CountingObserver : public RecordingObserver {
public:
    explicit CountingObserver(std::size_t limit) : RecordingObserver(true), limit_(limit) {}
    void SettingWillChange(trv::ISetting*) override
    {
        // Counts before comparing, so with a limit of 3 the fourth change raises. That ends a
        // runaway chain at once instead of letting the test run on.
        if (++changes > limit_) {
            throw trv::AQVInternalException();
        }
    }
    std::size_t changes = 0;

private:
    std::size_t limit_;
};

TEST(SetValueHeuristics, HeuristicsFanningOutStopAfterABoundedNumberOfRuns)
{
    // Two copies each way: every change runs two heuristics, each of which
    // changes the other setting again, so the depth limit alone would let
    // 2^32 changes happen.
    Model m;
    m.Add("Left", {"a", "b"}, "a");
    m.Add("Right", {"a", "b"}, "a");
    for (int i = 0; i < 2; ++i) {
        AddHeuristic(m, "AJSSetValueSameAsSourceHeuristic", "Left", "Right");
        AddHeuristic(m, "AJSSetValueSameAsSourceHeuristic", "Right", "Left");
    }
    // One change for the caller's value and at most one per allowed run of
    // each of the two heuristics it starts.
    std::size_t const limit = 1 + 2 * static_cast<std::size_t>(trv::kMaxSetValueHeuristicRuns);
    CountingObserver observer(limit);
    Ptr<trv::ISettingsGateway> gateway(m.Job()->GetSettingsGateway(), false);
    gateway->SetObserver(&observer);
    EXPECT_NO_THROW(SetRunning(m, "Left", "b"));
    // The observer was declared after the model and so is destroyed first; the gateway must let go
    // of it before that.
    gateway->SetObserver(nullptr);
    EXPECT_EQ(m.Get("Left"), "b");
    EXPECT_EQ(m.Get("Right"), "b");
    EXPECT_LE(observer.changes, limit);
    // One chain without branches would stop at the depth limit. More changes than that show that
    // the runs did fan out.
    EXPECT_GT(observer.changes, static_cast<std::size_t>(trv::kMaxSetValueHeuristicDepth));
}

TEST(SetValueHeuristics, MissingTargetOrDefaultChangesNothing)
{
    Model m;
    m.Add("Source", {"a", "b"}, "a");
    // This setting has no values and no default, so a reset finds nothing to set.
    m.Add("Empty", {}, "");
    // Unlike the paper source heuristic above, which raises when its target is missing, these two
    // pass over it.
    AddHeuristic(m, "AJSSetValueSetDefaultHeuristic", "Source", "Nowhere");
    AddHeuristic(m, "AJSSetValueSameAsSourceHeuristic", "Source", "Nowhere");
    AddHeuristic(m, "AJSSetValueSetDefaultHeuristic", "Source", "Empty");
    EXPECT_NO_THROW(SetRunning(m, "Source", "b"));
    EXPECT_EQ(m.Get("Source"), "b");
    EXPECT_EQ(m.Get("Empty"), "");
}

}  // namespace
