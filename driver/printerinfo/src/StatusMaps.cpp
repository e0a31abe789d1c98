// Printer-status event maps: one condition into one status event with its
// IPP reasons, and every reason a model can raise.
#include <printerinfo/APrinterInformation.h>

#include "NodeHelpers.h"

#include <printerinfo/StatusVocabulary.h>

#include <printerdb/AAttribute.h>

#include <trvutils/AQVException.h>
#include <trvutils/ASharedObject.h>

#include <CoreFoundation/CFString.h>

#include <memory>
#include <utility>
#include <vector>

using trvutils::ADictionary;
using trvutils::AQVString;

namespace {

// Turns printer conditions into status events by looking them up in the model's status maps. A
// numeric state, error or cartridge condition is translated to its tag name, which leads to a node
// holding the error code, event type, message and the data for an IPP reason. Cartridge conditions
// take one of two routes, depending on whether the driver can report several inks in one event.
// The list of all reasons is made by running these same lookups over everything the model
// declares, and it is kept in the object after the first successful read.
char const* const kStatusMaps = "other-printer-settings printer-status-maps";

// The cartridge states that apply to a cartridge type.
std::vector<int> StatesOfType(int type)
{
    // A type outside 1 to 3 has no states, so loops over the result do nothing. Type 2 gets the 13
    // states 0 to 12; types 1 and 3 get 6 and 14 more, 33 in all. State 13 comes after 18, and
    // this order carries over into the list of reasons.
    std::vector<int> states;
    if (type < 1 || type > 3)
        return states;
    for (int s = 0; s <= 12; ++s)
        states.push_back(s);
    if (type == 1 || type == 3) {
        for (int s : {14, 15, 16, 17, 18, 13})
            states.push_back(s);
        for (int s = 19; s <= 32; ++s)
            states.push_back(s);
    }
    return states;
}

void AppendReasons(APrinterStatusInfo const& event, std::vector<ASharedObjectPtr<IIPPReason>>& reasons)
{
    // Reasons of fatal events are left out of the collected list. For the rest, the pointers have
    // to keep the reasons alive on their own, as callers pass a temporary event that is gone after
    // the call.
    if (event.GetEventType() == kFatalEventType)
        return;
    for (IIPPReason* reason : event.GetIPPReasonList())
        reasons.emplace_back(reason, true);
}

}  // namespace

// Shared by printer states and internal errors, which have the same node layout; printerState only
// selects the class of the reason. value is the state or error number. A missing error-code,
// event-type or message-text raises.
APrinterStatusInfo APrinterInformation::ReadEvent(AAttribute* event, int value, bool printerState)
{
    int const errorCode = TagNameToStatusError(event->GetChildStringVal("error-code"));
    int const eventType = TagNameToStatusEventType(event->GetChildStringVal("event-type"));
    AQVString const message = event->GetChildStringVal("message-text");
    ADictionary attributes = DictionaryOf(event);
    IIPPReason* reason = printerState ? APrinterStateIPPReason::Create(attributes, value, eventType, errorCode)
                                      : AInternalErrorIPPReason::Create(attributes, value, eventType, errorCode);
    APrinterStatusInfo result(errorCode, eventType, message, reason);
    // The reference from Create is given up once the event has been built, so the event must hold
    // its own. Create may return null, and the event then has no reason.
    if (reason != nullptr)
        reason->Release();
    return result;
}

APrinterStatusInfo APrinterInformation::GetPrinterStateEvent(int state)
{
    AAttribute* maps = Node(kStatusMaps);
    // A state without an entry raises here, whereas the cartridge lookups below answer a missing
    // entry with an empty event.
    AAttribute* event =
        maps->GetNamedChild("printer-state-events", true)->GetNamedChild(PrinterStateToTagName(state), true);
    return ReadEvent(event, state, true);
}

APrinterStatusInfo APrinterInformation::GetPrinterStateEventByName(AQVString const& state)
{
    return GetPrinterStateEvent(TagNameToPrinterState(state));
}

APrinterStatusInfo APrinterInformation::GetInternalErrorEvent(int error)
{
    AAttribute* maps = Node(kStatusMaps);
    AAttribute* event =
        maps->GetNamedChild("qv-internal-error-events", true)->GetNamedChild(QVInternalErrorToTagName(error), true);
    return ReadEvent(event, error, false);
}

