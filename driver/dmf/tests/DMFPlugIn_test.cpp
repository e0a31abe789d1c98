// The loader over the driver bundle the build assembled, whose PlugIns folder
// holds DMFInfo.bundle: in simulator mode every wrapper answers what the
// scenario says; a refused scenario leaves a printer that answers nothing.
#include <dmf/ADMFAccessorBundle.h>

#include <testsupport/PlugInScenario.h>
#include <testsupport/TempFolder.h>
#include <trvutils/AUrl.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

using testsupport::BuiltBundle;
using Scenario = testsupport::PlugInScenario;

// Takes over the caller's reference: the characters are copied into a std::string before the
// release. The argument must not be null, since CFRelease does not accept it.
std::string Text(CFStringRef string)
{
    std::string text = trvutils::AQVString(string).GetCString(kCFStringEncodingUTF8);
    CFRelease(string);
    return text;
}

// Releases the number as Text does, but allows null and answers -1 for it, so a missing value
// fails the comparison instead of crashing the test.
long long Number(CFTypeRef number)
{
    long long value = -1;
    if (number != nullptr) {
        CFNumberGetValue(static_cast<CFNumberRef>(number), kCFNumberLongLongType, &value);
        CFRelease(number);
    }
    return value;
}

TEST(DMFPlugIn, TheSimulatorAnswersItsScenario)
{
    // The fragments are the entries of the scenario's dictionary. The object is made before the
    // accessor and outlives it, so the scenario is in place for each call below.
    Scenario scenario("<key>device-id</key><string>MFG:Varnholt;MDL:Quenby;</string>"
                      "<key>bidi</key><true/>"
                      "<key>duplexer-installed</key><false/>"
                      "<key>status</key><dict><key>pens-count</key><integer>2</integer></dict>"
                      "<key>updates</key><array>"
                      "<dict><key>printer-state</key><string>kCDMissingErrorState</string></dict>"
                      "<dict><key>printer-state</key><string>kIdleState</string></dict></array>"
                      "<key>model-info</key><dict><key>inner-diameter</key><integer>230</integer>"
                      "<key>outer-diameter</key><integer>1180</integer></dict>"
                      "<key>data-channel</key><dict><key>read-data</key><string>@PJL INFO</string></dict>");
    ADMFAccessorBundle dmf(BuiltBundle());
    ASSERT_TRUE(dmf.IsLoaded());

    DMObjectRef service = dmf.DMCreateServiceInfo(CFSTR("usb://Varnholt/Quenby"));
    ASSERT_NE(service, nullptr);
    DMObjectRef deviceID = dmf.DMCreateDeviceIDEngine(service);
    ASSERT_NE(deviceID, nullptr);
    EXPECT_EQ(Text(dmf.DMCreateDeviceIDString(deviceID, kCFAllocatorDefault)), "MFG:Varnholt;MDL:Quenby;");

    EXPECT_TRUE(dmf.DMIsSideChannelSupported());
    char byte = 0;
    int32_t length = 1;
    // length is the buffer's capacity on the way in and the answer's size on the way out; the bidi
    // entry arrives as a single byte.
    EXPECT_EQ(dmf.DMSideChannelDoRequest(3, &byte, &length, 1.0), 1);  // CUPS_SC_CMD_GET_BIDI: OK
    EXPECT_EQ(length, 1);
    EXPECT_EQ(byte, 1);
    char small[4];
    length = sizeof small;
    EXPECT_EQ(dmf.DMSideChannelDoRequest(4, small, &length, 1.0), 6);  // the device ID is too big for 4 bytes

    DMObjectRef status = dmf.DMCreateStatusEngine(CFSTR("usb://Varnholt/Quenby"), nullptr, nullptr, nullptr);
    ASSERT_NE(status, nullptr);
    // Each pass reads and then updates, so the reads come after 0, 1, 2 and 3 updates. The first
    // item already shows before any update and still shows after one; the second appears after two
    // and then stays, as the list has no more. pens-count comes from the status entry and survives
    // the updates, while a key in neither place gives null.
    for (char const* state : {"kCDMissingErrorState", "kCDMissingErrorState", "kIdleState", "kIdleState"}) {
        EXPECT_EQ(Text(static_cast<CFStringRef>(dmf.DMStatusEngineCopyValue(status, CFSTR("printer-state")))), state);
        EXPECT_EQ(Number(dmf.DMStatusEngineCopyValue(status, CFSTR("pens-count"))), 2);
        EXPECT_EQ(dmf.DMStatusEngineCopyValue(status, CFSTR("missing-pens")), nullptr);
        dmf.DMStatusEngineUpdate(status);
    }

    // Starts as true so that the false below must have been written by the plug-in.
    Boolean installed = true;
    EXPECT_EQ(dmf.DMCopyDuplexerInstalled(service, &installed), 0);
    EXPECT_FALSE(installed);
    DMObjectRef model = dmf.DMCreateModelInfo(CFSTR("usb://Varnholt/Quenby"));
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(Number(dmf.DMModelInfoCopyInnerDiameter(model)), 230);
    EXPECT_EQ(Number(dmf.DMModelInfoCopyOuterDiameter(model)), 1180);
    // The scenario names the two diameters but no top offset, and a value it lacks comes back as
    // null, not as zero.
    EXPECT_EQ(dmf.DMModelInfoCopyTopOffset(model), nullptr);

    DMObjectRef channel = dmf.DMCreateDataChannelEngine(service, 0);
    ASSERT_NE(channel, nullptr);
    EXPECT_FALSE(dmf.DMDataChannelIsOpen(channel));
    EXPECT_TRUE(dmf.DMDataChannelOpen(channel));
    CFMutableDataRef data = CFDataCreateMutable(nullptr, 0);
    // Reads append to data and stop at the capacity or at the end of the text. "@PJL INFO" has 9
    // bytes, so they come as 5, then 4, then 0, and the buffer ends up holding the whole text.
    EXPECT_EQ(dmf.DMDataChannelRead(channel, data, 5, 0.5), 5);
    EXPECT_EQ(dmf.DMDataChannelRead(channel, data, 64, 0.5), 4);
    EXPECT_EQ(dmf.DMDataChannelRead(channel, data, 64, 0.5), 0);
    EXPECT_EQ(std::string(reinterpret_cast<char const*>(CFDataGetBytePtr(data)), CFDataGetLength(data)), "@PJL INFO");
    CFRelease(data);
    dmf.DMDataChannelClose(channel);
    EXPECT_FALSE(dmf.DMDataChannelIsOpen(channel));

    // The service goes last, after the channel and the device ID engine that were made from it.
    for (DMObjectRef object : {channel, model, status, deviceID, service})
        dmf.DMEngineRelease(object);
}

