// The status interpreters over the shipped model, driven by the scripted
// plug-in: each scenario of status keys gives one event.
#include <printerstatus/ADMFStatusInterpreter.h>
#include <printerstatus/IPrinterStatus.h>
#include <printerstatus/IStatusClock.h>

#include "FakeStatusEngine.h"

#include <printerdb/ADriverDefaults.h>
#include <printerinfo/StatusVocabulary.h>

#include <trvutils/AQVException.h>
#include <trvutils/SystemVersion.h>
#include <trvutils/UTF8Text.h>

#include <gtest/gtest.h>

#include <map>
#include <string>

using printerstatus_test::Dict;
using printerstatus_test::FakeStatusEngine;
using trvutils::AQVString;

namespace {

// What the tables compare: code and type, the first reason's keyword and
// the joined message.
struct Seen {
    // The defaults describe a normal event without reason or text. Tests write Seen{} for what an
    // interpreter gives when it has nothing to report, so changing a default changes those
    // expectations.
    int code = 0, type = 1;
    std::string keyword, message;
    bool operator==(Seen const&) const = default;
};

// Lets a failed EXPECT_EQ print both events in readable form. It has to stay in the namespace of
// Seen, where GoogleTest finds it through the argument's type.
std::ostream& operator<<(std::ostream& out, Seen const& s)
{
    return out << "{" << s.code << ", " << s.type << ", \"" << s.keyword << "\", \"" << s.message << "\"}";
}

// Reduces an event to what the tables compare. Only the first reason counts; further reasons go
// unnoticed, and an event without reasons leaves the keyword empty.
Seen See(APrinterStatusInfo const& event)
{
    Seen s{event.GetErrorCode(), event.GetEventType(), "", ""};
    if (!event.GetIPPReasonList().empty())
        s.keyword = UTF8Text(event.GetIPPReasonList().front()->GetKeyword());
    // The arguments are joined with nothing between them, so blanks and punctuation must come from
    // the arguments themselves.
    for (AQVString const& m : event.GetMessageArguments())
        s.message += UTF8Text(m);
    return s;
}

// The expectation with code and type by their tag names.
Seen Expect(char const* code, char const* type, char const* keyword, char const* message)
{
    // The names are resolved by the same vocabulary the driver uses, so the tables hold tag names
    // and need no change if the numbers behind them move.
    return {TagNameToStatusError(AQVString(code)), TagNameToStatusEventType(AQVString(type)), keyword, message};
}

using Job = printerstatus_test::StatusJob;

// Status keys as the body of a property-list dictionary.
#define SEQUENCE(...) "<key>check-sequence</key><array>" __VA_ARGS__ "</array>"
// These macros work by joining adjacent string literals, so their arguments must be literals and
// steps are written side by side without commas. SEQUENCE(CHECK REPORT) becomes one literal: the
// check-sequence key followed by an array of two string elements.
#define STEP(name) "<string>" name "</string>"
#define CHECK STEP("kCheckPrinterAndSuppliesStatus")
#define REPORT STEP("kReportSuppliesStatus")
// The value must already be markup, such as STRING("kIdleState") or "<false/>"; plain text here
// would not make a valid property list.
#define KEY(k, v) "<key>" k "</key>" v
#define STRING(v) "<string>" v "</string>"
// Pens and supplies are described by two parallel sets of keys, pens-type with missing-pens and
// pens-count, and supplies-type with missing-supplies and supplies-count. A scenario has to use
// matching keys from one set.
#define COMBO_PENS KEY("pens-type", STRING("kCartridgeTypeComboPen"))
#define COMBO_SUPPLIES KEY("supplies-type", STRING("kCartridgeTypeComboPen"))

TEST(ADMFStatusInterpreter, ScenarioGivesOneEvent)
{
    struct Case {
        char const* name;
        char const* status;
        // Asking for readiness changes what the interpreter later reports. The two cancelling
        // scenarios have the same keys and differ only in this flag: false gives
        // com.trv.s.1-report, busy, and true gives com.trv.s.5-report with kCancelingError.
        bool readyFirst;  // IsPrinterReadyForJob asked before
        Seen expected;
    };
    // States 80 and 81 share this text, so only the keyword tells missing ink supplies from
    // missing pens.
    char const* const kNoPens = "No print cartridges are installed. Install the cartridges to continue.";
    // Many scenarios differ from a neighbour in one detail. With pens-count 2, two missing pens
    // give state 81, while one missing pen gives com.trv.m.3.2.0-warning, which names the colour.
    // A very low supply on an idle printer stays hidden behind "The printer is ready." with CHECK
    // alone and is reported once REPORT follows. In the sequence kIdleState, kCDMissingErrorState,
    // kHardErrorState, the idle step yields to the next, the missing disc is reported and the hard
    // error is not reached.
    Case const cases[] = {
        {"all pens missing while the printer reports a pen failure: state 81",
         SEQUENCE(CHECK) KEY("printer-state", STRING("kPenFailureState"))
             COMBO_PENS KEY("missing-pens", "<array>" STRING("kPenColorK") STRING("kPenColorCMY") "</array>")
                 KEY("pens-count", "<integer>2</integer>"),
         false, Expect("kMissingPenError", "kRecoverableEventType", "com.trv.s.81-warning", kNoPens)},
        {"all pens missing while idle: state 81 reported as the supplies status",
         SEQUENCE(CHECK REPORT)
             COMBO_PENS KEY("missing-pens", "<array>" STRING("kPenColorK") STRING("kPenColorCMY") "</array>")
                 KEY("pens-count", "<integer>2</integer>"),
         false, Expect("kMissingPenError", "kNormalEventType", "com.trv.s.81-warning", kNoPens)},
        {"all ink supplies missing: state 80",
         SEQUENCE(CHECK) KEY("printer-state", STRING("kInkSupplyFailureState"))
             COMBO_SUPPLIES KEY("missing-supplies", "<array>" STRING("kPenColorK") "</array>")
                 KEY("supplies-count", "<integer>1</integer>"),
         false, Expect("kMissingPenError", "kRecoverableEventType", "com.trv.s.80-warning", kNoPens)},
        {"idle with a supplies warning: the first step keeps idle, the second reports the warning",
         SEQUENCE(CHECK REPORT) KEY("printer-state", STRING("kIdleState"))
             COMBO_SUPPLIES KEY("supplies-error",
                                "<dict>" KEY("state", STRING("kCartridgeStateVeryLowOnInk"))
                                    KEY("colors", "<array>" STRING("kPenColorCMY") "</array>") "</dict>"),
         false,
         Expect("kInkLowError", "kWarningEventType", "com.trv.m.3.15.7-warning",
                "These print cartridges are very low on ink: Tri-color. Replace them soon.")},
        {"idle with a supplies warning, checked only: idle",
         SEQUENCE(CHECK) COMBO_SUPPLIES KEY("supplies-error",
                                            "<dict>" KEY("state", STRING("kCartridgeStateVeryLowOnInk"))
                                                KEY("colors", "<array>" STRING("kPenColorCMY") "</array>") "</dict>"),
         false, Expect("kNoError", "kNormalEventType", "com.trv.s.0-report", "The printer is ready.")},
        {"an unsupported cartridge (code 30) keeps its type while the printer is idle",
         SEQUENCE(CHECK) COMBO_SUPPLIES KEY("unsupported-cartridges", "<array>" STRING("kPenColorPK") "</array>"),
         false,
         Expect("kCartridgeNotSupportedError", "kRecoverableEventType", "com.trv.m.3.11-warning",
                "A print cartridge is not supported by this printer. Replace it with a black or tri-color disc "
                "cartridge.")},
        {"one pen missing while idle becomes a normal supplies report",
         SEQUENCE(CHECK REPORT) COMBO_PENS KEY("missing-pens", "<array>" STRING("kPenColorK") "</array>")
             KEY("pens-count", "<integer>2</integer>"),
         false,
         Expect("kMissingPenError", "kNormalEventType", "com.trv.m.3.2.0-warning",
                "These print cartridges are missing: Black. Install them to continue.")},
        {"one pen missing while out of ink keeps its type",
         SEQUENCE(CHECK) KEY("printer-state", STRING("kOutOfInkState")) COMBO_PENS KEY(
             "missing-pens", "<array>" STRING("kPenColorK") "</array>") KEY("pens-count", "<integer>2</integer>"),
         false,
         Expect("kMissingPenError", "kRecoverableEventType", "com.trv.m.3.2.0-warning",
                "These print cartridges are missing: Black. Install them to continue.")},
        {"cancelling before the printer was ready is busy",
         SEQUENCE(CHECK) KEY("printer-state", STRING("kCancelingState")), false,
         Expect("kNoError", "kInformationalEventType", "com.trv.s.1-report", "The printer is busy.")},
        {"cancelling once the printer was ready", SEQUENCE(CHECK) KEY("printer-state", STRING("kCancelingState")), true,
         Expect("kCancelingError", "kInformationalEventType", "com.trv.s.5-report", "Canceling the print job.")},
        {"a step naming a state other than idle reports it",
         SEQUENCE(STEP("kIdleState") STEP("kCDMissingErrorState") STEP("kHardErrorState")), false,
         Expect("kOutOfPaperError", "kRecoverableEventType", "media-empty",
                "There is no disc in the tray. Load a printable disc, then press Resume.")},
        {"a step that fails is skipped", SEQUENCE(STEP("kNoSuchState") STEP("kCoverOpenStatus")), false,
         Expect("kCoverOpenError", "kRecoverableEventType", "cover-open",
                "The printer cover is open. Close it to continue.")},
        {"without a printer state the printer is idle", SEQUENCE(CHECK), false,
         Expect("kNoError", "kNormalEventType", "com.trv.s.0-report", "The printer is ready.")},
    };
    // Each scenario through the scripted test plug-in and through the
    // plug-in's own simulator.
    for (bool simulator : {false, true}) {
        for (Case const& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (simulator ? " (simulator)" : " (scripted)"));
            FakeStatusEngine::Instance().Reset();
            // The engine and the simulated printer are both given the scenario in either pass; the
            // bundle handed to Job alone decides which of them answers. Both must therefore be
            // ready before Job is constructed.
            FakeStatusEngine::Instance().SetValues(c.status);
            printerstatus_test::SimulatedPrinter printer(std::string("<key>status</key><dict>") + c.status + "</dict>");
            Job job(simulator ? printerstatus_test::SimulatorBundle() : printerstatus_test::TestBundle());
            // Without a valid status the interpreter answers every scenario with a plain normal
            // event, and the mismatches below would hide the cause. A failure here ends the whole
            // test, later scenarios included.
            ASSERT_TRUE(job.status->IsStatusValid());
            job.interpreter->UpdateStatus();
            // Readiness is asked between the update and GetStatusInfo, since it has to be on
            // record before the cancelling state is interpreted.
            if (c.readyFirst) {
                EXPECT_TRUE(job.interpreter->IsPrinterReadyForJob());
            }
            EXPECT_EQ(See(job.interpreter->GetStatusInfo()), c.expected);
        }
    }
}

