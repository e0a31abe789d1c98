/*
 * Checks how a status interpreter turns a printer's status into the one event that is shown, along
 * with its poll intervals, its handling of failures, its use from several threads and its creation
 * by class name. The interpreter tests fill a fixture's description with events and a default
 * status, create the status object, put the interpreter on top of it and compare events as text.
 * Codes and types come from the fixture's tables, so an expected string such as "state 14 (5/4)"
 * must be read against them. Status is filled in before Start, and the fixture's destructor checks
 * that both objects are fully released.
 */
#include "StatusFakes.h"
#include "StatusTestSupport.h"

#include <legacystatus/AClassRegistry.h>
#include <legacystatus/AStatusInterpreter.h>
#include <legacystatus/StatusKeys.h>

#include <devicestate/IDeviceStateParserFactory.h>
#include <io/AHashKey.h>

#include <legacyutility/QVGlobalAlloc.h>

#include <CoreFoundation/TRVCFOwner.h>

#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <thread>

using classic::APrinterStatus;
using classic::IPrinterStatus;
using classic::IStatusInterpreter;
using classic_test::FakeConnection;
using classic_test::FakeInformation;
using classic_test::ScriptedIO;
using trvutils::ADictionary;
using trvutils::AQVString;

namespace {

// The case tables fill this by position, so the member order matters. An id of 0 marks a missing
// pen: {0, 7, 0, 1} is a missing pen of colour 7 and type 1.
struct Pen {
    int id, colour, state, type;
};
// State and level are separate inputs to the rules: {2, 2, 0, 1, 2} is supply 2 of colour 2 with
// state 0, type 1 and level 2.
struct Ink {
    int id, colour, state, type, level;
};

// Returns a reference the caller has to release, by the CoreFoundation Create rule; SetNumber
// hands it to an owner for that.
CFNumberRef NewNumber(int value)
{
    return CFNumberCreate(nullptr, kCFNumberIntType, &value);
}

void SetNumber(ADictionary& d, char const* key, int value)
{
    d.SetData(AQVString(key), TRVCFOwner<CFNumberRef>(NewNumber(value)).get());
}

// An empty vector still stores an empty array, which the interpreter treats differently from an
// absent key.
void SetRecords(ADictionary& d, char const* key, std::vector<ADictionary> const& records)
{
    // The type callbacks make the array retain its dictionaries, so they stay alive whatever
    // happens to the records vector.
    TRVCFOwner<CFMutableArrayRef> array(CFArrayCreateMutable(nullptr, 0, &kCFTypeArrayCallBacks));
    for (auto const& record : records)
        CFArrayAppendValue(array.get(), record.Get());
    d.SetData(AQVString(key), static_cast<CFArrayRef>(array.get()));
}

// The printer of the interpreter cases: its status lies in the defaults of
// the description, and the device answers nothing new.
struct InterpreterFixture {
    // Has to be declared before the connection, whose initializer takes its address: members are
    // built in declaration order.
    ScriptedIO io;
    FakeInformation information;
    FakeConnection connection{&io, "usb"};
    IPrinterStatus* status = nullptr;
    IStatusInterpreter* interpreter = nullptr;