// Each row writes "abcd" three times. With fail-after 6 the counts are 4, then the 2 bytes left
// before the limit, then -1. With stall-after 5 they are 4, 1 and 0: a stall reports no progress
// where a failure reports -1. The record file must hold exactly the bytes that were counted as
// written.
TEST(DMFPlugIn, TheDataChannelRecordsFailsAndRefusesAsTold)
{
    struct Case {
        char const* channel;
        bool opens;
        int32_t counts[3];  // of three writes of 4 bytes
        char const* recorded;
    } const cases[] = {
        {"", true, {4, 4, 4}, "abcdabcdabcd"},
        {"<key>fail-after</key><integer>6</integer>", true, {4, 2, -1}, "abcdab"},
        {"<key>stall-after</key><integer>5</integer><key>write-timeout</key><real>0.05</real>",
         true,
         {4, 1, 0},
         "abcda"},
        {"<key>refuse-open</key><true/>", false, {-1, -1, -1}, nullptr},
    };
    for (Case const& c : cases) {
        // A new folder for each row keeps the bytes of one row out of the next row's record.
        testsupport::TempFolder folder;
        std::string const record = folder / "record";
        Scenario scenario("<key>data-channel</key><dict><key>record</key><string>" + record + "</string>" + c.channel +
                          "</dict>");
        ADMFAccessorBundle dmf(BuiltBundle());
        DMObjectRef service = dmf.DMCreateServiceInfo(CFSTR("usb://x"));
        DMObjectRef channel = dmf.DMCreateDataChannelEngine(service, 0);
        // A channel that refuses to open is still created; the refusal shows in DMDataChannelOpen
        // and in the -1 from each write.
        ASSERT_NE(channel, nullptr) << c.channel;
        EXPECT_EQ(dmf.DMDataChannelOpen(channel), c.opens) << c.channel;
        CFDataRef bytes = CFDataCreate(nullptr, reinterpret_cast<UInt8 const*>("abcd"), 4);
        for (int32_t count : c.counts)
            EXPECT_EQ(dmf.DMDataChannelWrite(channel, bytes, 4), count) << c.channel;
        CFRelease(bytes);
        if (c.recorded != nullptr) {
            EXPECT_EQ(testsupport::ReadFile(record), c.recorded) << c.channel;
        }
        dmf.DMEngineRelease(channel);
        dmf.DMEngineRelease(service);
    }
    // Here the engine itself is missing, so the create call answers null, unlike the refuse-open
    // row.
    Scenario none("<key>data-channel</key><dict><key>engine</key><false/></dict>");
    ADMFAccessorBundle dmf(BuiltBundle());
    DMObjectRef service = dmf.DMCreateServiceInfo(CFSTR("usb://x"));
    EXPECT_EQ(dmf.DMCreateDataChannelEngine(service, 0), nullptr);
    dmf.DMEngineRelease(service);
}

TEST(DMFPlugIn, ARefusedScenarioLeavesNoPrinter)
{
    // An item of updates has to be a dictionary; a bare string makes the simulator refuse the
    // whole scenario.
    Scenario scenario("<key>updates</key><array><string>kIdleState</string></array>");
    ADMFAccessorBundle dmf(BuiltBundle());
    // The plug-in itself loads, so the nulls below are its own answers and not the accessor's
    // fallbacks for a missing bundle.
    ASSERT_TRUE(dmf.IsLoaded());
    // Capturing can start after the load because the scenario's error is reported by a later call.
    // Four calls follow, yet the captured text must equal a single message.
    testing::internal::CaptureStderr();
    EXPECT_EQ(dmf.DMCreateServiceInfo(CFSTR("usb://x")), nullptr);
    EXPECT_EQ(dmf.DMCreateStatusEngine(CFSTR("usb://x"), nullptr, nullptr, nullptr), nullptr);
    EXPECT_EQ(dmf.DMCreateModelInfo(CFSTR("usb://x")), nullptr);
    EXPECT_FALSE(dmf.DMIsSideChannelSupported());
    std::string const said = testing::internal::GetCapturedStderr();
    // Reported once, with the file and the key.
    EXPECT_EQ(said,
              "ERROR: DMFInfo simulator: scenario " + scenario.Path("scenario.plist") +
                  ": \"updates\" item 1: not a dictionary\n");
}

}  // namespace
