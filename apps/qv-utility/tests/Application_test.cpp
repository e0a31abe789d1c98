// The application's launch, restore and quit with its surroundings
// injected: the free size, the bundle's folder, the alerts, the user
// defaults and task controllers that answer on cue.
#include "ApplicationFixture.h"

namespace kld::utility {

namespace {

// Two checks guard the start: free space, where 4,999,999 fails and 5,000,000 passes, and the
// plug-in packages, where a transport without its discovery counts as missing. Either failure
// gives one alert, one request to quit and no pending restore, while a passing start leaves the
// restore still waiting when the launch calls return.
TEST(ApplicationTest, TheStartUpChecksEndTheApplicationWithTheirAlert)
{
    const struct {
        long long freeSize;
        const char* plugins;  // the packages in "TRVPU Plugins"
        const char* alert;    // "" when the application runs
    } rows[] = {
        {4'999'999, "DMF.transport DMF.discovery", "NotEnoughSpaceTitle"},
        {5'000'000, "DMF.transport DMF.discovery", ""},
        {1LL << 40, "DMF.transport", "NoComponentsTitle"},
        {1LL << 40, "", "NoComponentsTitle"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::to_string(row.freeSize) + " " + row.plugins);
        Fixture f;
        // The folder holds exactly the row's packages: it is cleared first and made again by
        // mkpath along with each package, so the row with no packages has no folder at all.
        QDir(f.folder.filePath("TRVPU Plugins")).removeRecursively();
        // Without SkipEmptyParts the empty row would split into one empty name, and mkpath would
        // create the bare folder.
        for (const QString& package : QString(row.plugins).split(' ', Qt::SkipEmptyParts))
            QDir(f.folder.path()).mkpath("TRVPU Plugins/" + package);
        f.freeSize = row.freeSize;
        // A window saved by an earlier run, there so that the quit after a failed start can be
        // seen to leave the list alone. No window is open at that point, so saving the open ones
        // would empty it.
        f.set("openedWindows4", "<array>" + SavedEntry("Saved", "{10, 700}") + "</array>");
        f.controller.applicationWillFinishLaunching();
        f.controller.applicationDidFinishLaunching();
        if (*row.alert) {
            EXPECT_EQ(f.alerts, std::vector<std::string>{row.alert});
            EXPECT_EQ(f.terminated, 1);
            EXPECT_FALSE(f.controller.isRestorePending());
            // The quit that follows keeps the last run's windows.
            EXPECT_EQ(f.controller.applicationShouldTerminate(), appkit::NSTerminateNow);
            // Still the one entry stored before the launch.
            EXPECT_EQ(CFArrayGetCount(static_cast<CFArrayRef>(f.get("openedWindows4").get())), 1);
        } else {
            EXPECT_TRUE(f.alerts.empty());
            EXPECT_EQ(f.terminated, 0);
            EXPECT_TRUE(f.controller.isRestorePending());
        }
    }
}

// Restoring opens a window for each saved device that is present and logs a line for each one that
// is not. If that yields no window, a single fresh one opens, as it does for the other start-up
// choice; a fresh window takes the device when exactly one is listed and otherwise stays without
// one, shown as "-".
TEST(ApplicationTest, TheLastSessionsWindowsComeBackForTheDevicesPresent)
{
    const std::string three = "<array>" + SavedEntry("One", "{10, 700}") + SavedEntry("Two", "{120, 650}") +
        SavedEntry("Three", "{5, 600}") + "</array>";
    const struct {
        const char* what;
        const char* action;
        std::string saved;
        std::vector<const char*> present;
        std::vector<std::string> windows;
        // How many log lines report a missing device. Malformed entries are passed over without
        // such a line, so they count 0, whereas three well-formed entries with no device present
        // count 3.
        int notFound;
    } rows[] = {
        {"only the second present", "<string>openLastSession</string>", three, {"Two"}, {"Two"}, 2},
        {"none present: one fresh window", "<string>openLastSession</string>", three, {"Other", "Else"}, {"-"}, 3},
        {"the other choice ignores the list and selects the one device",
         "<string>openTolvast</string>",
         three,
         {"Two"},
         {"Two"},
         0},
        {"the other choice with two devices", "<string>openTolvast</string>", three, {"One", "Two"}, {"-"}, 0},
        {"a saved list that is no list",
         "<string>openLastSession</string>",
         "<string>One</string>",
         {"One"},
         {"One"},
         0},
        {"entries of the wrong kind",
         "<string>openLastSession</string>",
         "<array><string>x</string><dict><key>windowDevice</key><string>y</string></dict></array>",
         {"One"},
         {"One"},
         0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        Fixture f;
        f.set("postLaunchAction", row.action);
        f.set("openedWindows4", row.saved);
        f.set("lastWindowSettings", "<dict><key>frameTopLeftPoint</key><string>{300, 500}</string></dict>");
        for (const char* name : row.present)
            f.controller.dataSource().addDevices({Device(name)});
        f.controller.applicationWillFinishLaunching();
        f.controller.applicationDidFinishLaunching();
        // The restore does not happen inside the launch calls but a little later, so the event
        // loop has to run before the windows can be counted.
        f.Run(200);
        EXPECT_FALSE(f.controller.isRestorePending());
        EXPECT_EQ(f.windowDevices(), row.windows);
        int notFound = 0;
        // A find result of 0 means that the line begins with this text, and the comparison then
        // adds 1. The rest of the URI differs from device to device and is left open.
        for (const std::string& line : f.log)
            notFound += line.find("Device not found in the device selection: socket://") == 0;
        EXPECT_EQ(notFound, row.notFound);
    }
    // The restored window stands where its entry says.
    Fixture f;
    f.set("postLaunchAction", "<string>openLastSession</string>");
    f.set("openedWindows4", three);
    f.controller.dataSource().addDevices({Device("Two")});
    // Calling the callback directly restores at once, with no launch calls and no wait.
    f.controller.launchTimerCallback();
    ASSERT_EQ(f.controller.utilityWindows().size(), 1u);
    const appkit::Rect frame = appkit::Frame(f.controller.utilityWindows()[0]->window());
    EXPECT_EQ(frame.origin.x, 120);
    // The saved point is the frame's top left corner, while the frame's origin is its bottom left
    // with y growing upwards. For "{120, 650}" the x is compared as it is, and the 650 with origin
    // plus height: a window 400 high would have its origin at 250.
    EXPECT_EQ(frame.origin.y + frame.size.height, 650);
}

// A request to open a device that arrives while the restore is pending replaces it: the requested
// device gets the single window, and the saved window does not appear later.
TEST(ApplicationTest, ALaunchEventBeforeTheRestoreCancelsIt)
{
    Fixture f;
    f.set("postLaunchAction", "<string>openLastSession</string>");
    f.set("openedWindows4", "<array>" + SavedEntry("Saved", "{10, 700}") + "</array>");
    // The saved device is present, so its window would come back if the restore still ran; its
    // absence below is due to the cancellation.
    f.controller.dataSource().addDevices({Device("Saved")});
    f.controller.applicationWillFinishLaunching();
    f.controller.applicationDidFinishLaunching();
    ASSERT_TRUE(f.controller.isRestorePending());
    f.controller.queryToLaunchUtility(Device("Event"), {});
    // As long as the restore is given in the test above, so one that had merely been delayed would
    // show up here.
    f.Run(200);
    EXPECT_EQ(f.windowDevices(), std::vector<std::string>{"Event"});
    EXPECT_TRUE(f.controller.dataSource().indexOfDevice(Device("Event")));

    // An AppleTalk device is refused; the window stays as it was.
    const KLDDeviceInfo appleTalk = *KLDDeviceInfo::deviceInfoWithURI("pap://zone/Disc");
    f.controller.queryToLaunchUtility(appleTalk, {});
    EXPECT_EQ(f.windowDevices(), std::vector<std::string>{"Event"});
    ASSERT_FALSE(f.log.empty());
    EXPECT_EQ(f.log.back(), "Can't launch AppleTalk device: pap://zone/Disc");
    // The refusal comes before the device is listed, so it leaves no trace but the log line.
    EXPECT_FALSE(f.controller.dataSource().indexOfDevice(appleTalk));
}

// Saving writes an entry for a window with a device and skips one without. Applying settings is
// tried on the same window afterwards, from records that are complete, partial or of the wrong
// type.
TEST(ApplicationTest, SavedWindowsAndSettings)
{
    Fixture f;
    KLDUtilityWindowController* withDevice = f.controller.runUtilityWindowWithSettings(nullptr);
    withDevice->startSelectingDevice(Device("Disc"), {}, "Office");
    // This window has no device and so must not add a second entry to the saved list.
    f.controller.runUtilityWindowWithSettings(nullptr);
    f.controller.saveOpenedWindows();
    // The owner holds the whole property list. The entry, device and settings taken from it below
    // are borrowed from it and stay valid only as long as it does.
    TRVCFOwner<CFPropertyListRef> saved = f.get("openedWindows4");
    ASSERT_EQ(CFArrayGetCount(static_cast<CFArrayRef>(saved.get())), 1);
    auto entry = static_cast<CFDictionaryRef>(CFArrayGetValueAtIndex(static_cast<CFArrayRef>(saved.get()), 0));
    auto device = static_cast<CFDictionaryRef>(CFDictionaryGetValue(entry, CFSTR("windowDevice")));
    EXPECT_EQ(appkit::ToQString(static_cast<CFStringRef>(CFDictionaryGetValue(device, CFSTR("KLDDeviceInfoURIKey")))),
              QString::fromStdString(Uri("Disc")));
    EXPECT_EQ(appkit::ToQString(static_cast<CFStringRef>(CFDictionaryGetValue(entry, CFSTR("windowDeviceSmartGroup")))),
              "Office");
    auto settings = static_cast<CFDictionaryRef>(CFDictionaryGetValue(entry, CFSTR("windowSettings")));
    ASSERT_NE(settings, nullptr);
    // The Core Foundation booleans are single shared objects, so comparing the pointers compares
    // the values.
    EXPECT_EQ(CFDictionaryGetValue(settings, CFSTR("isToolbarVisible")), kCFBooleanTrue);
    EXPECT_NE(CFDictionaryGetValue(settings, CFSTR("MainHostPreferences")), nullptr);

    // A record without "isToolbarVisible" leaves the toolbar as built.
    const struct {
        const char* record;
        bool toolbarHidden;
    } rows[] = {
        {"<dict><key>frameTopLeftPoint</key><string>{40, 600}</string></dict>", false},
        {"<dict><key>isToolbarVisible</key><false/></dict>", true},
        {"<dict/>", true},
        {"<dict><key>isToolbarVisible</key><string>yes</string></dict>", true},
        {"<dict><key>isToolbarVisible</key><true/></dict>", false},
    };
    // The rows run in order on one window and each starts from the state the last one left. The
    // empty record expects a hidden toolbar because the row before it hid it, and the string "yes"
    // is no boolean and does not bring it back; reordering the rows would change what they expect.
    for (const auto& row : rows) {
        TRVCFOwner<CFDictionaryRef> record(CreatePlist(row.record));
        withDevice->settings().applySettings(record);
        EXPECT_EQ(withDevice->toolbar()->isHidden(), row.toolbarHidden) << row.record;
    }
}

// Closing a window is turned into a request to quit the application, made only if the window's
// guard allows it. The close itself is refused in both cases, and since the request is merely
// counted here, both windows are still open afterwards.
TEST(ApplicationTest, ClosingAWindowQuitsOnceItsGuardAllows)
{
    for (const int guard : {kKLDAllowChanges, kKLDDoNotAllowChanges}) {
        SCOPED_TRACE(guard);
        Fixture f;
        KLDUtilityWindowController* window = f.controller.runUtilityWindowWithSettings(nullptr);
        // With a second window open, the test shows that closing one of several still asks for the
        // quit, not just closing the last.
        f.controller.runUtilityWindowWithSettings(nullptr);
        Fixture::TaskOf(window)->answer = guard;
        EXPECT_FALSE(window->window()->close()) << "the quit closes it, not the close";
        EXPECT_EQ(f.terminated, guard == kKLDAllowChanges ? 1 : 0);
        EXPECT_EQ(f.controller.utilityWindows().size(), 2u);
    }
}

// The quit is answered at once when nothing has changed, when a task is busy, or when the alert is
// answered with Discard or Cancel. A review answers NSTerminateLater instead and sends its outcome
// as one later reply: true once the windows have closed, false as soon as one refuses.
TEST(ApplicationTest, TheQuitAsksTheChangedWindows)
{
    const struct {
        const char* what;
        std::vector<bool> changed, busy;
        // Here 0 lets the window close and 1 refuses. The Discard row has both guards refusing and
        // still quits, so discarding does not depend on them.
        std::vector<int> guards;  // each window's guard answer
        // Matters only in rows that expect an alert. The busy row is set to Discard, yet it
        // cancels with no alert shown.
        int alertAnswer;
        appkit::NSApplicationTerminateReply reply;
        std::vector<std::string> alerts;
        std::vector<std::string> left;  // windows still open after the review
        // Stays empty unless the reply above is NSTerminateLater.
        std::vector<bool> replies;
    } rows[] = {
        {"nothing changed", {false, false}, {false, false}, {0, 0}, 0, appkit::NSTerminateNow, {}, {"A", "B"}, {}},
        {"Discard",
         {true, true},
         {false, false},
         {1, 1},
         appkit::NSAlertAlternateReturn,
         appkit::NSTerminateNow,
         {"Changes in 2 windows"},
         {"A", "B"},
         {}},
        {"Cancel",
         {true, true},
         {false, false},
         {0, 0},
         appkit::NSAlertOtherReturn,
         appkit::NSTerminateCancel,
         {"Changes in 2 windows"},
         {"A", "B"},
         {}},
        {"Review closes all",
         {true, true},
         {false, false},
         {0, 0},
         appkit::NSAlertDefaultReturn,
         appkit::NSTerminateLater,
         {"Changes in 2 windows"},
         {},
         {true}},
        {"Review from the last: the first refuses",
         {true, true},
         {false, false},
         {1, 0},
         appkit::NSAlertDefaultReturn,
         appkit::NSTerminateLater,
         {"Changes in 2 windows"},
         {"A"},
         {false}},
        {"one changed window is reviewed without an alert",
         {false, true},
         {false, false},
         {0, 0},
         0,
         appkit::NSTerminateLater,
         {},
         {},
         {true}},
        {"a busy task cancels at once",
         {true, true},
         {false, true},
         {0, 0},
         appkit::NSAlertAlternateReturn,
         appkit::NSTerminateCancel,
         {},
         {"A", "B"},
         {}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        Fixture f;
        f.alertAnswer = row.alertAnswer;
        const char* names[] = {"A", "B"};
        for (std::size_t i = 0; i < 2; ++i) {
            KLDUtilityWindowController* window = f.controller.runUtilityWindowWithSettings(nullptr);
            window->startSelectingDevice(Device(names[i]));
            CuedTask* task = Fixture::TaskOf(window);
            ASSERT_NE(task, nullptr);
            task->plugin.changed = row.changed[i];
            task->plugin.busy = row.busy[i];
            task->answer = row.guards[i];
            window->setCurrentTask(&task->plugin);
        }
        EXPECT_EQ(f.controller.applicationShouldTerminate(), row.reply);
        EXPECT_EQ(f.alerts, row.alerts);
        // Lets a review run to its end, since its closing and its reply may come after the call
        // has returned.
        f.Run(50);
        // With guards {1, 0} the review starts at B, which closes, and then A refuses: "A" is left
        // and the reply is false. With one changed window out of two, the unchanged one closes as
        // well, so nothing is left.
        EXPECT_EQ(f.windowDevices(), row.left);
        EXPECT_EQ(f.replies, row.replies);
    }
}

// The notifications a window follows: a queue made for its device, task
// bundles of another application found for its connection, a new URI of
// its device.
TEST(ApplicationTest, AWindowFollowsItsDevicesQueueIncompatibleTasksAndNewUri)
{
    Fixture f;
    KLDUtilityWindowController* window = f.controller.runUtilityWindowWithSettings(nullptr);
    window->startSelectingDevice(Device("A"));
    ASSERT_TRUE(window->printerConnection());
    CFNotificationCenterRef center = CFNotificationCenterGetLocalCenter();
    // Posts straight to the process's local centre, where observers run before the call returns,
    // so the checks can follow without running the event loop. Empty xml means no user info.
    const auto post = [&](std::string_view name, const void* object, const std::string& xml) {
        TRVCFOwner<CFDictionaryRef> userInfo(xml.empty() ? nullptr : CreatePlist(xml));
        CFNotificationCenterPostNotification(
            center, TRVCFOwner<CFStringRef>(appkit::CreateCFString(QString::fromUtf8(name))), object, userInfo, true);
    };
    const auto queueOf = [](const char* name, const char* queue) {
        return "<dict><key>KLDDeviceUserInfoKey</key><dict><key>KLDDeviceInfoURIKey</key><string>" + Uri(name) +
            "</string><key>KLDDeviceInfoQueueIDKey</key><string>" + queue + "</string></dict></dict>";
    };
    // Sent without a sender, so the window has to match the device in the user info with its own:
    // B's queue is ignored and A's is taken over.
    post(kKLDQueueIsCreatedForDeviceNotification, nullptr, queueOf("B", "queueB"));
    EXPECT_EQ(window->printerConnection()->printQueueID(), "");
    post(kKLDQueueIsCreatedForDeviceNotification, nullptr, queueOf("A", "queueA"));
    EXPECT_EQ(window->printerConnection()->printQueueID(), "queueA");

    // Its address merely serves as a sender that is not this window's connection.
    int other = 0;
    post(kIncompatiblePluginsFoundNotification, &other, "");
    EXPECT_TRUE(f.alerts.empty());
    post(kIncompatiblePluginsFoundNotification, window->deviceConnection(), "");
    EXPECT_EQ(f.alerts, std::vector<std::string>{"IncompatibleTasksTitle"});

    const auto newUri = [](const std::string& uri) {
        return "<dict><key>KLDNewUriKey</key><string>" + uri + "</string></dict>";
    };
    // The sender is right but the text is no URI, so the window keeps its device. The next post
    // has a good URI but a different sender and is ignored too.
    post(kKLDUriChangedNotification, window, newUri("no uri at all"));
    post(kKLDUriChangedNotification, nullptr, newUri(Uri("C")));  // another window's
    EXPECT_EQ(window->windowDevice()->uri(), Uri("A"));
    post(kKLDUriChangedNotification, window, newUri(Uri("A2")));
    ASSERT_TRUE(window->windowDevice());
    EXPECT_EQ(window->windowDevice()->uri(), Uri("A2"));
    // The device list learns the new URI along with the window, while the ignored one has not
    // entered it.
    EXPECT_TRUE(f.controller.dataSource().indexOfDevice(*KLDDeviceInfo::deviceInfoWithURI(Uri("A2"))));
    EXPECT_FALSE(f.controller.dataSource().indexOfDevice(*KLDDeviceInfo::deviceInfoWithURI(Uri("C"))));
}

// A device of a model the configurations do not serve has no utility here:
// nothing is connected and the window says so; one of a served model, or
// of a model known only once connected, is this application's.
TEST(ApplicationTest, TheLauncherHandsTheWindowOnlyTheDevicesItsConfigurationsServe)
{
    const struct {
        const char* uri;
        // Whether the window gets the device, which must agree with what the launcher records as
        // launched here.
        bool connected;
        const char* sheet;
    } rows[] = {
        {"usb://Varnholt/Quenby?serial=1", true, ""},
        {"usb://Varnholt/Other?serial=1", false, "NoUtilityTitle"},
        {"socket://127.0.0.1/A", true, ""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.uri);
        Fixture f;
        KLDUtilityWindowController* window = f.controller.runUtilityWindowWithSettings(nullptr);
        window->startSelectingDevice(*KLDDeviceInfo::deviceInfoWithURI(row.uri));
        EXPECT_EQ(window->windowDevice().has_value(), row.connected);
        // With no sheet attached, or one that is not a message box, the cast gives null, which the
        // next line reads as an empty text.
        auto* sheet = qobject_cast<QMessageBox*>(appkit::AttachedSheet(window->window()));
        EXPECT_EQ(sheet ? sheet->text().toStdString() : "", row.sheet);
        // The launch is over by now whether the device was accepted or turned away; a refusal must
        // not leave the window marked as launching.
        EXPECT_FALSE(window->launching().launcher().isLaunchingInProgressForWindow(window));
        EXPECT_EQ(window->launching().launcher().hasLaunchedDeviceHere(*KLDDeviceInfo::deviceInfoWithURI(row.uri)),
                  row.connected);
    }
}

}  // namespace

}  // namespace kld::utility