// A printer without a disc that recovers: the simulator's updates one by
// one; a key the printer stops answering keeps its last value.
TEST(ADMFStatusInterpreter, SimulatedPrinterRecovers)
{
    // The status dictionary holds the starting keys and each entry of updates is laid over it by
    // one UpdateStatus. The check sequence is given only at the start and still drives both
    // updates; the second entry has no report-levels, which is what the last check relies on.
    printerstatus_test::SimulatedPrinter printer("<key>status</key><dict>" SEQUENCE(
        CHECK REPORT) "</dict>"
                      "<key>updates</key><array>"
                      "<dict>" KEY("printer-state", STRING("kCDMissingErrorState")) KEY(
                          "report-levels",
                          STRING("ATTR: marker-levels=40,60")) "</dict>"
                                                               "<dict>" KEY("printer-state",
                                                                            STRING("kIdleState")) "</dict>"
                                                                                                  "</array>");
    Job job(printerstatus_test::SimulatorBundle());
    job.interpreter->UpdateStatus();
    // Constructing the job does not use up an entry: the first explicit update delivers the
    // missing disc.
    EXPECT_EQ(See(job.interpreter->GetStatusInfo()).keyword, "media-empty");
    EXPECT_TRUE(job.interpreter->IsRecoverableErrorPending());
    EXPECT_EQ(UTF8Text(job.interpreter->GetReportLevels()), "ATTR: marker-levels=40,60");
    job.interpreter->UpdateStatus();
    EXPECT_EQ(See(job.interpreter->GetStatusInfo()),
              Expect("kNoError", "kNormalEventType", "com.trv.s.0-report", "The printer is ready."));
    // The pending flag follows the latest event, so it clears once the idle state has been
    // interpreted.
    EXPECT_FALSE(job.interpreter->IsRecoverableErrorPending());
    EXPECT_EQ(UTF8Text(job.interpreter->GetReportLevels()), "ATTR: marker-levels=40,60");
}

