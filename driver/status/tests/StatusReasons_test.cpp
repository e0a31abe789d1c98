/*
 * Checks the reasons made by the Create functions and how APrinterStatusInfo holds them. The
 * created pointers are adopted by Reason with false, as they already carry a count of 1. Counts
 * are probed by calling Retain, which returns the new count, and undoing it with Release.
 */
#include <status/APrinterStatusInfo.h>
#include <status/IIPPReason.h>

#include <testsupport/QVText.h>
#include <trvutils/ASharedObject.h>

#include <gtest/gtest.h>

#include <string>

using trvutils::ADictionary;
using trvutils::AQVString;

namespace {

using Reason = ASharedObjectPtr<IIPPReason>;

using testsupport::Text;

TEST(IPPReasons, VendorKeywordsAndSeverity)
{
    ADictionary none;
    // Type and state differ so that swapping them would show up in the expected keywords.
    CartridgeInfo const cartridge = {1, 2};
    struct Case {
        Reason reason;
        char const* keyword;
    } const cases[] = {
        {Reason(AInternalErrorIPPReason::Create(none, 4, 5, 0), false), "com.trv.e.4-error"},
        {Reason(APrinterStateIPPReason::Create(none, 17, 3, 0), false), "com.trv.s.17-warning"},
        {Reason(APrinterStateIPPReason::Create(none, 0, 1, 0), false), "com.trv.s.0-report"},
        {Reason(APenIPPReason::Create(none, cartridge, 4, 7, 0), false), "com.trv.p.7.1.2-warning"},
        {Reason(AMultipleCartridgeIPPReason::Create(none, cartridge, 1, 3, "Yellow", 0), false),
         "com.trv.m.1.2.3-report"},
        {Reason(AMultipleCartridgeIPPReason::Create(none, cartridge, 2, 255, "", 0), false), "com.trv.m.1.2-report"},
    };
    for (Case const& c : cases) {
        ASSERT_NE(c.reason.Get(), nullptr);
        EXPECT_EQ(Text(c.reason->GetKeyword()), c.keyword);
        EXPECT_FALSE(c.reason->IsStandard());
        EXPECT_TRUE(c.reason->ShouldBeSent());
    }
    // Colour 3 is a single colour, so its name becomes the message text; colour 255 in the last
    // case leaves the text empty.
    EXPECT_EQ(Text(cases[4].reason->GetMessageText()), "Yellow");
    EXPECT_TRUE(cases[5].reason->HasNoMessage());
}

TEST(IPPReasons, AttributesOfTheDescription)
{
    ADictionary attributes;
    attributes.SetData("ipp-state-standard", AQVString("media-jam"));
    attributes.SetData("ipp-state-should-not-be-sent", true);
    attributes.SetData("message-text", AQVString("Jammed."));
    attributes.SetData("message-text-prefix", AQVString("Only a prefix"));
    // State 14 with event type 4 would give "com.trv.s.14-warning", but the standard keyword takes
    // precedence.
    Reason reason(APrinterStateIPPReason::Create(attributes, 14, 4, 6), false);
    EXPECT_EQ(Text(reason->GetKeyword()), "media-jam");
    EXPECT_TRUE(reason->IsStandard());
    EXPECT_FALSE(reason->ShouldBeSent());
    EXPECT_EQ(reason->GetErrorCode(), 6);
    EXPECT_EQ(Text(reason->GetMessageText()), "Jammed.");
    EXPECT_EQ(Text(reason->GetMessageTextPrefix()), "");  // without its suffix
    attributes.SetData("message-text-suffix", AQVString("suffix"));
    // The suffix is now present too, so the pair is accepted. Colour 255 keeps the described text
    // instead of replacing it with the empty colour name.
    Reason both(AMultipleCartridgeIPPReason::Create(attributes, {3, 1}, 4, 255, "", 7), false);
    EXPECT_EQ(Text(both->GetMessageTextPrefix()), "Only a prefix");
    EXPECT_EQ(Text(both->GetMessageText()), "Jammed.");
}

TEST(StatusInfo, ReasonsAreHeldCountedAndNotCompared)
{
    ADictionary none;
    Reason reason(APrinterStateIPPReason::Create(none, 3, 4, 28), false);
    ADictionary empty;
    // An empty standard keyword still blocks the vendor keyword, which yields a reason without a
    // name.
    empty.SetData("ipp-state-standard", AQVString(""));
    Reason nameless(APrinterStateIPPReason::Create(empty, 3, 4, 28), false);
    {
        APrinterStatusInfo info(28, 4, "Off.", reason.Get());
        APrinterStatusInfo copy = info;
        // The test's own pointer, info and copy make 3 holders, so the probe returns 4.
        EXPECT_EQ(reason->Retain(), 4);
        reason->Release();
        APrinterStatusInfo without(28, 4, "Off.", nameless.Get());
        EXPECT_TRUE(without.GetIPPReasonList().empty());
        // One side has a reason and the other has none, yet code, type and message match.
        EXPECT_TRUE(without == info);
        // Assignment releases the reason held by copy, leaving 2 holders, and the probe returns 3.
        copy = without;
        EXPECT_EQ(reason->Retain(), 3);
        reason->Release();
        EXPECT_FALSE(info.IsNormalOrWarning());
        {
            auto const held = info.GetIPPReasons();
            ASSERT_EQ(held.size(), 1u);
            EXPECT_EQ(held.front().Get(), reason.Get());
            // The returned list adds a holder of its own, bringing the count to 3 before the
            // probe.
            EXPECT_EQ(reason->Retain(), 4);
            reason->Release();
        }
    }
    // With held, copy and info gone only the test's pointer remains, so the probe returns 2.
    EXPECT_EQ(reason->Retain(), 2);
    reason->Release();
    APrinterStatusInfo normal;
    EXPECT_EQ(normal.GetEventType(), 1);
    EXPECT_TRUE(normal.GetMessageArguments().empty());
    // Code 0 and type 1 match the defaults; the difference is the message list, empty on one side
    // and holding one empty string on the other.
    EXPECT_FALSE(normal == APrinterStatusInfo(0, 1, "", nullptr));
}

}  // namespace
