// Device IDs from the printer: their fields, the status-field version
// repair, and every evaluation of the monitor over a few device-state
// families. The first byte picks the family, the status-field version the
// settings ask for and the evaluation; the rest is the device ID.
#include <cstddef>
#include <cstdint>
#include <string>

#include "MonitorHelpers.h"
#include "StandInPrinter.h"
#include "UtilityClassic/KLDMonitor.h"
#include "UtilityClassic/KLDTransport.h"

namespace {

using namespace kldclassic;

const char* const kFamilies[] = {"AHalvernDeviceStateParserFactory", "ANallowDeviceStateParserFactory",
                                 "AMawrenDeviceStateParserFactory", "ATavnikDeviceStateParserFactory"};
const char* const kUpdates[] = {"doUpdateWithDeviceId", "doUpdateForTwoPenDeviceWithDeviceId",
                                "doUpdateForOnePenDeviceWithDeviceId", "doUpdateForSeparatePenDeviceWithDeviceId"};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // An empty input has no choice byte, and size - 1 below would wrap around.
    if (size < 1)
        return 0;
    const std::uint8_t choice = data[0];
    const std::string id(reinterpret_cast<const char*>(data + 1), size - 1);

    test::StandInPrinter transport(id);
    CFStringRef keys[] = {CFSTR("statusFieldVersion")};
    // The whole byte sets the version, 0 to 1785, while single bits make the other choices: 0x46
    // (70) gives version 490, update 2 (one pen), family 1 (ANallow) and the Ex setup.
    const int version = choice * 7;
    CFNumberRef number = CFNumberCreate(nullptr, kCFNumberIntType, &version);
    CFDictionaryRef usb =
        CFDictionaryCreate(nullptr, reinterpret_cast<const void**>(keys), reinterpret_cast<const void**>(&number), 1,
                           &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks);
    // The settings nest as {"USBConfig": {"statusFieldVersion": version}}.
    CFStringRef settingsKeys[] = {CFSTR("USBConfig")};
    CFDictionaryRef settings =
        CFDictionaryCreate(nullptr, reinterpret_cast<const void**>(settingsKeys), reinterpret_cast<const void**>(&usb),
                           1, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks);
    transport.setConnectionSettings(settings);
    const std::string fixed = transport.fixDeviceIDString(id);
    if (fixed.size() != id.size())
        __builtin_trap();  // the repair never changes the length
    transport.modelName();
    transport.modelDisplayName();
    transport.languages();
    // Released only after the last call on the transport, so the settings are alive throughout its
    // use.
    CFRelease(settings);
    CFRelease(usb);
    CFRelease(number);

    KLDMonitorConfig config =
        test::DeviceIdConfig((choice & 0x40) ? "doSetupExWithDeviceId" : "doSetupWithDeviceId", kUpdates[choice & 3],
                             "Black,Cyan,PrintHeadBlack,Magenta,PrintHeadCyanMagenta,Yellow");
    config.statusParserFamily = kFamilies[(choice >> 2) & 3];
    config.zFieldRules["printer-state"] = {{"^1", 500}};
    config.zFieldRules["IO-state"] = {{"3", 501}};
    test::FakeHost host;
    test::ListConnection connection;
    connection.ids = {fixed, id};
    // Declared after the host and connection it is given, so it is destroyed before them.
    KLDMonitor monitor(config, &connection, host);
    monitor.start();
    host.fire();
    monitor.stop();
    return 0;
}