TEST(ADMFStatusInterpreter, StatusWithoutCheckSequenceRaises)
{
    // Covers both a missing check-sequence key and one whose array is empty; neither leaves a step
    // that could give an event.
    for (char const* status : {"", SEQUENCE("")}) {
        FakeStatusEngine::Instance().Reset();
        FakeStatusEngine::Instance().SetValues(status);
        Job job;
        EXPECT_THROW(job.interpreter->GetStatusInfo(), trvutils::AQVInternalException);
        // The exception must not leave a recoverable error marked as pending.
        EXPECT_FALSE(job.interpreter->IsRecoverableErrorPending());
    }
}

// A cartridge problem of code 20 or 30 keeps its type whatever the printer
// state; others become normal unless the state is a pen or ink failure.
class ASuppliesInterpreter : public ADMFStatusInterpreter {
public:
    APrinterStatusInfo supplies;
    // Replaces the evaluation of the cartridges with an event the test chooses, so that codes and
    // types can be combined freely without finding status keys that produce them.
    APrinterStatusInfo GetCartridgeStatusInfo() override { return supplies; }
};

TEST(ADMFStatusInterpreter, SuppliesProblemTypeByCodeAndPrinterState)
{
    struct Case {
        int code, type;
        char const* state;
        int expectedType;
    };
    // Code 27 with type 4 shows the rule: on an idle printer it drops to 1, while with
    // kPenFailureState, kOutOfInkState or kInkSupplyFailureState it stays 4. Codes 20 and 30 stay
    // as they are even when idle or busy. Type 3 also survives on an idle printer, whereas type 2
    // while printing becomes 1.
    Case const cases[] = {
        {20, 4, "kIdleState", 4},       {30, 5, "kBusyState", 5},     {27, 4, "kIdleState", 1},
        {27, 4, "kPenFailureState", 4}, {27, 4, "kOutOfInkState", 4}, {27, 4, "kInkSupplyFailureState", 4},
        {25, 3, "kIdleState", 3},       {25, 2, "kPrintingState", 1},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(std::to_string(c.code) + " " + c.state);
        FakeStatusEngine::Instance().Reset();
        FakeStatusEngine::Instance().SetValues(
            (std::string("<key>printer-state</key><string>") + c.state + "</string>").c_str());
        Job job;
        // This interpreter is created directly and not through IStatusInterpreter::Create, so the
        // test has to call Init itself. It borrows the status, model and server of job, which is
        // declared earlier and so is destroyed later.
        ASharedObjectPtr<ASharedObject<ASuppliesInterpreter>> interpreter(ASharedObject<ASuppliesInterpreter>::Create(),
                                                                          false);
        interpreter->Init(job.status.Get(), job.model.info.Get(), job.server.Get());
        interpreter->supplies = APrinterStatusInfo(c.code, c.type, AQVString("supplies"), nullptr);
        APrinterStatusInfo state, supplies;
        interpreter->CheckPrinterAndSupplies(state, supplies);
        EXPECT_EQ(supplies.GetEventType(), c.expectedType);
        // Both results are set by the call. A supplies problem that keeps a type other than 1 or 3
        // also takes the place of the printer state: code 27 with kOutOfInkState puts 27 into
        // state, while with kIdleState the state keeps its own code.
        EXPECT_EQ(state.GetErrorCode() == c.code, c.expectedType != 1 && c.expectedType != 3);
    }
}