APrinterStatusInfo APrinterInformation::GetPenInkSupplyEvent(CartridgeInfo const* cartridge, int color)
{
    // No cartridge, nothing to report: the empty event.
    if (cartridge == nullptr)
        return APrinterStatusInfo();
    AAttributePath path(kStatusMaps);
    path.AddPathComponent("pen-inksupply-events");
    // The levels are colour, type and state, in this order. The cartridge-events map used by
    // GetCartridgeEvent has no colour level.
    path.AddPathComponent(InkColorTypeToTagName(color));
    path.AddPathComponent(CartridgeTypeToTagName(cartridge->type));
    path.AddPathComponent(CartridgeStateToTagName(cartridge->state));
    AAttribute* event = FindNode(path);
    // A node without an error code counts as no event. Past this check, a missing event-type or
    // message-text raises.
    if (event == nullptr || event->GetNamedChildNoThrow("error-code", true) == nullptr)
        return APrinterStatusInfo();
    int const errorCode = TagNameToStatusError(event->GetChildStringVal("error-code"));
    int const eventType = TagNameToStatusEventType(event->GetChildStringVal("event-type"));
    AQVString const message = event->GetChildStringVal("message-text");
    IIPPReason* reason = APenIPPReason::Create(DictionaryOf(event), *cartridge, eventType, color, errorCode);
    APrinterStatusInfo result(errorCode, eventType, message, reason);
    if (reason != nullptr)
        reason->Release();
    return result;
}

APrinterStatusInfo APrinterInformation::GetCartridgeEvent(CartridgeInfo const* cartridge,
                                                          std::vector<int> const& colors)
{
    if (cartridge == nullptr)
        return APrinterStatusInfo();
    AAttribute* maps = Node(kStatusMaps);
    AAttributePath path("cartridge-events");
    path.AddPathComponent(CartridgeTypeToTagName(cartridge->type));
    path.AddPathComponent(CartridgeStateToTagName(cartridge->state));
    AAttribute* event = maps->GetRelativeChildNoThrow(path, true);
    // Without any colour there is nothing to report a cartridge of.
    if (event == nullptr || colors.empty())
        return APrinterStatusInfo();
    // Without multi-ink reporting, only the first colour is reported, through the per-colour map.
    // The cartridge-events entry must still exist for this point to be reached.
    if (!DriverSupportsMultiInkReport())
        return GetPenInkSupplyEvent(cartridge, colors.front());

    int const errorCode = TagNameToStatusError(event->GetChildStringVal("error-code"));
    int const eventType = TagNameToStatusEventType(event->GetChildStringVal("event-type"));
    APrinterStatusInfo result(errorCode, eventType, AQVString(), nullptr);
    ADictionary reasonData = DictionaryOf(event);

    // Captures reasonData by reference, so a reason made after the merge further down sees the
    // merged data. The event is expected to take its own reference when the reason is added.
    auto addReason = [&](int color, AQVString const& userName) {
        IIPPReason* reason =
            AMultipleCartridgeIPPReason::Create(reasonData, *cartridge, eventType, color, userName, errorCode);
        if (reason != nullptr) {
            result.AddIPPReason(reason);
            reason->Release();
        }
    };

    // A single message-text applies to the cartridge as a whole: one argument and one reason that
    // names no particular colour.
    if (event->GetNamedChildNoThrow("message-text", true) != nullptr) {
        result.AddMessageArgument(event->GetChildStringVal("message-text"));
        addReason(AMultipleCartridgeIPPReason::kAnyColor, AQVString());
    } else if (AAttribute* multiple = event->GetNamedChildNoThrow("message-multiple", true)) {
        AAttribute* colorNames = maps->GetNamedChild("cartridge-colors", true);
        auto userName = [&](int color) {
            AAttributePath namePath;
            namePath.AddPathComponent(InkColorTypeToTagName(color));
            namePath.AddPathComponent("user-name");
            return colorNames->GetChildStringVal(namePath);
        };
        // The arguments are the parts of a sentence in reading order. Three colours give prefix,
        // name, separator, name, separator, name, suffix, which is seven; one colour gives prefix,
        // name and suffix.
        result.AddMessageArgument(multiple->GetChildStringVal("message-text-prefix"));
        // Stops before the last colour, so no separator follows it. The list is not empty here
        // because of the early return above, which back() below depends on.
        for (std::size_t i = 0; i + 1 < colors.size(); ++i) {
            result.AddMessageArgument(userName(colors[i]));
            result.AddMessageArgument(maps->GetChildStringVal("message-text-separator"));
        }
        result.AddMessageArgument(userName(colors.back()));
        result.AddMessageArgument(multiple->GetChildStringVal("message-text-suffix"));
        // Must precede the loop, so that each colour's reason is created from the event's data
        // together with that of message-multiple.
        reasonData.Merge(DictionaryOf(multiple), false);
        for (int color : colors)
            addReason(color, userName(color));
    }
    return result;
}

APrinterStatusInfo APrinterInformation::GetCartridgeEventByNames(AQVString const& type, AQVString const& state,
                                                                 trvutils::AArray const& colors)
{
    CartridgeInfo cartridge = {TagNameToCartridgeType(type), TagNameToCartridgeState(state)};
    std::vector<int> list;
    for (unsigned long long i = 0; i < colors.GetCount(); ++i) {
        void const* value = colors.GetValue(i);
        // Null has to be skipped before CFGetTypeID, which needs a real object. If nothing is left
        // in the list, GetCartridgeEvent returns the empty event.
        if (value == nullptr)
            continue;
        if (CFGetTypeID(value) != CFStringGetTypeID())
            throw trvutils::AQVBadParameterException("A cartridge colour name is not a string");
        list.push_back(TagNameToInkColorType(AQVString(static_cast<CFStringRef>(value))));
    }
    return GetCartridgeEvent(&cartridge, list);
}

