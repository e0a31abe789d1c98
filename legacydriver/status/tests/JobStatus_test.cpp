// The older job's status over a scripted printer: the objects of the roles,
// the job value, the internal errors of the connection and the raster, the
// pen configuration, and the reporter thread writing a cover-open and
// empty-ink series; then the same roles taken from the shipped model.
#include "StatusFakes.h"

#include <legacystatus/AClassRegistry.h>
#include <legacystatus/ADescriptionStatusInformation.h>
#include <legacystatus/AJobStatus.h>
#include <legacystatus/AStatusInterpreter.h>
#include <legacystatus/ClassicDeviceStateParserFactories.h>

#include <modeljob/ModelJob.h>
#include <printerstatus/IJobCancellingController.h>
#include <printerstatus/IStatusNotification.h>
#include <printerstatus/IStatusInterpreter.h>
#include <printerstatus/IStatusReporter.h>
#include <testsupport/TreePaths.h>

#include <trvutils/AThread.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>
#include <string>
#include <vector>

using classic::AJobStatus;

using classic_test::FakeConnection;
using classic_test::FakeInformation;
using classic_test::ScriptedIO;
using trvutils::AQVString;

namespace {

// The Trv Tavnik status in a device ID: the pen lid digit (9 open), the
// printer state (two hex digits), four pens in place, and four ink records.
std::string TavnikDeviceID(char penLid, char const* state, char const* inks)
{
    return std::string("MFG:Varnholt;MDL:Quenby;CMD:PCL,PJL;S:00") + penLid + "00" + "0810" +
        "00000"
        "00" +
        state +
        "0"
        "1000200030004000" +
        inks + ";";
}
constexpr char const* kFullInks = "1032203230324032";
constexpr char const* kMagentaOut = "1032203236004032";

// An interpreter that records the job values it is given.
std::vector<std::int32_t> jobValues;
class ARecordingInterpreter : public classic::AQLMTavnikStatusInterpreter {
public:
    void SetJobValue(std::int32_t value) override { jobValues.push_back(value); }
};
classic::IStatusInterpreter* MakeRecording(classic::IStatusInterpreter::AConstructParam const& parameter)
{
    auto* object = classic::ACountedObject<ARecordingInterpreter>::Make();
    object->Init(parameter);
    return object;
}

class AJobStop final : public IJobCancellingController {
public:
    void StopJobOnPrinterError() override {}
    bool IsJobStopped() override { return false; }
    void CancelJob() override {}
};

// The events' messages as they are reported; "recovered" for a recovery.
class ARecordingNotification final : public IStatusNotification {
public:
    std::vector<std::string> Lines()
    {
        std::lock_guard<std::mutex> guard(lock_);
        return lines_;
    }
    void ReportEvent(APrinterStatusInfo const& event) override
    {
        auto const& arguments = event.GetMessageArguments();
        Add(arguments.empty() ? "?" : arguments.front().GetUTF8String());
    }
    void ReportRecovered(std::int32_t) override { Add("recovered"); }
    void ClearReasons(ReasonList const&) override {}
    void ReportMessage(std::int32_t, char const*, ...) override {}
    void ReportPage(unsigned long, unsigned long) override {}
    void ReportProgress(unsigned long, unsigned long) override {}
    void WriteRawText(AQVString const&) override {}
    void SetBundle(trvutils::ABundle const&) override {}
    trvutils::ABundle GetBundle() const override { return {}; }
    bool CanReportReasons(ReasonList const&) override { return true; }

private:
    void Add(std::string line)
    {
        std::lock_guard<std::mutex> guard(lock_);
        if (lines_.empty() || lines_.back() != line)
            lines_.push_back(std::move(line));
    }
    std::mutex lock_;
    std::vector<std::string> lines_;
};

FakeInformation JobInformation()
{
    FakeInformation information;
    information.roles["APrinterStatus"] = "APrinterStatus";
    information.roles["AStatusInterpreter"] = "ARecordingInterpreter";
    information.roles["ADeviceStateParser usb"] = classic::kTrvTavnikFactoryName;
    information.roles["ADeviceStateParser none"] = "";
    information.internalEvents[7] = {30, 5};
    information.internalEvents[4] = {31, 4};
    information.stateEvents[79] = {50, 4};
    information.stateEvents[26] = {51, 4};
    information.cartridgeEvents[{1, 11}] = {21, 4};
    // The reporter polls every millisecond.
    information.intervalCount = 1;
    information.intervalValue = 1000;
    return information;
}

TEST(ClassicJobStatus, StepsOfTheJobOverAScriptedPrinter)
{
    using Registry = classic::AClassRegistry<classic::IStatusInterpreter, classic::IStatusInterpreter::AConstructParam>;
    Registry::Register("ARecordingInterpreter", MakeRecording);
    FakeInformation information = JobInformation();
    ScriptedIO io;
    FakeConnection connection(&io, "usb");
    jobValues.clear();
    AJobStatus status(information);
    EXPECT_EQ(jobValues, std::vector<std::int32_t>{-1});
    classic::IStatusInterpreter& interpreter = status.GetInterpreter();
    EXPECT_EQ(interpreter.GetInternalError(), 0);
    EXPECT_EQ(status.GetIOStatus(), static_cast<IIOStatusInterpreter*>(&interpreter));

    // While the connection opens: internal error 7, whose event is fatal.
    status.BeginOpening();
    EXPECT_EQ(interpreter.GetInternalError(), 7);
    EXPECT_EQ(status.GetPrinterCondition(), 2);
    // The printer status reads the device over the connection: the job's
    // pen configuration 5 becomes that of the four pens it reports.
    io.Script({{TavnikDeviceID('0', "00", kFullInks)}});
    status.AttachConnection(connection, 5);
    EXPECT_TRUE(status.GetPrinterStatus().IsStatusAvailable());
    EXPECT_EQ(status.GetPenConfiguration(), 0);
    status.Opened();
    EXPECT_EQ(interpreter.GetInternalError(), 0);
    EXPECT_EQ(status.GetPrinterCondition(), 0);
    // The newer job's steps see the same interpreter.
    ::IStatusInterpreter& reported = status.GetReportedInterpreter();
    reported.SetInternalError(7);
    EXPECT_EQ(interpreter.GetInternalError(), 7);
    EXPECT_EQ(reported.GetStatusInfo().GetErrorCode(), 30);
    EXPECT_TRUE(reported.IsRecoverableErrorPending() == interpreter.HasRecoverableError());
    reported.SetInternalError(0);

    // The reporter, by the description's intervals: idle, the cover open,
    // an ink out, idle again.
    AJobStop job;
    ARecordingNotification notification;
    EXPECT_EQ(status.GetReporter(), nullptr);
    io.Script({{TavnikDeviceID('9', "00", kFullInks)},
               {TavnikDeviceID('0', "1A", kMagentaOut)},
               {TavnikDeviceID('0', "00", kFullInks)}});
    status.StartReporter(job, notification);
    ASSERT_NE(status.GetReporter(), nullptr);
    std::vector<std::string> const expected{"state 79", "cartridge 1/11:2", "recovered"};
    auto const recovered = [&] {
        std::vector<std::string> const lines = notification.Lines();
        return std::find(lines.begin(), lines.end(), "recovered") != lines.end();
    };
    for (int i = 0; i < 2000 && !recovered(); ++i)
        trvutils::AThread::Sleep(5000);
    // Idle may be reported before and after the series.
    std::vector<std::string> lines = notification.Lines();
    std::erase(lines, "state 0");
    EXPECT_EQ(lines, expected);
    status.StopReporter();
    EXPECT_EQ(status.GetReporter(), nullptr);

    // The raster cannot be opened: internal error 4 is the event now.
    status.ReportRasterOpenFailure();
    EXPECT_EQ(interpreter.GetInternalError(), 4);
    EXPECT_EQ(interpreter.GetCurrentStatusInfo().GetErrorCode(), 31);
    EXPECT_EQ(status.GetPrinterCondition(), 1);
    // No event can be built: no condition.
    information.failEvents = true;
    EXPECT_EQ(status.GetPrinterCondition(), 0);
    information.failEvents = false;

    // A connection without a parser: the status stays unavailable and the
    // job's pen configuration stands.
    AJobStatus quiet(information);
    FakeConnection none(&io, "none");
    quiet.AttachConnection(none, 5);
    EXPECT_FALSE(quiet.GetPrinterStatus().IsStatusAvailable());
    EXPECT_EQ(quiet.GetPenConfiguration(), 5);

    // An interpreter that cannot be made: its error, and the printer status
    // made before it is given back (the leak check sees it).
    information.roles["AStatusInterpreter"] = "ANoInterpreter";
    try {
        AJobStatus failing(information);
        ADD_FAILURE();
    } catch (trvutils::AQVNotFoundException const& e) {
        EXPECT_NE(std::string(e.GetMessage()).find("ACRStatusInterpreter::Create - not registered: ANoInterpreter"),
                  std::string::npos);
    }
}

TEST(ClassicJobStatus, RolesOfTheShippedModel)
{
    std::string problem;
    ModelJob const model = LoadModelJob(testsupport::BuildPath("Platterline.bundle"), "Varnholt Quenby", {}, problem);
    ASSERT_EQ(problem, "");
    classic::ADescriptionStatusInformation const information(*model.info.Get());
    // The older build's own classes; other roles are the description's.
    for (auto const& [role, name] :
         {std::pair{"APrinterStatus", "APrinterStatus"}, std::pair{"AStatusInterpreter", "AQLMTavnikStatusInterpreter"},
          std::pair{"ADeviceStateParser Generic", classic::kTrvTavnikFactoryName},
          std::pair{"ADeviceStateParser USB", classic::kTrvTavnikFactoryName},
          std::pair{"ARenderer", "AFlowFileQLMRenderer"}})
        EXPECT_STREQ(information.GetClassNameForRole(AQVString(role)).GetUTF8String(), name) << role;

    // The job's status over it reads the cover open from the printer and
    // raises the description's reason for it.
    ScriptedIO io;
    FakeConnection connection(&io, "Generic");
    AJobStatus status(*model.info.Get());
    EXPECT_NE(dynamic_cast<classic::AQLMTavnikStatusInterpreter*>(&status.GetInterpreter()), nullptr);
    io.Script({{TavnikDeviceID('9', "00", kFullInks)}});
    status.BeginOpening();
    status.AttachConnection(connection, 0);
    status.Opened();
    status.GetInterpreter().UpdateStatus();
    APrinterStatusInfo const event = status.GetInterpreter().GetCurrentStatusInfo();
    std::string reasons;
    for (IIPPReason* reason : event.GetIPPReasonList())
        reasons += std::string(reason->GetKeyword().GetUTF8String()) + ";";
    EXPECT_NE(reasons.find("cover-open"), std::string::npos) << reasons;
    EXPECT_EQ(status.GetPrinterCondition(), 1);
}

}  // namespace