TEST(ADMFStatusInterpreter, WithoutPlugInOrSourceANormalEventNeverAnException)
{
    FakeStatusEngine::Instance().Reset();
    // Each scripted value is the opposite of what is expected below: a hard error, not ready, keep
    // reporting. If any source were read after all, a check would fail.
    FakeStatusEngine::Instance().SetValues(SEQUENCE(STEP("kHardErrorState")) KEY(
        "printer-ready-for-begin-job", "<false/>") KEY("should-continue-report-status", "<true/>"));
    struct Case {
        char const* name;
        trvutils::ABundle bundle;
        char const* kind;
        bool refuseEngine;
    };
    Case const cases[] = {
        {"no plug-in", printerstatus_test::BundleWithoutPlugIn(), "USB", false},
        {"no status engine", printerstatus_test::TestBundle(), "USB", true},
        {"a Bluetooth connection has no source", printerstatus_test::TestBundle(), "Bluetooth", false},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        // The flag is set on every pass, because a refusal left over from the second case would
        // also stop the engine in the third. It must be set before Job is constructed, and no
        // Reset may follow it.
        FakeStatusEngine::Instance().SetRefuseEngine(c.refuseEngine);
        Job job(c.bundle, c.kind);
        EXPECT_FALSE(job.status->IsStatusValid());
        // Updating without a source must do nothing and not throw, as the job calls it without
        // asking whether the status is valid.
        job.interpreter->UpdateStatus();
        EXPECT_EQ(See(job.interpreter->GetStatusInfo()), Seen{});
        EXPECT_FALSE(job.interpreter->IsRecoverableErrorPending());
        EXPECT_TRUE(job.interpreter->IsPrinterReadyForJob());
        EXPECT_FALSE(job.interpreter->ShouldContinueReportStatus());
        EXPECT_EQ(job.interpreter->GetInternalError(), 0);
    }
}

