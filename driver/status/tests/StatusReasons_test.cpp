#include <status/APrinterStatusInfo.h>
#include <status/IIPPReason.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>

using trvutils::ADictionary;
using trvutils::AQVString;

namespace {

struct Releaser {
    void operator()(IIPPReason* reason) const
    {
        if (reason != nullptr)
            reason->Release();
    }
};
using Reason = std::unique_ptr<IIPPReason, Releaser>;

std::string Utf8(AQVString const& s)
{
    return s.GetUTF8String();
}

TEST(IPPReasons, VendorKeywordsAndSeverity)
{
    ADictionary none;
    CartridgeInfo const cartridge = {1, 2};
    struct Case {
        Reason reason;
        char const* keyword;
    } const cases[] = {
        {Reason(AInternalErrorIPPReason::Create(none, 4, 5, 0)), "com.trv.e.4-error"},
        {Reason(APrinterStateIPPReason::Create(none, 17, 3, 0)), "com.trv.s.17-warning"},
        {Reason(APrinterStateIPPReason::Create(none, 0, 1, 0)), "com.trv.s.0-report"},
        {Reason(APenIPPReason::Create(none, cartridge, 4, 7, 0)), "com.trv.p.7.1.2-warning"},
        {Reason(AMultipleCartridgeIPPReason::Create(none, cartridge, 1, 3, "Yellow", 0)), "com.trv.m.1.2.3-report"},
        {Reason(AMultipleCartridgeIPPReason::Create(none, cartridge, 2, 255, "", 0)), "com.trv.m.1.2-report"},
    };
    for (Case const& c : cases) {
        ASSERT_NE(c.reason, nullptr);
        EXPECT_EQ(Utf8(c.reason->GetKeyword()), c.keyword);
        EXPECT_FALSE(c.reason->IsStandard());
        EXPECT_TRUE(c.reason->ShouldBeSent());
    }
    EXPECT_EQ(Utf8(cases[4].reason->GetMessageText()), "Yellow");
    EXPECT_TRUE(cases[5].reason->HasNoMessage());
}

TEST(IPPReasons, AttributesOfTheDescription)
{
    ADictionary attributes;
    attributes.SetData("ipp-state-standard", AQVString("media-jam"));
    attributes.SetData("ipp-state-should-not-be-sent", true);
    attributes.SetData("message-text", AQVString("Jammed."));
    attributes.SetData("message-text-prefix", AQVString("Only a prefix"));
    Reason reason(APrinterStateIPPReason::Create(attributes, 14, 4, 6));
    EXPECT_EQ(Utf8(reason->GetKeyword()), "media-jam");
    EXPECT_TRUE(reason->IsStandard());
    EXPECT_FALSE(reason->ShouldBeSent());
    EXPECT_EQ(reason->GetErrorCode(), 6);
    EXPECT_EQ(Utf8(reason->GetMessageText()), "Jammed.");
    EXPECT_EQ(Utf8(reason->GetMessageTextPrefix()), "");  // without its suffix
    attributes.SetData("message-text-suffix", AQVString("suffix"));
    Reason both(AMultipleCartridgeIPPReason::Create(attributes, {3, 1}, 4, 255, "", 7));
    EXPECT_EQ(Utf8(both->GetMessageTextPrefix()), "Only a prefix");
    EXPECT_EQ(Utf8(both->GetMessageText()), "Jammed.");
}

TEST(StatusInfo, ReasonsAreHeldCountedAndNotCompared)
{
    ADictionary none;
    Reason reason(APrinterStateIPPReason::Create(none, 3, 4, 28));
    ADictionary empty;
    empty.SetData("ipp-state-standard", AQVString(""));
    Reason nameless(APrinterStateIPPReason::Create(empty, 3, 4, 28));
    {
        APrinterStatusInfo info(28, 4, "Off.", reason.get());
        APrinterStatusInfo copy = info;
        EXPECT_EQ(reason->Retain(), 4);
        reason->Release();
        APrinterStatusInfo without(28, 4, "Off.", nameless.get());
        EXPECT_TRUE(without.GetIPPReasonList().empty());
        EXPECT_TRUE(without == info);
        copy = without;
        EXPECT_EQ(reason->Retain(), 3);
        reason->Release();
        EXPECT_FALSE(info.IsNormalOrWarning());
    }
    EXPECT_EQ(reason->Retain(), 2);
    reason->Release();
    APrinterStatusInfo normal;
    EXPECT_EQ(normal.GetEventType(), 1);
    EXPECT_TRUE(normal.GetMessageArguments().empty());
    EXPECT_FALSE(normal == APrinterStatusInfo(0, 1, "", nullptr));
}

}  // namespace
