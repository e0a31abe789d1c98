// The older status path over the shipped model's description: every printer
// state the Trv Tavnik parser can give and every internal error has an event,
// read through the newer build's printer information and translated into the
// older numbering (the reserve-mode code 19, the spittoon code moved off it;
// low and out of ink as the older cartridge states 10 and 11).
#include <legacystatus/ADescriptionStatusInformation.h>

#include <devicestate/DeviceStateCodeTables.h>
#include <modeljob/ModelJob.h>
#include <printerinfo/StatusVocabulary.h>
#include <testsupport/TreePaths.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using classic::ADescriptionStatusInformation;

std::string Message(APrinterStatusInfo const& event)
{
    auto const& arguments = event.GetMessageArguments();
    return arguments.empty() || arguments.front().GetUTF8String() == nullptr ? "" : arguments.front().GetUTF8String();
}

TEST(DescriptionEvents, EveryStateAndInternalErrorOfTheShippedModel)
{
    std::string problem;
    ModelJob const model = LoadModelJob(testsupport::BuildPath("Platterline.bundle"), "Varnholt Quenby", {}, problem);
    ASSERT_EQ(problem, "");
    ADescriptionStatusInformation const information(*model.info.Get());

    // The parser reads the first 59 entries of the state table.
    unsigned long long const states = std::min<unsigned long long>(59, kRev2ExtendedPrinterStateMapSize);
    for (unsigned long long i = 0; i < states; ++i) {
        auto const state = static_cast<std::int32_t>(kRev2ExtendedPrinterStateMap[i].second);
        // A state without an event raises.
        APrinterStatusInfo event;
        EXPECT_NO_THROW(event = information.GetPrinterStateEvent(state)) << "state " << state;
        EXPECT_NE(event.GetEventType(), 0) << "state " << state;
    }
    for (std::int32_t error = 0; error <= 7; ++error) {
        APrinterStatusInfo event;
        EXPECT_NO_THROW(event = information.GetInternalErrorEvent(error)) << "internal error " << error;
        EXPECT_NE(event.GetEventType(), 0) << "internal error " << error;
        EXPECT_EQ(Message(event).empty(), error == 0) << "internal error " << error;
    }

    // Reserve-mode printing (44) carries the older reserve-mode code; a full
    // spittoon (34) does not.
    EXPECT_EQ(information.GetPrinterStateEvent(44).GetErrorCode(), 19);
    EXPECT_NE(information.GetPrinterStateEvent(34).GetErrorCode(), 19);
    EXPECT_EQ(information.GetPrinterStateEvent(34).GetErrorCode(),
              TagNameToStatusError(trvutils::AQVString("kReserveModeError")));

    // The combo pens' groups in the older cartridge-state numbering: every
    // one has an event with an error code (a group without an event answers
    // code 0).
    struct Group {
        std::int32_t state;
        std::int32_t severity;
    };
    for (Group const g : {Group{1, 3}, Group{2, 3}, Group{10, 1}, Group{11, 3}}) {
        classic::CartridgeKey const key{3, g.state};
        APrinterStatusInfo const event = information.GetCartridgeEvent(key, {0});
        EXPECT_NE(event.GetErrorCode(), 0) << "combo pen state " << g.state;
        EXPECT_EQ(information.GetCartridgeEventSeverity(key), g.severity) << "combo pen state " << g.state;
    }
    EXPECT_EQ(information.GetCartridgeEvent({3, 11}, {0}).GetErrorCode(),
              TagNameToStatusError(trvutils::AQVString("kInkOutError")));
    // The print-head (2) and ink-supply (1) groups of the Tavnik interpreter,
    // each with the condition whose event it reports.
    struct TavnikGroup {
        std::int32_t type;
        std::int32_t state;
        char const* error;
        std::int32_t severity;
    };
    for (TavnikGroup const g : {TavnikGroup{2, 1, "kBadPenError", 3}, TavnikGroup{2, 2, "kMissingPenError", 3},
                                TavnikGroup{1, 1, "kBadPenError", 3}, TavnikGroup{1, 2, "kMissingPenError", 3},
                                TavnikGroup{1, 4, "kCartridgeNotSupportedError", 3},
                                TavnikGroup{1, 5, "kInkLowError", 1}, TavnikGroup{1, 6, "kBadPenError", 3},
                                TavnikGroup{1, 10, "kInkLowError", 1}, TavnikGroup{1, 11, "kInkOutError", 3}}) {
        classic::CartridgeKey const key{g.type, g.state};
        // Every ink of the four-ink printer, as the Tavnik interpreter passes them.
        APrinterStatusInfo const event = information.GetCartridgeEvent(key, {0, 1, 2, 3});
        EXPECT_EQ(event.GetErrorCode(), TagNameToStatusError(trvutils::AQVString(g.error)))
            << "type " << g.type << " state " << g.state;
        EXPECT_FALSE(event.GetIPPReasonList().empty()) << "type " << g.type << " state " << g.state;
        EXPECT_EQ(information.GetCartridgeEventSeverity(key), g.severity) << "type " << g.type << " state " << g.state;
    }
    // An empty ink supply raises the reason the description gives the
    // empty combo pen, which lpstat shows as the marker's state.
    auto const reasons = [&](classic::CartridgeKey key, std::vector<std::int32_t> const& colours) {
        APrinterStatusInfo const event = information.GetCartridgeEvent(key, colours);
        std::string keywords;
        for (IIPPReason* reason : event.GetIPPReasonList())
            keywords += std::string(reason->GetKeyword().GetUTF8String()) + " " +
                reason->GetMessageText().GetUTF8String() + ";";
        return keywords;
    };
    std::string const empty = reasons({1, 11}, {2});
    EXPECT_NE(empty.find("marker-supply-empty"), std::string::npos) << empty;
    // The inks are named as the description's cartridges, each once.
    std::string const low = reasons({1, 10}, {3, 0, 1});
    EXPECT_NE(low.find("Tri-color"), std::string::npos) << low;
    EXPECT_NE(low.find("Black"), std::string::npos) << low;
    EXPECT_EQ(low.find("Tri-color"), low.rfind("Tri-color")) << low;
    // Cartridge types the older printers do not report have no event.
    EXPECT_EQ(information.GetCartridgeEvent({4, 11}, {1}).GetErrorCode(), 0);
    EXPECT_EQ(information.GetCartridgeEvent({2, 11}, {1}).GetErrorCode(), 0);
    // A state the older numbering does not name has no event.
    EXPECT_EQ(information.GetCartridgeEvent({3, 14}, {0}).GetErrorCode(), 0);
    // The shipped description has no interval nodes: the interpreter then
    // polls every 10 x 200000 microseconds.
    EXPECT_EQ(information.GetStatusIntervalCount(), 0);
}

}  // namespace
