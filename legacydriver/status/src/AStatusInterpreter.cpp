/*
 * Reduces a printer status snapshot to the one event worth reporting. The base class lets an
 * internal error win, then an unavailable status, and only then asks for the reported event. That
 * event is chosen by weighing the printer state against cartridge problems, open lids and a few
 * flags, in a fixed order of priority. Cartridge problems are found by sorting array entries into
 * groups that share a cartridge type and state, and taking the most severe group. Interpreters are
 * created by class name through a registry, and the Tavnik class brings its own rules for judging
 * pens and ink supplies.
 */
#include <legacystatus/AClassRegistry.h>
#include <legacystatus/AStatusInterpreter.h>
#include <legacystatus/StatusKeys.h>

#include <trvutils/AQVException.h>

#include <mutex>
#include <string>

using trvutils::AQVException;
using trvutils::AQVString;

namespace classic {

namespace {

// Printer states with events of their own.
constexpr std::int32_t kPrintingState = 2;
constexpr std::int32_t kPenFailureState = 17;
constexpr std::int32_t kOutOfInkState = 26;
constexpr std::int32_t kReserveModePrintingMetaState = 44;
constexpr std::int32_t kAerosolAttentionRequiredState = 49;
constexpr std::int32_t kInkSupplyFailureState = 64;
// This code and the next two are looked up like printer states, but are chosen here from lid and
// cartridge readings.
constexpr std::int32_t kCoverOpenStatus = 79;
constexpr std::int32_t kNoPrintCartridgesInstalledStatus = 81;
constexpr std::int32_t kInkSupplyCoverOpenStatus = 86;

constexpr std::int32_t kCancelingError = 12;
constexpr std::int32_t kReserveModeError = 19;
constexpr std::int32_t kNormalEventType = 1;
constexpr std::int32_t kRecoverableEventType = 4;
// The value 2 also stands for the printing state, an open lid and a cartridge that is not
// installed. These are separate number ranges, so the constants cannot stand in for one another.
constexpr std::int32_t kCommunicationFailedError = 2;
constexpr std::int32_t kLidOpen = 2;

// No cartridge state may be 0, because the checks read a key with state 0 as "nothing found".
constexpr std::int32_t kCartridgeStateBad = 1;
constexpr std::int32_t kCartridgeStateNotInstalled = 2;
constexpr std::int32_t kCartridgeStateNonQVInstalled = 4;
constexpr std::int32_t kCartridgeStateNearExpiration = 5;
constexpr std::int32_t kCartridgeStateExpired = 6;
constexpr std::int32_t kCartridgeStateLowOnInk = 10;
constexpr std::int32_t kCartridgeStateOutOfInk = 11;
// Marks a record without a usable colour, and is also the default colour for an index outside the
// known slots.
constexpr std::int32_t kNoColor = 255;

using InterpreterRegistry = AClassRegistry<IStatusInterpreter, IStatusInterpreter::AConstructParam>;

// Construction takes two steps, and Init may throw. The object is then released before the
// exception goes on, so it does not leak; on success the reference passes to the caller.
template <class X>
IStatusInterpreter* MakeInterpreter(IStatusInterpreter::AConstructParam const& parameter)
{
    ACountedObject<X>* object = ACountedObject<X>::Make();
    try {
        object->Init(parameter);
    } catch (...) {
        object->Release();
        throw;
    }
    return object;
}

void RegisterInterpreterClasses()
{
    // Runs the registration once even when several threads create their first interpreter
    // together. A new interpreter class has to be added here before CreateByName can find it.
    static std::once_flag once;
    std::call_once(once, [] {
        InterpreterRegistry::Register("AStatusInterpreter", MakeInterpreter<AStatusInterpreter>);
        InterpreterRegistry::Register("AQLMTavnikStatusInterpreter", MakeInterpreter<AQLMTavnikStatusInterpreter>);
    });
}

bool ReadBool(APrinterStatusSnapshot const& snapshot, char const* key)
{
    return snapshot.GetValueForKey<bool>(AQVString(key));
}

std::int32_t ReadNumber(APrinterStatusSnapshot const& snapshot, char const* key)
{
    return static_cast<std::int32_t>(snapshot.GetValueForKey<unsigned int>(AQVString(key)));
}

}  // namespace

// A name that is not registered gives AQVNotFoundException. Whatever the creator itself throws is
// replaced by AQVBadParameterException, so callers do not see the original cause.
IStatusInterpreter* IStatusInterpreter::CreateByName(AQVString const& className, AConstructParam const& parameter)
{
    RegisterInterpreterClasses();
    // A null pointer is turned into empty text first, since a std::string must not be built from
    // null.
    std::string name = className.GetUTF8String() ? className.GetUTF8String() : "";
    InterpreterRegistry::Creator creator = InterpreterRegistry::Find(name.c_str());
    if (creator == nullptr)
        throw trvutils::AQVNotFoundException(("ACRStatusInterpreter::Create - not registered: " + name).c_str());
    try {
        return creator(parameter);
    } catch (...) {
        throw trvutils::AQVBadParameterException("Bad status interpreter type in ACRStatusInterpreter::Create");
    }
}

IStatusInterpreter* IStatusInterpreter::Create(IPrinterStatus* status, IStatusInformation const& information)
{
    return CreateByName(information.GetClassNameForRole(AQVString("AStatusInterpreter")),
                        AConstructParam{status, &information});
}

// ---- The base: internal error, availability, the current event.

void AStatusInterpreterBase::Init(AConstructParam const& parameter)
{
    // The status may be null, and the methods below test for it. The information pointer is used
    // at once without a test, so it must be valid.
    status_ = parameter.status;
    information_ = parameter.information;
    intervalCount_ = information_->GetStatusIntervalCount();
    // A count or value of 0 counts as "not given" and is replaced by a default, here and below.
    if (intervalCount_ == 0)
        intervalCount_ = 10;
    intervalValue_ = information_->GetStatusIntervalValue();
    if (intervalValue_ == 0)
        intervalValue_ = 200000;
}

void AStatusInterpreterBase::UpdateStatus()
{
    if (status_ == nullptr)
        return;
    try {
        status_->UpdateStatus();
    } catch (AQVException const&) {
        // The failure is kept as an internal error, so GetCurrentStatusInfo can report it in place
        // of the printer's state. Exceptions outside the AQVException family still reach the
        // caller.
        SetInternalError(kCommunicationFailedError);
    }
}

bool AStatusInterpreterBase::IsStatusAvailable()
{
    return status_ != nullptr && status_->IsStatusAvailable();
}

APrinterStatusInfo AStatusInterpreterBase::GetCurrentStatusInfo()
{
    // An internal error comes first because it must be reported even when there is no status to
    // read. Without either, the caller gets a default event.
    std::int32_t internalError = GetInternalError();
    if (internalError != 0)
        return GetInternalErrorStatusInfo(internalError);
    if (!IsStatusAvailable())
        return APrinterStatusInfo();
    return GetReportedStatusInfo();
}

bool AStatusInterpreterBase::HasRecoverableError()
{
    // Any exception while reading the status counts as "no recoverable error", so callers need no
    // handler of their own.
    try {
        APrinterStatusInfo event = GetCurrentStatusInfo();
        return event.GetErrorCode() != 0 && event.GetEventType() == kRecoverableEventType;
    } catch (...) {
        return false;
    }
}

APrinterStatusInfo AStatusInterpreterBase::GetInternalErrorStatusInfo(std::int32_t code)
{
    return information_->GetInternalErrorEvent(code);
}

APrinterStatusInfo AStatusInterpreterBase::GetPrinterStateStatusInfo(std::int32_t state)
{
    return information_->GetPrinterStateEvent(state);
}

// ---- The rules that combine the printer state, the lids and the cartridges.

APrinterStatusInfo AStatusInterpreter::GetReportedStatusInfo()
{
    APrinterStatusSnapshot snapshot = GetSnapshot();
    std::int32_t state = ReadNumber(snapshot, kPrinterStateAttr);
    APrinterStatusInfo stateEvent = GetPrinterStateStatusInfo(state);
    // When no cartridge check matches, this is the event of the printer state once more. The block
    // below may lower its type to normal, so the state's own type is judged from stateEvent.
    APrinterStatusInfo cartridgeEvent = InterpretStatus();
    // A cartridge problem is an error only while the printer says so itself.
    if (state != kPenFailureState && state != kOutOfInkState && state != kInkSupplyFailureState &&
        cartridgeEvent.GetErrorCode() != kReserveModeError)
        cartridgeEvent.SetEventType(kNormalEventType);
    // A bad pen while the printer is in state 17 returns here. The same pen in state 2 has been
    // lowered to normal and has to wait behind the state event, the lids and the aerosol flag.
    if (cartridgeEvent.GetEventType() != kNormalEventType)
        return cartridgeEvent;
    // Cancelling is returned even when its type is normal, so that an open lid or low ink does not
    // hide it.
    if (stateEvent.GetEventType() != kNormalEventType || stateEvent.GetErrorCode() == kCancelingError)
        return stateEvent;
    // Not every parser supplies both lids; the Rev1 steps, for one, set no ink supply lid. A
    // missing attribute reads as 0, which is not open.
    AQVString penLidKey(kPenLidStateAttr), inkLidKey(kInkSupplyLidStateAttr);
    std::int32_t penLid = snapshot.AttributeExists(penLidKey) ? ReadNumber(snapshot, kPenLidStateAttr) : 0;
    std::int32_t inkLid = snapshot.AttributeExists(inkLidKey) ? ReadNumber(snapshot, kInkSupplyLidStateAttr) : 0;
    // With both lids open, the pen lid is the one reported.
    if (penLid == kLidOpen)
        return GetPrinterStateStatusInfo(kCoverOpenStatus);
    if (inkLid == kLidOpen)
        return GetPrinterStateStatusInfo(kInkSupplyCoverOpenStatus);
    if (ReadBool(snapshot, kAerosolAttentionRequiredAttr))
        return GetPrinterStateStatusInfo(kAerosolAttentionRequiredState);
    // What is left here is a notice of normal type with a code, such as low ink on an otherwise
    // working printer.
    if (cartridgeEvent.GetErrorCode() != 0)
        return cartridgeEvent;
    // The reserve mode event replaces the plain printing event only when nothing above has claimed
    // the report.
    if (state == kPrintingState && ReadBool(snapshot, kReserveModeSupportedAttr) &&
        ReadBool(snapshot, kInReserveModeAttr))
        return GetPrinterStateStatusInfo(kReserveModePrintingMetaState);
    return stateEvent;
}

APrinterStatusInfo AStatusInterpreter::InterpretStatus()
{
    APrinterStatusInfo event;
    // The order is the priority: missing before faulty, and pens before ink supplies. Evaluation
    // stops at the first check that succeeds, and a check writes to event only when it returns
    // true.
    if (CheckMissingPens(event) || CheckMissingInkSupplies(event) || CheckPens(event) || CheckInkSupplies(event))
        return event;
    return GetPrinterStateStatusInfo(ReadNumber(GetSnapshot(), kPrinterStateAttr));
}

// ---- Cartridge checks.

std::int32_t AStatusInterpreter::GetDefaultPenColor(std::int32_t index)
{
    // The slot position decides the colour, because ClassifyMissingPen does not read one from the
    // record.
    switch (index) {
    case 0:
        return 0;  // black
    case 1:
        return 7;  // three-colour
    case 2:
        return 9;  // photo
    default:
        return kNoColor;
    }
}

std::int32_t AStatusInterpreter::ReadField(char const* array, std::int32_t index, char const* field)
{
    // The index must lie within the array; ClassifyEach ensures this by looping up to the array
    // size.
    return GetSnapshot().GetArrayValueForKey<int>(AQVString(array), static_cast<std::size_t>(index), AQVString(field));
}

// Finds the group for the key or appends an empty one, so groups stay in the order they were first
// seen. Use the returned reference before the next call, as a new group may move the storage.
std::vector<std::int32_t>& AStatusInterpreter::GetCartridgeGroup(CartridgeGroupList& groups, CartridgeKey key)
{
    for (auto& group : groups)
        if (group.first == key)
            return group.second;
    groups.emplace_back(key, std::vector<std::int32_t>());
    return groups.back().second;
}

CartridgeKey AStatusInterpreter::SelectTopCartridgeGroup(CartridgeGroupList const& groups)
{
    // Callers recognise the empty result by its state of 0.
    if (groups.empty())
        return CartridgeKey{};
    CartridgeKey top = groups.front().first;
    std::int32_t severity = GetInformation().GetCartridgeEventSeverity(top);
    for (size_t i = 1; i < groups.size(); ++i) {
        std::int32_t next = GetInformation().GetCartridgeEventSeverity(groups[i].first);
        // Only a strictly higher severity takes over, so a tie keeps the group seen first.
        // Severities 3, 5, 5 select the second group.
        if (next > severity) {
            top = groups[i].first;
            severity = next;
        }
    }
    return top;
}

bool AStatusInterpreter::ClassifyMissing(char const* array, char const* idField, char const* typeField,
                                         std::int32_t index, std::int32_t colour, CartridgeGroupList& groups)
{
    // An ID of 0 means an empty slot. The type is still read from the record, since it is half of
    // the group key.
    if (ReadField(array, index, idField) != 0)
        return false;
    std::int32_t type = ReadField(array, index, typeField);
    GetCartridgeGroup(groups, {type, kCartridgeStateNotInstalled}).push_back(colour);
    return true;
}

bool AStatusInterpreter::ClassifyMissingPen(std::int32_t index, CartridgeGroupList& groups)
{
    std::int32_t colour = GetDefaultPenColor(index);
    return ClassifyMissing(kPenInfoAttr, kPenIDAttr, kPenCartridgeTypeAttr, index, colour, groups);
}

bool AStatusInterpreter::ClassifyMissingInkSupply(std::int32_t index, CartridgeGroupList& groups)
{
    std::int32_t colour = GetDefaultInkSupplyColor(index);
    return ClassifyMissing(kInkSupplyInfoAttr, kInkSupplyIDAttr, kInkSupplyCartridgeTypeAttr, index, colour, groups);
}

bool AStatusInterpreter::ClassifyPen(std::int32_t index, CartridgeGroupList& groups)
{
    std::int32_t fallback = GetDefaultPenColor(index);
    std::int32_t colour = ReadField(kPenInfoAttr, index, kPenColorAttr);
    std::int32_t state = ReadField(kPenInfoAttr, index, kPenStateAttr);
    std::int32_t id = ReadField(kPenInfoAttr, index, kPenIDAttr);
    // An installed pen without a known colour is bad even when its state is 0. State 0, colour 255
    // and ID 5 is grouped as bad; with ID 0 the pen is left to the check for missing pens.
    if (state == 0 && !(colour == kNoColor && id != 0))
        return false;
    if (colour == kNoColor)
        colour = fallback;
    std::int32_t type = ReadField(kPenInfoAttr, index, kPenCartridgeTypeAttr);
    GetCartridgeGroup(groups, {type, kCartridgeStateBad}).push_back(colour);
    return true;
}

bool AStatusInterpreter::ClassifyInkSupply(std::int32_t index, CartridgeGroupList& groups)
{
    std::int32_t colour = ReadField(kInkSupplyInfoAttr, index, kInkSupplyColorAttr);
    std::int32_t fallback = GetDefaultInkSupplyColor(index);
    std::int32_t state = ReadField(kInkSupplyInfoAttr, index, kInkSupplyStateAttr);
    std::int32_t id = ReadField(kInkSupplyInfoAttr, index, kInkSupplyIDAttr);
    std::int32_t type = ReadField(kInkSupplyInfoAttr, index, kInkSupplyCartridgeTypeAttr);
    // A fault outranks the ink level: an entry with state 1 and level 4 is grouped as bad, not as
    // out of ink.
    if (state != 0 || (colour == kNoColor && id != 0)) {
        GetCartridgeGroup(groups, {type, kCartridgeStateBad}).push_back(colour == kNoColor ? fallback : colour);
        return true;
    }
    std::int32_t level = ReadField(kInkSupplyInfoAttr, index, kInkSupplyLevelAttr);
    // Level 0 and anything above 5 yield no group, so the entry counts as fine.
    std::int32_t groupState = level == 4 ? kCartridgeStateOutOfInk
        : level >= 1 && level <= 3       ? kCartridgeStateLowOnInk
        : level == 5                     ? kCartridgeStateExpired
                                         : 0;
    if (groupState == 0)
        return false;
    GetCartridgeGroup(groups, {type, groupState}).push_back(colour);
    return true;
}

// The result of each classifier call is ignored because the groups already hold the findings. The
// call goes through a member pointer, so an overriding version in a derived class is the one that
// runs.
CartridgeKey AStatusInterpreter::ClassifyEach(APrinterStatusSnapshot const& snapshot, char const* array,
                                              Classifier classify, CartridgeGroupList& groups, std::int32_t& count)
{
    count = static_cast<std::int32_t>(snapshot.GetArraySize(AQVString(array)));
    for (std::int32_t i = 0; i < count; ++i)
        (this->*classify)(i, groups);
    return SelectTopCartridgeGroup(groups);
}

bool AStatusInterpreter::CheckMissing(char const* array, bool pens, APrinterStatusInfo& event)
{
    APrinterStatusSnapshot snapshot = GetSnapshot();
    CartridgeGroupList groups;
    std::int32_t count = 0;
    CartridgeKey key = ClassifyEach(
        snapshot, array, pens ? &AStatusInterpreter::ClassifyMissingPen : &AStatusInterpreter::ClassifyMissingInkSupply,
        groups, count);
    // An empty array also ends here, so it is never taken for "all cartridges missing".
    if (key.state == 0)
        return false;
    std::vector<std::int32_t> const& colours = GetCartridgeGroup(groups, key);
    // Two pens that are both missing and of the same type make a group of 2 against a count of 2,
    // which gives the general "no cartridges" event.
    if (static_cast<std::int32_t>(colours.size()) == count) {
        event = GetPrinterStateStatusInfo(kNoPrintCartridgesInstalledStatus);
        return true;
    }
    // With reserve mode supported, a partly filled printer is not reported as missing a cartridge,
    // and InterpretStatus moves on to its next check.
    if (ReadBool(snapshot, kReserveModeSupportedAttr))
        return false;
    event = GetCartridgeStatusInfo(key, colours);
    return true;
}

bool AStatusInterpreter::CheckAll(char const* array, bool pens, APrinterStatusInfo& event)
{
    CartridgeGroupList groups;
    // Needed only because ClassifyEach fills it in; this check does not use the count.
    std::int32_t count = 0;
    CartridgeKey key =
        ClassifyEach(GetSnapshot(), array,
                     pens ? &AStatusInterpreter::ClassifyPen : &AStatusInterpreter::ClassifyInkSupply, groups, count);
    if (key.state == 0)
        return false;
    event = GetCartridgeStatusInfo(key, GetCartridgeGroup(groups, key));
    return true;
}

bool AStatusInterpreter::CheckMissingPens(APrinterStatusInfo& event)
{
    return CheckMissing(kPenInfoAttr, true, event);
}

bool AStatusInterpreter::CheckMissingInkSupplies(APrinterStatusInfo& event)
{
    return CheckMissing(kInkSupplyInfoAttr, false, event);
}

bool AStatusInterpreter::CheckPens(APrinterStatusInfo& event)
{
    return CheckAll(kPenInfoAttr, true, event);
}

bool AStatusInterpreter::CheckInkSupplies(APrinterStatusInfo& event)
{
    return CheckAll(kInkSupplyInfoAttr, false, event);
}

APrinterStatusInfo AStatusInterpreter::GetCartridgeStatusInfo(CartridgeKey key,
                                                              std::vector<std::int32_t> const& colours)
{
    return GetInformation().GetCartridgeEvent(key, colours);
}

// ---- The Tavnik family.

std::int32_t AQLMTavnikStatusInterpreter::GetDefaultPenColor(std::int32_t index)
{
    // Slots 0 to 3 carry colour codes equal to their position, matching the four pen records built
    // by the Tavnik parser factory.
    return index >= 0 && index <= 3 ? index : kNoColor;
}

bool AQLMTavnikStatusInterpreter::ClassifyPen(std::int32_t index, CartridgeGroupList& groups)
{
    std::int32_t expected = GetDefaultPenColor(index);
    std::int32_t colour = ReadField(kPenInfoAttr, index, kPenColorAttr);
    std::int32_t state = ReadField(kPenInfoAttr, index, kPenStateAttr);
    // A healthy pen in the wrong slot is bad too. Slot 1 holding colour 2 with state 0 is reported
    // under colour 1, the one that belongs there.
    if (colour == expected && state == 0)
        return false;
    std::int32_t type = ReadField(kPenInfoAttr, index, kPenCartridgeTypeAttr);
    GetCartridgeGroup(groups, {type, kCartridgeStateBad}).push_back(expected);
    return true;
}

bool AQLMTavnikStatusInterpreter::ClassifyInkSupply(std::int32_t index, CartridgeGroupList& groups)
{
    std::int32_t expected = GetDefaultInkSupplyColor(index);
    std::int32_t type = ReadField(kInkSupplyInfoAttr, index, kInkSupplyCartridgeTypeAttr);
    std::int32_t level = ReadField(kInkSupplyInfoAttr, index, kInkSupplyLevelAttr);
    std::int32_t groupState = 0;
    // Here the level is judged before the state, the reverse of the general rule above. Level 3
    // with state 3 is low on ink, and level 1 does not count as low.
    if (level == 4)
        groupState = kCartridgeStateOutOfInk;
    else if (level == 2 || level == 3)
        groupState = kCartridgeStateLowOnInk;
    else if (level == 5)
        groupState = kCartridgeStateExpired;
    else {
        // Reached only for a level without a verdict of its own. State 2 becomes group state 4, 3
        // becomes 1, and 1 becomes 5.
        std::int32_t state = ReadField(kInkSupplyInfoAttr, index, kInkSupplyStateAttr);
        groupState = state == 2 ? kCartridgeStateNonQVInstalled
            : state == 3        ? kCartridgeStateBad
            : state == 1        ? kCartridgeStateNearExpiration
                                : 0;
    }
    if (groupState == 0)
        return false;
    GetCartridgeGroup(groups, {type, groupState}).push_back(expected);
    return true;
}

}  // namespace classic
