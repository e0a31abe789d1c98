// Run by selection/selection.sh beside a private scheduler: the device list
// of a started application holds the print queues of the models the
// configurations serve and the devices discovery finds (the core's test
// plug-in of connection type "IP" announces one simulated disc printer),
// and the windows of the last run come back with their devices.
#include <gtest/gtest.h>

#include <AppKit/CFQtString.h>
#include <AppKit/NSAlert.h>
#include <AppKit/NSUserDefaults.h>
#include <AppKit/RunLoopHost.h>
#include <CoreFoundation/CFArray.h>
#include <CoreFoundation/CFDictionary.h>
#include <CoreFoundation/CFString.h>
#include <CoreFoundation/TRVCFOwner.h>
#include <KLDCommonLib/KLDConstants.h>

#include <QApplication>
#include <QDir>

#include <testsupport/DiscPrinterSimulator.h>
#include <testsupport/TempFolder.h>
#include <testsupport/TreePaths.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "KLDApplicationController.h"
#include "KLDConfig.h"
#include "TestApplication.h"

namespace kld::utility {

namespace {

// Starts two simulated printers, reaches one through a print queue and the other through
// discovery, and follows both from the device list into reopened windows. Everything the
// application controller reads is prepared first: queues, environment variable, saved windows and
// the replaced system functions. The controller is then driven by hand through launch, the launch
// timer and termination. Both simulators use the scenario below and so report the same device id,
// which leaves the URI to tell them apart.
constexpr const char* kScenario =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
    "<key>device-id</key><string>MFG:Varnholt;MDL:Quenby;SN:S1;</string></dict></plist>\n";

TRVCFOwner<CFStringRef> Text(const std::string& text)
{
    return TRVCFOwner<CFStringRef>(appkit::CreateCFString(QString::fromStdString(text)));
}

// An "openedWindows4" entry of a window that showed the device of `uri`.
TRVCFOwner<CFDictionaryRef> SavedWindow(const std::string& uri)
{
    // release() gives up the owner's reference, so these two raw pointers must be released by hand
    // once the dictionary has been made.
    const void* deviceKey = Text(std::string(kKLDDeviceInfoURIKey)).release();
    const void* deviceValue = Text(uri).release();
    TRVCFOwner<CFDictionaryRef> device(CFDictionaryCreate(
        nullptr, &deviceKey, &deviceValue, 1, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks));
    // The dictionary's callbacks retained both strings, so dropping the local references leaves
    // them alive inside it.
    CFRelease(deviceKey);
    CFRelease(deviceValue);
    const void* key = CFSTR("windowDevice");
    // Only borrowed: the outer dictionary retains the inner one, which therefore outlives the
    // local owner. The result has the shape windowDevice -> { URI key -> uri }, with no queue or
    // name saved.
    const void* value = device.get();
    return TRVCFOwner<CFDictionaryRef>(
        CFDictionaryCreate(nullptr, &key, &value, 1, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks));
}

std::vector<std::string> Listed(KLDApplicationController& controller)
{
    std::vector<std::string> listed;
    for (std::size_t i = 0; i < controller.dataSource().deviceCount(); ++i) {
        const KLDDeviceInfo& device = controller.dataSource().deviceAtIndex(i);
        // URI, name and queue go into one string, so a single comparison covers all three as well
        // as the order of the list.
        listed.push_back(device.uri() + " " + device.name() + " " + device.queueID());
    }
    return listed;
}

TEST(DeviceSelectionTest, QueuesAndDiscoveredDevicesAreListedAndTheLastWindowsComeBackWithThem)
{
    QApplication& application = TestApplication();
    (void)application;
    appkit::RunLoopHost::attach();
    testsupport::TempFolder folder;
    testsupport::WriteFile(folder / "scenario.plist", kScenario);
    testsupport::DiscPrinterSimulator queued(testsupport::BuildPath(TRV_DISC_PRINTER_SIM), folder / "scenario.plist");
    testsupport::DiscPrinterSimulator found(testsupport::BuildPath(TRV_DISC_PRINTER_SIM), folder / "scenario.plist");
    // Without a port neither the queue's URI nor the listener setting below would lead to a
    // printer, so the test stops here.
    ASSERT_NE(queued.port(), 0);
    ASSERT_NE(found.port(), 0);
    // Only the second simulator's port is named, so the first can enter the list only through its
    // queue. The variable is set before the controller exists.
    setenv("TRV_TEST_IP_LISTENERS", (std::to_string(found.port()) + "@100").c_str(), 1);
    // Both variables must be set by whoever runs the test, since a std::string cannot be made from
    // a null pointer.
    const std::string served = std::getenv("QV_SELECTION_PPD"), other = std::getenv("QV_SELECTION_OTHER_PPD");
    // "disc" is the queue and 'Disc A' its description; they come back below as the device's
    // queueID and name. The single quotes keep the shell from interpreting characters in the URI.
    ASSERT_EQ(std::system(("lpadmin -p disc -E -v '" + queued.uri() + "' -D 'Disc A' -P '" + served + "'").c_str()), 0);
    // This queue exists to be left out: it uses the other model's PPD, and its address is from a
    // range reserved for documentation.
    ASSERT_EQ(std::system(("lpadmin -p other -E -v socket://192.0.2.7 -P '" + other + "'").c_str()), 0);

    // The folder beside the application holds what its start-up check wants.
    for (const char* package : {"DMF.transport", "DMF.discovery"})
        ASSERT_TRUE(QDir().mkpath(QString::fromStdString(folder / (std::string("TRVPU Plugins/") + package))));
    // The process id in the domain name keeps the settings of simultaneous runs apart.
    appkit::NSUserDefaults defaults(Text("test.qvutility.selection." + std::to_string(getpid())));
    defaults.setObject(CFSTR("openLastSession"), CFSTR("postLaunchAction"));
    TRVCFOwner<CFDictionaryRef> first(SavedWindow(queued.uri())), second(SavedWindow(found.uri()));
    // The order counts: the window at index 0 is later expected to show the queued printer and the
    // one at index 1 the discovered one.
    const void* entries[] = {first.get(), second.get()};
    TRVCFOwner<CFArrayRef> opened(CFArrayCreate(nullptr, entries, 2, &kCFTypeArrayCallBacks));
    defaults.setObject(opened, CFSTR("openedWindows4"));

    KLDApplicationEnvironment environment;
    // A fixed 2^40 (1,099,511,627,776) makes the start independent of the space on the machine's
    // disk.
    environment.freeSize = [] { return 1LL << 40; };
    environment.applicationFolder = QString::fromStdString(folder.Path());
    // An unexpected alert fails the test with its title and is answered at once, so nothing waits
    // for a user.
    environment.runCriticalAlert = [](const KLDAlertTexts& texts) {
        ADD_FAILURE() << texts.title.toStdString();
        return appkit::NSAlertDefaultReturn;
    };
    // Does nothing, so a request to quit cannot end the test process.
    environment.terminate = [] {};
    environment.replyToApplicationShouldTerminate = [](bool) {};
    // Only a pointer is handed over; defaults is declared before the controller and so is
    // destroyed after it.
    environment.defaults = &defaults;
    TRVCFOwner<CFDictionaryRef> configurations(
        KLDCopyModelConfigurationsAtPath(testsupport::SourcePath("data/Utility/ModelConfigurations.plist")));
    environment.deviceSelection = KLDSystemDeviceSelection(configurations);
    environment.deviceSelection.checkInterval = 0.2;
    // The environment is moved from here, so every setting has to be made above this line.
    KLDApplicationController controller(std::move(environment));

    // The queues come at the start: only that of the served model.
    controller.applicationWillFinishLaunching();
    // The whole list is compared, which also shows that the "other" queue is absent and that
    // discovery has not yet added its device.
    EXPECT_EQ(Listed(controller), std::vector<std::string>{queued.uri() + " Disc A disc"});
    // The discovered printer follows on the main run loop.
    ASSERT_TRUE(RunUntil([&] { return controller.dataSource().deviceCount() == 2; }))
        << ::testing::PrintToString(Listed(controller));
    // A count of two does not say which device arrived; looking it up by URI confirms it is the
    // discovered printer.
    EXPECT_TRUE(controller.dataSource().indexOfDevice(*KLDDeviceInfo::deviceInfoWithURI(found.uri())));

    // Called directly instead of waiting for a timer, and only now, when both devices that the
    // saved windows refer to are listed.
    controller.launchTimerCallback();
    ASSERT_EQ(controller.utilityWindows().size(), 2u);
    for (std::size_t i = 0; i < 2; ++i) {
        KLDUtilityWindowController* window = controller.utilityWindows()[i].get();
        ASSERT_TRUE(window->windowDevice()) << i;
        EXPECT_EQ(window->windowDevice()->uri(), (i == 0 ? queued : found).uri());
        ASSERT_TRUE(window->printerConnection());
        // "Quenby" is the MDL field of the scenario's device id, so each window's connection must
        // have the model its simulator reports.
        EXPECT_EQ(window->printerConnection()->modelName(), "Quenby");
    }
    // The queue's device keeps its queue and name in the window.
    EXPECT_EQ(controller.utilityWindows()[0]->windowDevice()->queueID(), "disc");
    // Termination is run while the simulators, the defaults and the temporary folder still exist;
    // they are destroyed only at the end of the scope.
    controller.applicationWillTerminate();
    unsetenv("TRV_TEST_IP_LISTENERS");
}

}  // namespace

}  // namespace kld::utility
