/*
 * Checks how printer, cartridge and pen states become events made of an error code, an event type,
 * message texts and IPP reasons. Most tests ask the fixture's info_ for an event and flatten its
 * messages and keywords into string vectors to compare. A printer state or internal error without
 * a description throws, while an undescribed cartridge or pen combination gives the default event.
 * Reason lists filled by the status queries carry a reference for each entry, which the test must
 * drop, whereas the reasons inside an event are left alone.
 */
#include <printerinfo/IPrinterInformation.h>

#include "PrinterInfoTestSupport.h"

#include <trvutils/AArray.h>
#include <trvutils/AQVException.h>

#include <gtest/gtest.h>

using namespace printerinfo_test;
using trvutils::AQVString;

namespace {

// Colour numbers. They reappear in the reason keywords: "com.trv.m.3.2.7-warning" is pen type 3,
// state 2, colour 7, while a pen event puts the colour first, as in "com.trv.p.0.3.2-warning".
enum { kK = 0, kCMY = 7, kPK = 17 };
enum { kComboPen = 3 };
enum { kNotInstalled = 2, kNotSupported = 11, kOutOfInk = 16, kNormal = 0 };

// Copies the texts in order, empty ones included, so a comparison also catches a missing separator
// or a changed sequence.
std::vector<std::string> Messages(APrinterStatusInfo const& event)
{
    std::vector<std::string> out;
    for (AQVString const& m : event.GetMessageArguments())
        out.push_back(Text(m));
    return out;
}

// Reads the event's reasons without taking or dropping references.
std::vector<std::string> Keywords(APrinterStatusInfo const& event)
{
    std::vector<std::string> out;
    for (IIPPReason* r : event.GetIPPReasonList())
        out.push_back(Text(r->GetKeyword()));
    return out;
}

// The same for a plain list. The list keeps its references, so the caller still has to release it.
std::vector<std::string> Keywords(ReasonList const& reasons)
{
    std::vector<std::string> out;
    for (IIPPReason* r : reasons)
        out.push_back(Text(r->GetKeyword()));
    return out;
}

// Drops the one reference each entry came with. Clearing the list afterwards keeps released
// pointers out of reach and makes a second call harmless.
void Release(ReasonList& reasons)
{
    for (IIPPReason* r : reasons)
        r->Release();
    reasons.clear();
}

// PrinterInfoFixture supplies info_ and manager_. Googletest builds a new fixture object for each
// test.
class StatusMaps : public PrinterInfoFixture, public ::testing::Test {};

TEST_F(StatusMaps, PrinterStateAndInternalErrorEvents)
{
    // This state has a standard IPP keyword, "offline", in place of one built from its number.
    APrinterStatusInfo off = info_->GetPrinterStateEventByName("kOffState");
    EXPECT_EQ(off.GetErrorCode(), 28);
    EXPECT_EQ(off.GetEventType(), 4);
    EXPECT_EQ(Messages(off), (std::vector<std::string>{"The printer is off."}));
    ASSERT_EQ(off.GetIPPReasonList().size(), 1u);
    EXPECT_EQ(Text(off.GetIPPReasonList()[0]->GetKeyword()), "offline");
    EXPECT_TRUE(off.GetIPPReasonList()[0]->IsStandard());

    // State 0 is kIdleState. Its keyword is made from the number, and the reason is marked as not
    // to be sent.
    APrinterStatusInfo idle = info_->GetPrinterStateEvent(0);
    EXPECT_EQ(Keywords(idle), (std::vector<std::string>{"com.trv.s.0-report"}));
    EXPECT_FALSE(idle.GetIPPReasonList()[0]->ShouldBeSent());

    APrinterStatusInfo failed = info_->GetInternalErrorEvent(2);
    EXPECT_EQ(failed.GetErrorCode(), 24);
    EXPECT_EQ(Keywords(failed), (std::vector<std::string>{"com.trv.e.2-warning"}));

    // A printer state or internal error with no entry raises an exception; there is no default
    // event as there is for cartridges.
    EXPECT_THROW(info_->GetPrinterStateEventByName("kPaperJamState"), trvutils::AQVNotFoundException);
    EXPECT_THROW(info_->GetPrinterStateEventByName("kNoSuchState"), trvutils::AQVNotFoundException);
    EXPECT_THROW(info_->GetInternalErrorEvent(1), trvutils::AQVNotFoundException);
}

TEST_F(StatusMaps, MultiInkMessageSequence)
{
    CartridgeInfo const missing = {kComboPen, kNotInstalled};
    // The messages are an empty first text, the prefix, the colour names with ", " between them,
    // and the suffix. For n colours that makes 2n + 2 texts: eight for three colours and four for
    // one. There is one reason per colour, in the order asked.
    struct Case {
        std::vector<int> colors;
        std::vector<std::string> messages;
        std::vector<std::string> reasons;
    } const cases[] = {
        {{kK, kCMY, kPK},
         {"", "Missing:", "Black", ", ", "Tri-color", ", ", "Photo Black", "Install them."},
         {"com.trv.m.3.2.0-warning", "com.trv.m.3.2.7-warning", "com.trv.m.3.2.17-warning"}},
        {{kCMY}, {"", "Missing:", "Tri-color", "Install them."}, {"com.trv.m.3.2.7-warning"}},
        {{}, {}, {}},  // no colour: the default event
    };
    for (Case const& c : cases) {
        // The number of colours, 3, 1 or 0, is enough to tell the cases apart.
        SCOPED_TRACE(c.colors.size());
        APrinterStatusInfo event = info_->GetCartridgeEvent(&missing, c.colors);
        if (c.colors.empty()) {
            EXPECT_EQ(event.GetErrorCode(), 0);
            EXPECT_EQ(event.GetEventType(), 1);
        } else {
            EXPECT_EQ(event.GetErrorCode(), 27);
            EXPECT_EQ(event.GetEventType(), 4);
        }
        EXPECT_EQ(Messages(event), c.messages);
        EXPECT_EQ(Keywords(event), c.reasons);
    }
    // Each reason carries its colour's name and the multiple-message texts.
    APrinterStatusInfo event = info_->GetCartridgeEvent(&missing, {kK});
    // Asserted because the next line reads the first element.
    ASSERT_EQ(event.GetIPPReasonList().size(), 1u);
    IIPPReason* reason = event.GetIPPReasonList()[0];
    EXPECT_EQ(Text(reason->GetMessageText()), "Black");
    EXPECT_EQ(Text(reason->GetMessageTextPrefix()), "Missing:");
    EXPECT_EQ(Text(reason->GetMessageTextSuffix()), "Install them.");
}

TEST_F(StatusMaps, MultiInkWithOneMessageText)
{
    // This state has one text for the whole cartridge, so two colours still give a single message
    // and a single reason, and the keyword "com.trv.m.3.11-warning" has no colour number.
    CartridgeInfo const unsupported = {kComboPen, kNotSupported};
    APrinterStatusInfo event = info_->GetCartridgeEvent(&unsupported, {kK, kCMY});
    EXPECT_EQ(Messages(event), (std::vector<std::string>{"", "A cartridge is not supported."}));
    EXPECT_EQ(Keywords(event), (std::vector<std::string>{"com.trv.m.3.11-warning"}));
    // A state without a description yields an event equal to a default-constructed one.
    CartridgeInfo const undescribed = {kComboPen, kOutOfInk};
    EXPECT_EQ(info_->GetCartridgeEvent(&undescribed, {kK}), APrinterStatusInfo());
}

TEST_F(StatusMaps, CartridgeEventByNames)
{
    // Colours are passed as tag names here. Two names must give two reasons, as the numeric lookup
    // does for this state.
    trvutils::AArray colors;
    colors.Append(CFSTR("kPenColorK"));
    colors.Append(CFSTR("kPenColorCMY"));
    APrinterStatusInfo event =
        info_->GetCartridgeEventByNames("kCartridgeTypeComboPen", "kCartridgeStateNotInstalled", colors);
    EXPECT_EQ(Keywords(event).size(), 2u);
    // An unknown tag name throws, unlike a known state that merely has no description.
    EXPECT_THROW(info_->GetCartridgeEventByNames("kCartridgeTypeComboPen", "kNoSuchState", colors),
                 trvutils::AQVNotFoundException);
}

TEST_F(StatusMaps, SeverityLevels)
{
    CartridgeInfo const missing = {kComboPen, kNotInstalled};
    CartridgeInfo const unsupported = {kComboPen, kNotSupported};
    CartridgeInfo const other = {1, kNotInstalled};
    EXPECT_EQ(info_->GetCartridgeSeverityLevel(&missing), 3);
    // Having an event does not imply a severity: this cartridge gives a warning reason in the test
    // above, yet its level is 0.
    EXPECT_EQ(info_->GetCartridgeSeverityLevel(&unsupported), 0);
    EXPECT_EQ(info_->GetCartridgeSeverityLevel(&other), 0);
}

TEST_F(StatusMaps, PenEventsAndTheirDefault)
{
    CartridgeInfo const missing = {kComboPen, kNotInstalled};
    APrinterStatusInfo black = info_->GetPenInkSupplyEvent(&missing, kK);
    EXPECT_EQ(Messages(black), (std::vector<std::string>{"The black cartridge is missing."}));
    EXPECT_EQ(Keywords(black), (std::vector<std::string>{"com.trv.p.0.3.2-warning"}));
    // Pen events are looked up by colour as well as type and state. Only black is described for
    // this pair, so the other colour gets the default: error 0, event type 1, no messages and no
    // reasons.
    APrinterStatusInfo none = info_->GetPenInkSupplyEvent(&missing, kCMY);
    EXPECT_EQ(none.GetErrorCode(), 0);
    EXPECT_EQ(none.GetEventType(), 1);
    EXPECT_TRUE(none.GetMessageArguments().empty());
    EXPECT_TRUE(none.GetIPPReasonList().empty());
}

TEST(StatusMapsSingleInk, CartridgeEventIsThePenEventOfTheFirstColour)
{
    Owned<IAttributeMgr> manager = LoadDatabase("db");
    Owned<IPrinterInformation> info(IPrinterInformation::Create("Single_Ink_Model", manager.Get()), false);
    ASSERT_NE(info.Get(), nullptr);
    CartridgeInfo const missing = {kComboPen, kNotInstalled};
    APrinterStatusInfo event = info->GetCartridgeEvent(&missing, {kK, kCMY});
    EXPECT_EQ(Messages(event), (std::vector<std::string>{"The black cartridge is missing."}));
    // Only the first colour counts: with kCMY in front nothing is found, even though kK, which has
    // an event, comes second.
    EXPECT_TRUE(info->GetCartridgeEvent(&missing, {kCMY, kK}).GetMessageArguments().empty());
    EXPECT_TRUE(info->GetCartridgeEvent(&missing, {}).GetMessageArguments().empty());

    // Without multi-ink reporting every supported colour and state is asked
    // for its pen event; without "supported-cartridges" that is every colour.
    ReasonList reasons;
    info->GetAllStatusReasons(reasons);
    std::vector<std::string> keywords = Keywords(reasons);
    // Checks that the reason appears exactly once, without fixing which other reasons the model
    // gives.
    EXPECT_EQ(std::count(keywords.begin(), keywords.end(), "com.trv.p.0.3.2-warning"), 1);
    Release(reasons);
}

TEST_F(StatusMaps, AllAndReportableReasons)
{
    ReasonList reasons;
    info_->GetAllStatusReasons(reasons);
    // Printer states in name order (the fatal kHardErrorState gives none),
    // internal errors, then the combo pen's described states for K and CMY.
    EXPECT_EQ(Keywords(reasons),
              (std::vector<std::string>{
                  "com.trv.s.5-report",
                  "com.trv.s.0-report",
                  "offline",
                  "com.trv.e.2-warning",
                  "com.trv.m.3.2.0-warning",
                  "com.trv.m.3.2.7-warning",
                  "com.trv.m.3.11-warning",
              }));
    // The list goes in with seven reasons and comes out with the two reportable ones.
    info_->GetReportableStatusReasons(reasons);
    EXPECT_EQ(Keywords(reasons), (std::vector<std::string>{"com.trv.s.5-report", "com.trv.s.0-report"}));
    Release(reasons);
}

// A job asks for the reasons at its start and twice at its end: each call
// hands out the same reasons, one reference each, whatever the caller
// released before.
TEST_F(StatusMaps, ReasonsReadOnceAndHandedOutWithAReferenceEach)
{
    ReasonList first;
    info_->GetAllStatusReasons(first);
    std::vector<std::string> const keywords = Keywords(first);
    ASSERT_EQ(keywords.size(), 7u);
    ReasonList second;
    info_->GetAllStatusReasons(second);
    // Compares the pointers, so both calls must hand out the very same objects, not equal copies.
    EXPECT_EQ(second, first);
    // The objects are shared but each list holds its own references, so both lists have to be
    // released.
    Release(first);
    Release(second);
    // Asks again after the releases above: the reasons must still be alive and complete, also
    // after a round that narrowed the list.
    for (int round = 0; round < 2; ++round) {
        ReasonList again;
        info_->GetAllStatusReasons(again);
        EXPECT_EQ(Keywords(again), keywords);
        info_->GetReportableStatusReasons(again);
        EXPECT_EQ(Keywords(again), (std::vector<std::string>{"com.trv.s.5-report", "com.trv.s.0-report"}));
        Release(again);
    }
}

TEST_F(StatusMaps, ConfigurationDictionaries)
{
    trvutils::ADictionary defaults;
    info_->GetStatusDefaults(defaults);
    AQVString state;
    defaults.GetData("printer-state", &state);
    EXPECT_EQ(Text(state), "kIdleState");
    trvutils::ADictionary dmf;
    info_->GetDMFStatusConfigurationTemplate(dmf);
    EXPECT_TRUE(dmf.ContainsKey("model-family"));
    // Uses the same database, so the exception comes from what this model lacks and not from a
    // failed load.
    Owned<IPrinterInformation> bare(IPrinterInformation::Create("Bare_Model", manager_.Get()), false);
    EXPECT_THROW(bare->GetStatusDefaults(defaults), trvutils::AQVNotFoundException);
}

}  // namespace