    InterpreterFixture(char const* interpreterClass = "AStatusInterpreter", bool available = true)
    {
        information.roles["APrinterStatus"] = "APrinterStatus";
        information.roles["AStatusInterpreter"] = interpreterClass;
        information.roles["ADeviceStateParser usb"] = available ? classic::kTrvTavnikFactoryName : "";
        // Paper jam: recoverable; canceling: its own code; the internal error 7: fatal.
        information.stateEvents[14] = {5, 4};
        information.stateEvents[5] = {12, 1};
        information.internalEvents[7] = {30, 5};
        // Cartridge events are keyed by cartridge type and condition, and give an error code and
        // an event type: type 1 with condition 10 gives code 20, type 3. Expected texts add the
        // colour after a colon, as in "cartridge 1/10:2".
        information.cartridgeEvents[{1, 10}] = {20, 3};
        information.cartridgeEvents[{1, 11}] = {21, 5};
        information.cartridgeEvents[{1, 2}] = {22, 4};
        information.cartridgeEvents[{2, 2}] = {23, 4};
        information.stateEvents[81] = {40, 4};
        information.cartridgeEvents[{1, 1}] = {24, 4};
        information.cartridgeEvents[{2, 1}] = {25, 4};
        information.cartridgeEvents[{1, 5}] = {26, 3};
        information.cartridgeEvents[{1, 4}] = {27, 3};
        // Decides between missing pens of different types: type 2 wins over type 1 with 5 against
        // 3.
        information.severities[{1, 2}] = 3;
        information.severities[{2, 2}] = 5;
        io.Script({{""}});
    }
    // The interpreter goes first, because it was made on top of the status. A count other than 0
    // means someone still holds a reference, and fails the test.
    ~InterpreterFixture()
    {
        if (interpreter != nullptr) {
            EXPECT_EQ(interpreter->Release(), 0);
        }
        if (status != nullptr) {
            EXPECT_EQ(status->Release(), 0);
        }
    }
    // Writes the status into the description's defaults under the keys a parser would use. A
    // negative lid value leaves its key out, which is how a case describes a printer without that
    // lid.
    void Status(int state, int penLid, int inkLid, bool aerosol, bool reserveSupported, bool inReserve,
                std::vector<Pen> const& pens, std::vector<Ink> const& inks)
    {
        ADictionary& d = information.defaults;
        SetNumber(d, kPrinterStateAttr, state);
        if (penLid >= 0)
            SetNumber(d, kPenLidStateAttr, penLid);
        if (inkLid >= 0)
            SetNumber(d, kInkSupplyLidStateAttr, inkLid);
        d.SetData(AQVString(kAerosolAttentionRequiredAttr), aerosol ? kCFBooleanTrue : kCFBooleanFalse);
        d.SetData(AQVString(kReserveModeSupportedAttr), reserveSupported ? kCFBooleanTrue : kCFBooleanFalse);
        d.SetData(AQVString(kInReserveModeAttr), inReserve ? kCFBooleanTrue : kCFBooleanFalse);
        std::vector<ADictionary> penRecords, inkRecords;
        for (Pen const& p : pens) {
            ADictionary r;
            SetNumber(r, classic::kPenIDAttr, p.id);
            SetNumber(r, classic::kPenColorAttr, p.colour);
            SetNumber(r, classic::kPenStateAttr, p.state);
            SetNumber(r, classic::kPenCartridgeTypeAttr, p.type);
            penRecords.push_back(r);
        }
        for (Ink const& i : inks) {
            ADictionary r;
            SetNumber(r, classic::kInkSupplyIDAttr, i.id);
            SetNumber(r, classic::kInkSupplyColorAttr, i.colour);
            SetNumber(r, classic::kInkSupplyStateAttr, i.state);
            SetNumber(r, classic::kInkSupplyCartridgeTypeAttr, i.type);
            SetNumber(r, kInkSupplyLevelAttr, i.level);
            inkRecords.push_back(r);
        }
        SetRecords(d, kPenInfoAttr, penRecords);
        SetRecords(d, kInkSupplyInfoAttr, inkRecords);
    }
    // Initializes the status before the interpreter is made from it. Call it once per fixture: a
    // second call would overwrite both pointers without releasing the objects.
    void Start()
    {
        status = APrinterStatus::Create(information);
        status->Initialize(connection, information);
        interpreter = IStatusInterpreter::Create(status, information);
    }
};

// Joins the message arguments and appends code and type. With no arguments the leading space
// remains, so an event with code 0 and type 1 reads " (0/1)".
std::string Describe(APrinterStatusInfo const& event)
{
    std::string text;
    for (auto const& argument : event.GetMessageArguments())
        text += argument.GetUTF8String();
    return text + " (" + std::to_string(event.GetErrorCode()) + "/" + std::to_string(event.GetEventType()) + ")";
}

// Colour is the id minus one, so each pen sits in its own position for the Tavnik rules; all have
// state 0 and type 2.
Pen const kFourPens[] = {{1, 0, 0, 2}, {2, 1, 0, 2}, {3, 2, 0, 2}, {4, 3, 0, 2}};

// Each row sets several conditions at once or isolates one, and the expected text names the
// condition that wins.
TEST(ClassicStatusInterpreter, OneEventByTheRules)
{
    std::vector<Pen> goodPens = {{1, 0, 0, 1}, {2, 7, 0, 1}};
    // The second supply has level 2 and colour 2, which gives "cartridge 1/10:2".
    std::vector<Ink> lowInk = {{1, 0, 0, 1, 0}, {2, 2, 0, 1, 2}};
    // Level 4 on the supply of colour 0 gives "cartridge 1/11:0".
    std::vector<Ink> outOfInk = {{1, 0, 0, 1, 4}, {2, 7, 0, 1, 0}};
    std::vector<Ink> goodInks = {{1, 0, 0, 1, 0}, {2, 7, 0, 1, 0}};
    // Lid value 2 means open and 1 closed. In printer state 2 the cartridge events and state 81
    // are shown with type 1 whatever the table says: low ink is {20, 3} in the table but "(20/1)"
    // in the result. States 17 and 26 keep the table's type, as in "(24/4)" and "(21/5)". Missing
    // pens of one type merge into state 81, while different types compete by severity, so 2/2 with
    // 5 beats 1/2 with 3. Colour 255 on a pen with an id falls back to colour 7.
    struct Case {
        char const* name;
        int internalError, state, penLid, inkLid;
        bool aerosol, reserveSupported, inReserve;
        std::vector<Pen> pens;
        std::vector<Ink> inks;
        char const* expected;
    } const cases[] = {
        {"internal error before a paper jam", 7, 14, 1, 1, false, false, false, goodPens, goodInks,
         "internal 7 (30/5)"},
        {"paper jam", 0, 14, 1, 1, false, false, false, goodPens, goodInks, "state 14 (5/4)"},
        {"pen lid before low ink", 0, 2, 2, 1, false, false, false, goodPens, lowInk, "state 79 (0/1)"},
        {"low ink, lids closed: normal", 0, 2, 1, 1, false, false, false, goodPens, lowInk, "cartridge 1/10:2 (20/1)"},
        {"ink lid, pen lid absent", 0, 2, -1, 2, false, false, false, goodPens, goodInks, "state 86 (0/1)"},
        {"aerosol", 0, 2, 1, 1, true, false, false, goodPens, goodInks, "state 49 (0/1)"},
        {"canceling shows with a lid open", 0, 5, 2, 2, true, false, false, goodPens, goodInks, "state 5 (12/1)"},
        {"reserve printing", 0, 2, 1, 1, false, true, true, goodPens, goodInks, "state 44 (0/1)"},
        {"reserve flags while idle", 0, 0, 1, 1, false, true, true, goodPens, goodInks, "state 0 (0/1)"},
        {"out of ink keeps its type in state 26", 0, 26, 1, 1, false, false, false, goodPens, outOfInk,
         "cartridge 1/11:0 (21/5)"},
        {"two missing pens of one type",
         0,
         2,
         1,
         1,
         false,
         false,
         false,
         {{0, 0, 0, 1}, {0, 7, 0, 1}},
         goodInks,
         "state 81 (40/1)"},
        {"two missing pens of one type, reserve mode",
         0,
         2,
         1,
         1,
         false,
         true,
         false,
         {{0, 0, 0, 1}, {0, 7, 0, 1}},
         goodInks,
         "state 81 (40/1)"},
        {"two missing pens of two types: the more severe",
         0,
         2,
         1,
         1,
         false,
         false,
         false,
         {{0, 0, 0, 1}, {0, 7, 0, 2}},
         goodInks,
         "cartridge 2/2:7 (23/1)"},
        {"two missing pens of two types, reserve mode",
         0,
         2,
         1,
         1,
         false,
         true,
         false,
         {{0, 0, 0, 1}, {0, 7, 0, 2}},
         goodInks,
         "state 2 (0/1)"},
        {"failed pen: the reported colour",
         0,
         17,
         1,
         1,
         false,
         false,
         false,
         {{1, 0, 0, 1}, {2, 7, 0, 1}, {3, 0, 5, 1}},
         goodInks,
         "cartridge 1/1:0 (24/4)"},
        {"pen of no colour with an id: the default",
         0,
         17,
         1,
         1,
         false,
         false,
         false,
         {{1, 0, 0, 1}, {3, 255, 0, 1}},
         goodInks,
         "cartridge 1/1:7 (24/4)"},
        {"no cartridges at all", 0, 0, 1, 1, false, false, false, {}, {}, "state 0 (0/1)"},
    };
    // A new fixture per row keeps the defaults and the internal error of one case out of the next.
    for (Case const& c : cases) {
        InterpreterFixture f;
        f.Status(c.state, c.penLid, c.inkLid, c.aerosol, c.reserveSupported, c.inReserve, c.pens, c.inks);
        f.Start();
        // Rows with 0 have no internal error; 7 selects the table entry {30, 5}, which wins over
        // the paper jam.
        f.interpreter->SetInternalError(c.internalError);
        EXPECT_EQ(Describe(f.interpreter->GetCurrentStatusInfo()), c.expected) << c.name;
    }

    // A tie goes to the group met first.
    InterpreterFixture tie;
    // Both types now have severity 3. Type 1 comes first in the pen list, so its entry {22, 4}
    // wins and shows as "(22/1)" in state 2.
    tie.information.severities[{2, 2}] = 3;
    tie.Status(2, 1, 1, false, false, false, {{0, 0, 0, 1}, {0, 7, 0, 2}}, goodInks);
    tie.Start();
    EXPECT_EQ(Describe(tie.interpreter->GetCurrentStatusInfo()), "cartridge 1/2:0 (22/1)");

    // Without status: the normal event, whatever the dictionary holds.
    InterpreterFixture unavailable("AStatusInterpreter", false);
    // A paper jam, two open lids and the aerosol flag would each give an event of their own if the
    // status counted.
    unavailable.Status(14, 2, 2, true, false, false, goodPens, goodInks);
    unavailable.Start();
    EXPECT_EQ(Describe(unavailable.interpreter->GetCurrentStatusInfo()), " (0/1)");
    EXPECT_TRUE(unavailable.interpreter->GetCurrentStatusInfo().GetMessageArguments().empty());
}

// These rules go by position: a black pen in position 2 is reported with colour 1, the colour
// expected there, and not with its own 0.
TEST(ClassicStatusInterpreter, TavnikRules)
{
    std::vector<Pen> pens(std::begin(kFourPens), std::end(kFourPens));
    // Colours 0 to 3 in positions 1 to 4, with state 0 and level 0, give no event; the rows below
    // change one supply at a time.
    std::vector<Ink> inks = {{1, 0, 0, 1, 0}, {2, 1, 0, 1, 0}, {3, 2, 0, 1, 0}, {4, 3, 0, 1, 0}};
    struct Case {
        char const* name;
        std::vector<Pen> pens;
        std::vector<Ink> inks;
        char const* expected;
    } cases[] = {
        {"all in order", pens, inks, "state 17 (0/1)"},
        {"black pen in the cyan position",
         {{1, 0, 0, 2}, {2, 0, 0, 2}, {3, 2, 0, 2}, {4, 3, 0, 2}},
         inks,
         "cartridge 2/1:1 (25/4)"},
        {"level 1, state 0 is nothing",
         pens,
         {{1, 0, 0, 1, 0}, {2, 1, 0, 1, 0}, {3, 2, 0, 1, 1}, {4, 3, 0, 1, 0}},
         "state 17 (0/1)"},
        {"level 1, state 1 is near expiration",
         pens,
         {{1, 0, 0, 1, 0}, {2, 1, 0, 1, 0}, {3, 2, 1, 1, 1}, {4, 3, 0, 1, 0}},
         "cartridge 1/5:2 (26/3)"},
        {"level 3 before state 3",
         pens,
         {{1, 0, 0, 1, 0}, {2, 1, 3, 1, 3}, {3, 2, 0, 1, 0}, {4, 3, 0, 1, 0}},
         "cartridge 1/10:1 (20/5)"},
        {"level 4 names the position's colour",
         pens,
         {{1, 0, 0, 1, 0}, {2, 1, 0, 1, 0}, {3, 2, 0, 1, 0}, {4, 255, 0, 1, 4}},
         "cartridge 1/11:3 (21/5)"},
        {"state 2 is a foreign cartridge",
         pens,
         {{1, 0, 2, 1, 0}, {2, 1, 0, 1, 0}, {3, 2, 0, 1, 0}, {4, 3, 0, 1, 0}},
         "cartridge 1/4:0 (27/3)"},
    };
    for (Case const& c : cases) {
        InterpreterFixture f("AQLMTavnikStatusInterpreter");
        // Raises low ink from type 3 to 5 for this test. State 17 keeps the type, so level 3 must
        // come out as "(20/5)".
        f.information.cartridgeEvents[{1, 10}] = {20, 5};
        f.Status(17, 1, 1, false, false, false, c.pens, c.inks);
        f.Start();
        EXPECT_EQ(Describe(f.interpreter->GetCurrentStatusInfo()), c.expected) << c.name;
    }
}

TEST(ClassicStatusInterpreter, RecoverableErrorsIntervalsAndUpdates)
{
    std::vector<Pen> pens(std::begin(kFourPens), std::end(kFourPens));
    InterpreterFixture jam("AQLMTavnikStatusInterpreter");
    // State 14 maps to {5, 4}, and type 4 is what makes the error recoverable.
    jam.Status(14, 1, 1, false, false, false, pens, {});
    jam.Start();
    EXPECT_TRUE(jam.interpreter->HasRecoverableError());
    EXPECT_TRUE(jam.interpreter->IsRecoverableErrorPending());
    // A failing event lookup has to read as "no recoverable error" instead of raising to the
    // caller.
    jam.information.failEvents = true;
    EXPECT_FALSE(jam.interpreter->HasRecoverableError());
    // No expectation follows, so this checks no more than that the call returns.
    jam.interpreter->SetJobValue(-1);

    // No intervals in the description: 10 and 200000.
    EXPECT_EQ(jam.interpreter->GetStatusIntervalCount(), 10);
    EXPECT_EQ(jam.interpreter->GetStatusIntervalValue(), 200000);
    InterpreterFixture given;
    // Set before Start, because creating an interpreter already reads the intervals.
    given.information.intervalCount = 3;
    given.information.intervalValue = 5000;
    given.Status(0, 1, 1, false, false, false, {}, {});
    given.Start();
    EXPECT_EQ(given.interpreter->GetStatusIntervalCount(), 3);
    EXPECT_EQ(given.interpreter->GetStatusIntervalValue(), 5000);

    // A failing update becomes internal error 2, which stays.
    given.io.Script({{"", -9586}});
    given.interpreter->UpdateStatus();
    EXPECT_EQ(given.interpreter->GetInternalError(), 2);
    given.io.Script({{""}});
    // A good reply does not clear the error. Setting it to 0 does, as the thread test relies on.
    given.interpreter->UpdateStatus();
    EXPECT_EQ(given.interpreter->GetInternalError(), 2);

    // A letter-text family writes no pen or ink states: the base rules
    // raise on every poll.
    InterpreterFixture rev1;
    rev1.information.roles["ADeviceStateParser usb"] = classic::kRev1FactoryName;
    rev1.Status(0, 1, 1, false, false, false, {}, {});
    // Drops what Status wrote, including the empty pen and ink arrays. The keys are then absent,
    // which raises, whereas empty arrays count as "no cartridges" and give a normal event. The
    // three flags are put back below.
    rev1.information.defaults = ADictionary();
    rev1.information.defaults.SetData(AQVString(kReserveModeSupportedAttr), kCFBooleanFalse);
    rev1.information.defaults.SetData(AQVString(kInReserveModeAttr), kCFBooleanFalse);
    rev1.information.defaults.SetData(AQVString(kAerosolAttentionRequiredAttr), kCFBooleanFalse);
    rev1.io.Script({{"VSTATUS:xNBxxRCx,FF,DN,IDLE,;"}});
    rev1.Start();
    rev1.interpreter->UpdateStatus();
    // Without an available status the interpreter would give the normal event and never reach the
    // rules that raise, so the test stops here if this fails.
    ASSERT_TRUE(rev1.interpreter->IsStatusAvailable());
    EXPECT_THROW(rev1.interpreter->GetCurrentStatusInfo(), trvutils::AQVException);
    // The same condition that makes GetCurrentStatusInfo raise is answered with false here.
    EXPECT_FALSE(rev1.interpreter->HasRecoverableError());
}

// The job sets the internal error, the reporter updates and reads, the IO
// writer asks for recoverable errors and reports a failure, all at once.
TEST(ClassicStatusInterpreter, SharedByThreeThreads)
{
    std::vector<Pen> pens(std::begin(kFourPens), std::end(kFourPens));
    InterpreterFixture f("AQLMTavnikStatusInterpreter");
    f.Status(14, 1, 1, false, false, false, pens, {});
    f.io.Script({{";S:000008100000000000"
                  "01000200030004000123920003000400500"}});
    f.Start();
    std::atomic<bool> stop{false};
    // An exception leaving a thread function ends the whole program, so any raise from these two
    // calls shows up as a crash of the test.
    std::thread reporter([&] {
        while (!stop) {
            f.interpreter->UpdateStatus();
            (void)f.interpreter->GetCurrentStatusInfo();
        }
    });
    // Competes with the main thread's 7 and 0 by writing 2 whenever no recoverable error is
    // reported.
    std::thread writer([&] {
        while (!stop)
            if (!f.interpreter->HasRecoverableError())
                f.interpreter->SetInternalError(2);
    });
    // Runs at least 200 rounds and until the device has been read 20 times, so that the threads
    // really overlap even if the reporter starts late. Even rounds set 7, odd ones 0.
    for (int i = 0; i < 200 || f.io.Reads() < 20; ++i)
        f.interpreter->SetInternalError(i % 2 == 0 ? 7 : 0);
    // Must come before the joins, since both threads loop until they see it.
    stop = true;
    reporter.join();
    writer.join();
    // The writer may have left a 2 behind, which would hide the printer's own status. After the
    // joins nobody can set it again.
    f.interpreter->SetInternalError(0);
    // Idle, with the black ink low.
    EXPECT_EQ(Describe(f.interpreter->GetCurrentStatusInfo()), "cartridge 1/10:0 (20/1)");
}

// Counts blocks handed out and given back, and can make allocation fail on demand.
class CountingAllocator final : public classic::QVGlobalAllocObserver {
public:
    bool refuse = false;
    int allocations = 0, frees = 0;
    bool WillAllocate(std::size_t) override { return !refuse; }
    void DidAllocate(void*, std::size_t) override { ++allocations; }
    // A null block is not counted, so frees can be compared with allocations.
    void WillFree(void* block) override { frees += block != nullptr; }
};

TEST(ClassicStatusInterpreter, RegistryAndHashes)
{
    FakeInformation information;
    information.roles["AStatusInterpreter"] = "AStatusInterpreter";
    for (char const* name : {"AStatusInterpreter", "AQLMTavnikStatusInterpreter"}) {
        // A null status is enough here, because creation needs just the information. The new
        // object belongs to the caller with a count of 1.
        IStatusInterpreter* interpreter = IStatusInterpreter::CreateByName(
            AQVString(name), IStatusInterpreter::AConstructParam{nullptr, &information});
        EXPECT_EQ(interpreter->GetRetainCount(), 1) << name;
        EXPECT_EQ(interpreter->Release(), 0);
    }
    IStatusInterpreter::AConstructParam parameter{nullptr, &information};
    try {
        IStatusInterpreter::CreateByName(AQVString("ANoInterpreter"), parameter);
        ADD_FAILURE();
    } catch (trvutils::AQVNotFoundException const& e) {
        EXPECT_EQ(classic_test::Message(e), "ACRStatusInterpreter::Create - not registered: ANoInterpreter");
    }

    // A raising Init gives the object back once; no memory is "CRAlloc failed".
    CountingAllocator counter;
    // The observer is global while the counter lives on this stack, so the former one is kept and
    // put back at the end.
    classic::QVGlobalAllocObserver* before = classic::SetQVGlobalAllocObserver(&counter);
    information.failIntervals = true;
    EXPECT_THROW(IStatusInterpreter::CreateByName(AQVString("AStatusInterpreter"), parameter),
                 trvutils::AQVBadParameterException);
    // One allocation and one free show that the block is returned exactly once when creation
    // raises.
    EXPECT_EQ(counter.allocations, 1);
    EXPECT_EQ(counter.frees, 1);
    information.failIntervals = false;
    counter.refuse = true;
    try {
        APrinterStatus::CreateByName(AQVString("ARev2PrinterStatus"));
        ADD_FAILURE();
    } catch (trvutils::AQVInternalException const& e) {
        EXPECT_EQ(classic_test::Message(e), "CRAlloc failed");
    }
    // Restored before the registry is used below, while the counter would still refuse memory.
    classic::SetQVGlobalAllocObserver(before);

    // No two class names of either build share a hash.
    classic::RegisterClassicDeviceStateParserFactories();
    std::vector<std::string> names = IDeviceStateParserFactory::GetRegisteredNames();
    for (char const* name :
         {"APrinterStatus", "ARev2PrinterStatus", "AStatusInterpreter", "AQLMTavnikStatusInterpreter",
          "ADMFPrinterStatus", "ADMFStatusInterpreter", "AQLMTernorMLKRenderer", "AQLMGorvinTavnikRenderer"})
        names.push_back(name);
    // Insert reports false when the hash is already there, so a name listed twice fails as well as
    // a true collision.
    std::set<std::uint64_t> hashes;
    for (auto const& name : names)
        EXPECT_TRUE(hashes.insert(AHashKey::Hash(name.c_str())).second) << name;
    // Guards against a nearly empty registry passing unnoticed: 8 names are added by hand, so at
    // least 28 must be registered.
    EXPECT_GE(names.size(), 36u);
}

}  // namespace