TEST(ADMFStatusInterpreter, ReadinessAndReportKeys)
{
    FakeStatusEngine::Instance().Reset();
    // No check-sequence is scripted: these three keys are answered without one, as long as
    // GetStatusInfo is not called.
    FakeStatusEngine::Instance().SetValues(KEY("printer-ready-for-begin-job", "<false/>") KEY(
        "should-continue-report-status", "<true/>") KEY("report-levels", STRING("ATTR: marker-levels=40,60")));
    Job job;
    EXPECT_FALSE(job.interpreter->IsPrinterReadyForJob());
    EXPECT_TRUE(job.interpreter->ShouldContinueReportStatus());
    EXPECT_EQ(UTF8Text(job.interpreter->GetReportLevels()), "ATTR: marker-levels=40,60");
    // Once ready, ready for the rest of the job.
    FakeStatusEngine::Instance().SetValues(KEY("printer-ready-for-begin-job", "<true/>"));
    job.interpreter->UpdateStatus();
    EXPECT_TRUE(job.interpreter->IsPrinterReadyForJob());
    // Read afresh, this would mean not ready; the true below shows that the earlier answer is
    // kept.
    FakeStatusEngine::Instance().SetValues(KEY("printer-ready-for-begin-job", "<false/>"));
    job.interpreter->UpdateStatus();
    EXPECT_TRUE(job.interpreter->IsPrinterReadyForJob());
    EXPECT_EQ(UTF8Text(job.interpreter->GetReportLevels()), "ATTR: marker-levels=40,60");  // the last value known
}