int APrinterInformation::GetCartridgeSeverityLevel(CartridgeInfo const* cartridge)
{
    if (cartridge == nullptr)
        return 0;
    AAttributePath path("other-printer-settings printer-status-maps cartridge-events");
    path.AddPathComponent(CartridgeTypeToTagName(cartridge->type));
    path.AddPathComponent(CartridgeStateToTagName(cartridge->state));
    path.AddPathComponent("severity-level");
    // Zero means both no cartridge and no severity given for this state. Exceptions other than
    // not-found are passed on.
    try {
        return static_cast<int>(GetPrinterNode()->GetIntegerValForChild(path));
    } catch (trvutils::AQVNotFoundException const&) {
        return 0;
    }
}

void APrinterInformation::GetStatusDefaults(ADictionary& defaults)
{
    defaults = DictionaryOf(Node("status-defaults"));
}

void APrinterInformation::GetDMFStatusConfigurationTemplate(ADictionary& configuration)
{
    configuration = DictionaryOf(Node("dmf-status-configuration-template"));
}

void APrinterInformation::GetAllStatusReasons(ReasonList& reasons)
{
    // The list passed in must own a reference to each of its entries; these are dropped before it
    // is refilled. Callers can reuse one list from call to call, but must not pass borrowed
    // pointers.
    for (IIPPReason* reason : reasons)
        reason->Release();
    reasons.clear();
    if (!allReasonsRead_) {
        // Reads into a local vector, so an exception half way leaves the cache and its flag
        // untouched and the next call starts over. The separate flag lets a model without any
        // reasons count as read.
        std::vector<ASharedObjectPtr<IIPPReason>> read;
        ReadAllStatusReasons(read);
        allReasons_ = std::move(read);
        allReasonsRead_ = true;
    }
    reasons.reserve(allReasons_.size());
    for (ASharedObjectPtr<IIPPReason> const& reason : allReasons_) {
        // Each entry gets a reference of its own for the caller, next to the one the cache holds.
        // The caller has to release them.
        reason->Retain();
        reasons.push_back(reason.Get());
    }
}

void APrinterInformation::ReadAllStatusReasons(std::vector<ASharedObjectPtr<IIPPReason>>& reasons)
{
    AAttribute* maps = Node(kStatusMaps);

    std::vector<AQVString> names;
    maps->GetNamedChild("printer-state-events", true)->GetChildNames(names);
    // The names go to a number and, inside the event lookup, back to a tag name. One entry that
    // cannot be read raises and ends the whole collection.
    for (AQVString const& name : names)
        AppendReasons(GetPrinterStateEvent(TagNameToPrinterState(name)), reasons);

    names.clear();
    maps->GetNamedChild("qv-internal-error-events", true)->GetChildNames(names);
    for (AQVString const& name : names)
        AppendReasons(GetInternalErrorEvent(TagNameToQVInternalError(name)), reasons);

    std::set<int> types;
    GetSupportedCartridgeTypes(types);
    bool const multiInk = DriverSupportsMultiInkReport();
    for (int type : types) {
        std::set<int> colorSet;
        GetSupportedCartridgeColors(type, colorSet);
        std::vector<int> const colors(colorSet.begin(), colorSet.end());
        for (int state : StatesOfType(type)) {
            CartridgeInfo const cartridge = {type, state};
            // With multi-ink reporting, each state is looked up once with all colours together.
            // For a type 1 cartridge with four colours that is 33 lookups, against 132 in the
            // branch below, which takes each colour with each state.
            if (multiInk) {
                AppendReasons(GetCartridgeEvent(&cartridge, colors), reasons);
            }
        }
        if (!multiInk)
            for (int color : colors)
                for (int state : StatesOfType(type)) {
                    CartridgeInfo const cartridge = {type, state};
                    AppendReasons(GetPenInkSupplyEvent(&cartridge, color), reasons);
                }
    }
}

void APrinterInformation::GetReportableStatusReasons(ReasonList& reasons)
{
    // Starts from the full list, so every entry arrives with a reference for the caller. It is
    // then either moved to kept along with that reference or released.
    GetAllStatusReasons(reasons);
    ReasonList kept;
    for (IIPPReason* reason : reasons) {
        int const code = reason->GetErrorCode();
        if (code == kNoError || code == kCancelingError)
            kept.push_back(reason);
        else
            reason->Release();
    }
    // After the swap, kept holds the old pointers, some already released. They are plain pointers,
    // so its destruction does not touch the reasons again.
    reasons.swap(kept);
}
