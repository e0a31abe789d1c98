// The flow-file renderer: the flow file of the device subtype, the
// set-offsets command from the bundle's template and the offsets of the
// description or the device-management plug-in, then the four begin-job
// groups; its three errors; and no file outside the bundle turns the flow
// file off.
#include "RendererTestSupport.h"

#include <testsupport/TempFolder.h>
#include <testsupport/TreePaths.h>

#include <trvutils/AUrl.h>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

namespace {

using namespace render_test;
using Events = std::vector<std::string>;

constexpr char kInfo[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0">
<dict>
  <key>CFBundleIdentifier</key><string>com.example.trv.flowtest</string>
</dict>
</plist>
)";

// The executable name has to match the file that MakeBundle writes under MacOS.
constexpr char kPlugInInfo[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0">
<dict>
  <key>CFBundleIdentifier</key><string>com.example.trv.flowtest.dmfinfo</string>
  <key>CFBundleExecutable</key><string>DMFInfo</string>
</dict>
</plist>
)";

// The key the plug-in gets for the stand-in status's device URI.
constexpr char kModelKey[] = "usb:..varnholt.quenby?serial=q1";

// The Vorn flow file holds a zero byte: its bytes go out unchanged.
std::string const kVornFlow("VORN\0FLOW", 9);

// The recording PDL server answers each key in brackets, so this is the order in which the groups
// reach the sender. Here [pdl-reset] comes before the media size.
Events const kBeginJob{"[pdl-language-version]", "[pdl-pjl-born-on-date]", "[pdl-reset]", "[pdl-media-size]",
                       "[pdl-resolution]"};

// Takes the head by value and appends to that copy, so the shared constants stay as they are.
Events Then(Events head, Events const& tail)
{
    head.insert(head.end(), tail.begin(), tail.end());
    return head;
}

// Sets or clears an environment variable for a scope.
class EnvGuard {
public:
    // A null value removes the variable. The name is kept as a bare pointer and must outlive the
    // guard, which string literals do.
    EnvGuard(char const* name, char const* value) : name_(name)
    {
        // The old value is copied into a string before the change, because setenv may invalidate
        // the pointer getenv returned.
        char const* old = std::getenv(name);
        if (old != nullptr)
            old_ = old;
        value != nullptr ? setenv(name, value, 1) : unsetenv(name);
    }
    // An empty old_ means the variable did not exist before, so it is removed again rather than
    // set to an empty text.
    ~EnvGuard() { old_ ? setenv(name_, old_->c_str(), 1) : unsetenv(name_); }

private:
    char const* name_;
    std::optional<std::string> old_;
};

// The defaults describe a complete bundle, and a case names just the part it leaves out or alters.
// The left offset stands twice in the template, so a replacement that stops at the first
// occurrence would show.
struct BundleFiles {
    bool plugIn = true;
    bool vorn = true;
    bool brask = true;
    bool hasTemplate = true;
    std::string offsetsTemplate = "T=%topOffset;L=%leftOffset;L2=%leftOffset;";
};

// Writes the bundle into the folder and opens it from there. The folder has to outlive the
// bundle's use, so callers keep it in a variable of their own.
trvutils::ABundle MakeBundle(testsupport::TempFolder const& dir, BundleFiles const& files)
{
    std::string const contents = dir / "Flow.bundle/Contents";
    testsupport::WriteFile(contents + "/Info.plist", kInfo);
    if (files.vorn)
        testsupport::WriteFile(contents + "/Resources/FlowFiles/Quenby_Vorn_flows", kVornFlow);
    if (files.brask)
        testsupport::WriteFile(contents + "/Resources/FlowFiles/Quenby_Brask_flows", "BRASK-FLOW");
    // Without a template a .keep file is written instead, so the DataFiles folder exists and just
    // the template is absent.
    if (files.hasTemplate)
        testsupport::WriteFile(contents + "/Resources/DataFiles/Brask_set_offsets.pcl", files.offsetsTemplate);
    else
        testsupport::WriteFile(contents + "/Resources/DataFiles/.keep", "");
    // The plug-in is a nested bundle whose executable is a byte copy of the one the build
    // produced.
    if (files.plugIn) {
        std::string const plugIn = contents + "/PlugIns/DMFInfo.bundle/Contents";
        testsupport::WriteFile(plugIn + "/Info.plist", kPlugInInfo);
        testsupport::WriteFile(plugIn + "/MacOS/DMFInfo",
                               testsupport::ReadFile(testsupport::BuildPath(TRV_TEST_DMFINFO)));
    }
    return trvutils::ABundle(
        trvutils::AUrl(trvutils::AQVString((dir / "Flow.bundle").c_str()), true, kCFURLPOSIXPathStyle));
}

// Starts a job of the flow-file renderer: what the sender got, and the
// text of the error that ended the start, if any.
struct FlowRun {
    Events events;
    std::string error;
    bool notFound = false;  // the error was AQVNotFoundException
};

FlowRun StartFlowJob(trvutils::ABundle const& bundle, char const* model, std::int32_t subtype,
                     bool noDefaultOffsets = false)
{
    ASharedObjectPtr<IAttributeMgr> manager = LoadTestDatabase();
    auto info = MakePrinterInformation(manager.Get(), model);
    // GetClassName answers this name for the role ARenderer, in place of the one in the printer
    // description.
    info->renderer = "AFlowFileQLMRenderer";
    info->noDefaultOffsets = noDefaultOffsets;
    FakeJobSettings jobSettings;
    FakePrinterStatus status;
    status.subtype = subtype;
    RecordingSender sender;
    FlowRun run;
    IRenderer* renderer = IRenderer::Create(&jobSettings, &sender, info.Get(), &status, bundle);
    // Reported as an error text, so a case fails with a readable message instead of through a null
    // pointer.
    if (renderer == nullptr) {
        run.error = "no renderer";
        return run;
    }
    // Just these three exception types become a result. Another type leaves the function and fails
    // the test.
    try {
        renderer->StartJob();
    } catch (trvutils::AQVNotFoundException const& e) {
        run.error = e.what();
        // Set in this branch alone, which lets a test tell a missing entry from the other errors
        // without comparing text.
        run.notFound = true;
    } catch (trvutils::AQVNotReadyException const& e) {
        run.error = e.what();
    } catch (trvutils::AQVBadParameterException const& e) {
        run.error = e.what();
    }
    // Released while the sender, status and settings it was given are still alive, and before the
    // events are copied, so anything sent during the release would show up too.
    renderer->Release();
    run.events = sender.events;
    return run;
}

struct FlowCase {
    char const* name;
    std::int32_t subtype;
    BundleFiles files;
    char const* knownKey;  // the printer the plug-in knows
    // Tenths of a millimetre as text. Null leaves the variable unset, so the plug-in offers no
    // offset.
    char const* top;       // the plug-in's offsets
    char const* left;
    bool noDefaultOffsets;
    char const* model;
    // Compared for failing starts as well, where it holds what went out before the error.
    Events events;  // or the error:
    // The start of the message, or null when the job has to start.
    char const* error;
};

TEST(AFlowFileQLMRenderer, StartsTheJobWithTheFlowFileOfItsSubtype)
{
    // Offsets turn from tenths of a millimetre into dots at 2400 to the inch, rounded to the
    // nearest: 254 gives 2400, 100 gives 944.9 and so 945, -7 gives -66.1 and so -66. The limits
    // are inclusive: 1200 passes and becomes 11339, while -1201 is refused. Offset and template
    // errors come after the flow file has gone out, so those cases still expect BRASK-FLOW. A
    // template with the valid UTF-8 pair C3 A9 is left out quietly, but one with the byte FF,
    // which is not UTF-8, ends the start.
    std::vector<FlowCase> cases{
        {"subtype 2: the Vorn flow file, no set-offsets command",
         2,
         {},
         kModelKey,
         "100",
         "7",
         false,
         "Render_Test_Printer",
         Then({kVornFlow}, kBeginJob),
         nullptr},
        {"subtype 1 known to the plug-in: default top 254 is 2400 dots, no left default is 0",
         1,
         {},
         kModelKey,
         nullptr,
         nullptr,
         false,
         "Render_Test_Printer",
         Then({"BRASK-FLOW", "T=2400;L=0;L2=0;"}, kBeginJob),
         nullptr},
        {"subtype 1, the plug-in's offsets in tenths of a millimetre as the default's",
         1,
         {},
         kModelKey,
         "100",
         "-7",
         false,
         "Render_Test_Printer",
         Then({"BRASK-FLOW", "T=945;L=-66;L2=-66;"}, kBeginJob),
         nullptr},
        {"offsets at the limits of a model without a disc diameter (120 mm)",
         1,
         {},
         kModelKey,
         "1200",
         "-1200",
         false,
         "Render_Test_Printer",
         Then({"BRASK-FLOW", "T=11339;L=-11339;L2=-11339;"}, kBeginJob),
         nullptr},
        {"a top offset past the limits",
         1,
         {},
         kModelKey,
         "2147483647",
         "0",
         false,
         "Render_Test_Printer",
         {"BRASK-FLOW"},
         "The printer's top offset 2147483647 (tenths of a millimetre) is outside the model's limits -1200 to 1200"},
        {"a left offset past the limits",
         1,
         {},
         kModelKey,
         "0",
         "-1201",
         false,
         "Render_Test_Printer",
         {"BRASK-FLOW"},
         "The printer's left offset -1201 (tenths of a millimetre) is outside the model's limits -1200 to 1200"},
        {"subtype 1, no default offsets and none from the plug-in",
         1,
         {},
         kModelKey,
         nullptr,
         nullptr,
         true,
         "Render_Test_Printer",
         Then({"BRASK-FLOW", "T=0;L=0;L2=0;"}, kBeginJob),
         nullptr},
        {"subtype 1 unknown to the plug-in: no set-offsets command",
         1,
         {},
         "usb:..other",
         "100",
         "7",
         false,
         "Render_Test_Printer",
         Then({"BRASK-FLOW"}, kBeginJob),
         nullptr},
        {"subtype 1 without the plug-in",
         1,
         {.plugIn = false},
         kModelKey,
         "100",
         "7",
         false,
         "Render_Test_Printer",
         Then({"BRASK-FLOW"}, kBeginJob),
         nullptr},
        {"a template that is not ASCII: no set-offsets command",
         1,
         {.offsetsTemplate = std::string("T=%topOffset \xC3\xA9")},
         kModelKey,
         nullptr,
         nullptr,
         false,
         "Render_Test_Printer",
         Then({"BRASK-FLOW"}, kBeginJob),
         nullptr},
        {"subtype 0",
         0,
         {},
         kModelKey,
         nullptr,
         nullptr,
         false,
         "Render_Test_Printer",
         {},
         "Cannot determine the flow file needed"},
        {"subtype 3",
         3,
         {},
         kModelKey,
         nullptr,
         nullptr,
         false,
         "Render_Test_Printer",
         {},
         "Cannot determine the flow file needed"},
        {"no flow file of the subtype",
         2,
         {.vorn = false},
         kModelKey,
         nullptr,
         nullptr,
         false,
         "Render_Test_Printer",
         {},
         "Cannot get the flow file data"},
        {"no set-offsets template",
         1,
         {.hasTemplate = false},
         kModelKey,
         nullptr,
         nullptr,
         false,
         "Render_Test_Printer",
         {"BRASK-FLOW"},
         "Cannot get set offsets command data"},
        {"an empty set-offsets template",
         1,
         {.offsetsTemplate = std::string()},
         kModelKey,
         nullptr,
         nullptr,
         false,
         "Render_Test_Printer",
         {"BRASK-FLOW"},
         "Cannot get set offsets command data"},
        {"a template that is not UTF-8",
         1,
         {.offsetsTemplate = std::string("T=%topOffset \xFF")},
         kModelKey,
         nullptr,
         nullptr,
         false,
         "Render_Test_Printer",
         {"BRASK-FLOW"},
         "Cannot get set offsets command data"},
    };
    for (FlowCase const& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh folder for each case, so no file of an earlier bundle can stand in for one that
        // this case leaves out.
        testsupport::TempFolder dir;
        trvutils::ABundle const bundle = MakeBundle(dir, c.files);
        // The guards live for one pass of the loop, so a value set for one case is gone before the
        // next.
        EnvGuard key("TRV_TEST_MODEL_KEY", c.knownKey);
        EnvGuard top("TRV_TEST_MODEL_TOP", c.top);
        EnvGuard left("TRV_TEST_MODEL_LEFT", c.left);
        FlowRun const run = StartFlowJob(bundle, c.model, c.subtype, c.noDefaultOffsets);
        // The message goes on after " (" with text that is not compared. Searching backwards from
        // position 0 can match only at the very start, so 0 means the error begins with the
        // expected words.
        if (c.error != nullptr)
            EXPECT_EQ(run.error.rfind(std::string(c.error) + " (", 0), 0u) << run.error;
        else
            EXPECT_EQ(run.error, "");
        // Checked for both outcomes: a failing start must also have stopped at the right step.
        EXPECT_EQ(run.events, c.events);
    }
}

// The exception gets out of StartJob here, after the flow file was sent. The plain QLM renderer,
// given the same printer model, ends its begin-job quietly instead.
TEST(AFlowFileQLMRenderer, AMissingBeginJobGroupEndsTheStartOfTheJob)
{
    testsupport::TempFolder dir;
    // Subtype 2 takes the Vorn flow file and needs no offsets, so the missing group is the only
    // thing that can fail.
    FlowRun const run = StartFlowJob(MakeBundle(dir, {}), "Render_Late_Printer", 2);
    EXPECT_TRUE(run.notFound) << run.error;
    EXPECT_EQ(run.events, (Events{kVornFlow}));
}

// A marker file that any local user could plant does not stop the flow
// file, and is neither read nor deleted.
TEST(AFlowFileQLMRenderer, AFileOutsideTheBundleDoesNotTurnTheFlowFileOff)
{
    char const* const folder = "/tmp/qvpcldump";
    std::string const marker = std::string(folder) + "/trvTempFile";
    ::mkdir(folder, 0777);
    // A marker that was there before the test is used as it is and left in place, since it belongs
    // to someone else.
    bool const planted = !testsupport::PathExists(marker);
    if (planted)
        testsupport::WriteFile(marker, "x");
    testsupport::TempFolder dir;
    // Without the plug-in no set-offsets command is due, so the flow file is followed directly by
    // the begin-job groups.
    FlowRun const run = StartFlowJob(MakeBundle(dir, {.plugIn = false}), "Render_Test_Printer", 1);
    EXPECT_EQ(run.error, "");
    EXPECT_EQ(run.events, Then({"BRASK-FLOW"}, kBeginJob));
    // Cleans up only what this run planted. rmdir removes just an empty folder, so one that holds
    // other files stays.
    if (planted) {
        EXPECT_TRUE(testsupport::PathExists(marker));
        std::remove(marker.c_str());
        ::rmdir(folder);
    }
}

}  // namespace