TEST(AStatusInterpreterBase, InternalErrorsBeforeThePrinterState)
{
    FakeStatusEngine::Instance().Reset();
    // The open cover is what the printer itself reports throughout, so each case shows whether an
    // internal error hides it. Only code 0 lets it through.
    FakeStatusEngine::Instance().SetValues(SEQUENCE(STEP("kCoverOpenStatus")));
    Job job;
    struct Case {
        char const* system;
        int code;
        Seen expected;
    };
    // The same code can depend on the system version: 7 gives an empty normal event on 10.6.8 and
    // kOfflineError on 10.5.8. Even the empty event comes before the printer state, so the open
    // cover is not reported there.
    Case const cases[] = {
        {"10.6.8", 0,
         Expect("kCoverOpenError", "kRecoverableEventType", "cover-open",
                "The printer cover is open. Close it to continue.")},
        {"10.6.8", 2,
         Expect("kWriteFailedError", "kRecoverableEventType", "com.trv.e.2-warning",
                "Communication with the printer failed. Check the USB cable.")},
        {"10.6.8", 7, Seen{}},
        {"10.5.8", 7,
         Expect("kOfflineError", "kRecoverableEventType", "com.trv.e.7-warning",
                "Waiting for the printer to become available.")},
        {"10.5.8", 4,
         Expect("kOfflineError", "kFatalEventType", "com.trv.e.4-error", "The printer could not be opened.")},
    };
    // One job serves all cases, so each SetInternalError must replace the code before it.
    for (Case const& c : cases) {
        SCOPED_TRACE(std::string(c.system) + " " + std::to_string(c.code));
        trvutils::SetSystemVersion(AQVString(c.system));
        job.interpreter->SetInternalError(c.code);
        EXPECT_EQ(job.interpreter->GetInternalError(), c.code);
        EXPECT_EQ(See(job.interpreter->GetStatusInfo()), c.expected);
    }
    // The version is set for the whole process; the last case leaves 10.5.8 behind, which would
    // change the events of tests that run later.
    trvutils::SetSystemVersion(AQVString("10.6.8"));
}

TEST(IStatusInterpreter, CreateRefusesNullArgumentsAndRegistriesKeepTheFirstClass)
{
    Job job;
    IPrinterInformation* const info = job.model.info.Get();
    // EXPECT_THROW cannot check the text, so the exception is caught by hand, and ADD_FAILURE
    // covers the path where nothing is thrown.
    try {
        IStatusInterpreter::Create(job.status.Get(), info, nullptr);
        ADD_FAILURE();
    } catch (trvutils::AQVNotFoundException const& e) {
        EXPECT_STREQ(e.what(), "IStatusInterpreter::Create - NULL parameters:  (code -43)");
    }
    EXPECT_THROW(IStatusInterpreter::Create(nullptr, info, job.server.Get()), trvutils::AQVNotFoundException);
    // The name is already taken, so the call must answer false and leave the registered class in
    // use.
    EXPECT_FALSE(RegisterStatusInterpreterClass("ADMFStatusInterpreter", nullptr));  // the first stays
    EXPECT_FALSE(RegisterPrinterStatusClass("ADMFPrinterStatus", nullptr));
}

// A clock the test sets.
class ASetClock : public IStatusClock {
public:
    std::int64_t NowMicroseconds() override { return now; }
    // Returns at once and does not move now, so time passes only when the test sets it.
    void Sleep(std::uint64_t) override {}
    std::int64_t now = 0;
};

// The driver defaults' store of this test: a map.
class AMemoryDefaults : public IDriverDefaultsImpl {
public:
    bool Open(int) override { return true; }
    // On a missing key the caller's value stays untouched and only the result tells.
    bool GetValue(AQVString const& key, AQVString& value) override
    {
        auto const found = values.find(UTF8Text(key));
        if (found == values.end())
            return false;
        value = AQVString(found->second.c_str());
        return true;
    }
    bool SetValue(AQVString const& key, AQVString const& value) override
    {
        values[UTF8Text(key)] = UTF8Text(value);
        return true;
    }
    bool Commit() override { return true; }
    // The count starts at 1 for the reference held by whoever created the object, and the last
    // Release deletes it, so the store must be made with new.
    long Retain() override { return ++count; }
    long Release() override
    {
        long const left = --count;
        if (left == 0)
            delete this;
        return left;
    }
    std::map<std::string, std::string> values;
    long count = 1;
};

// A cancelling printer (5) belongs to this job the first time; a second job
// within the model's 30 seconds sees the earlier job's cancel and reports
// busy (1); after the time-out it is this job's again.
TEST(AStatusInterpreterBase, CancellingStateAcrossJobs)
{
    // The test keeps a raw pointer to read the stamps, which may be used only until the final
    // Adopt(nullptr). It does not release the store itself.
    auto* store = new AMemoryDefaults;
    ADriverDefaults::Instance().Adopt(store);
    FakeStatusEngine::Instance().Reset();
    ASetClock clock;
    // The clock counts microseconds, and the stored stamp is in seconds and 978307200 lower, so
    // this start is written as "700000000.000000". The LL suffixes keep the product in 64 bits.
    std::int64_t const start = (700000000LL + 978307200LL) * 1000000LL;
    struct Step {
        std::int64_t atSeconds;
        std::vector<int> answers;  // MapPrinterState(5), asked again and again in one job
    };
    // The time-out runs from the stamp, and a busy answer does not renew it. The job at 0 stamps
    // 700000000; those at 10 and 29 fall within 30 seconds and answer 1. At 45 the stamp is 45
    // seconds old, though the last busy answer is only 16 seconds back, so the job gets 5 and
    // stamps 700000045. The job at 50 is 5 seconds after that and answers 1.
    Step const jobs[] = {{0, {5, 5}}, {10, {1, 1}}, {29, {1}}, {45, {5, 5}}, {50, {1}}};
    std::vector<std::string> stamps;
    for (Step const& step : jobs) {
        SCOPED_TRACE(step.atSeconds);
        // A new Job on each pass stands for a new print job; only the store carries anything over
        // from one to the next.
        Job job;
        auto& base = dynamic_cast<AStatusInterpreterBase&>(*job.interpreter);
        base.SetClock(&clock);
        clock.now = start + step.atSeconds * 1000000;
        // Within one job the first decision holds: the job that has just written the stamp must
        // not take it for another job's cancel when asked again.
        for (int answer : step.answers)
            EXPECT_EQ(base.MapPrinterState(5), answer);
        // Other states pass through unchanged, even while a cancel is on record.
        EXPECT_EQ(base.MapPrinterState(17), 17);
        stamps.push_back(store->values["QVLastCanceledJobTimeStamp"]);
    }
    EXPECT_EQ(stamps,
              (std::vector<std::string>{"700000000.000000", "700000000.000000", "700000000.000000", "700000045.000000",
                                        "700000045.000000"}));
    // Takes the map out of use, so that later tests do not find these stamps.
    ADriverDefaults::Instance().Adopt(nullptr);
}

}  // namespace
