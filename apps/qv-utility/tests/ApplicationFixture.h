// The application controller's tests' fixture: one application over a
// fresh defaults domain, a bundle folder with or without its plug-ins, and
// the tasks pane and devices the tests cue.
#ifndef TRV_QVUTILITY_TESTS_APPLICATIONFIXTURE_H
#define TRV_QVUTILITY_TESTS_APPLICATIONFIXTURE_H

#include <gtest/gtest.h>

#include <AppKit/CFQtString.h>
#include <AppKit/Geometry.h>
#include <AppKit/Menu.h>
#include <AppKit/NSAlert.h>
#include <AppKit/NSToolbar.h>
#include <AppKit/NSUserDefaults.h>
#include <AppKit/Sheet.h>
#include <CoreFoundation/CFNotificationCenter.h>
#include <CoreFoundation/CFArray.h>
#include <CoreFoundation/CFData.h>
#include <CoreFoundation/CFDictionary.h>
#include <CoreFoundation/CFNumber.h>
#include <CoreFoundation/CFPropertyList.h>
#include <CoreFoundation/CFString.h>
#include <CoreFoundation/TRVCFOwner.h>
#include <KLDCommonLib/KLDConstants.h>
#include <KLDCommonLib/KLDFunctions.h>
#include <KLDCommonLib/KLDTransport.h>
#include <KLDTasks/KLDTaskController.h>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QKeySequence>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QRadioButton>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QTemporaryDir>

#include <string>
#include <vector>

#include "KLDApplicationController.h"
#include "KLDDeviceLaunching.h"
#include "KLDMainHostController.h"
#include "KLDWindowLinks.h"
#include "KLDWindowPlacement.h"
#include "KLDWindowSettings.h"
#include "TestApplication.h"

namespace kld::utility {

namespace {

// The task object a window shows: its changes and work as the test sets them.
struct CuedPlugin : KLDTaskController {
    // Plain fields read at every call, so a test can flip them while the window is already open
    // and the next question gets the new answer.
    bool changed = false, busy = false;
    bool isChanged() override { return changed; }
    bool isBusy() override { return busy; }
};

// The tasks pane, answering the guard as the test sets it, with its task.
struct CuedTask : KLDBaseViewController {
    CuedPlugin plugin;
    int answer = kKLDAllowChanges;
    int shouldAllowChangesFor(const void* asker, CFTypeRef parameters) override
    {
        // The base class is asked first and a nonzero reply from it wins. The answer set by the
        // test counts only when the base returns zero.
        if (int fromParent = KLDBaseViewController::shouldAllowChangesFor(asker, parameters))
            return fromParent;
        return answer;
    }
};

// A transport of a device that is never asked: its model is the one the
// configuration below serves.
struct StubTransport : KLDTransport {
    explicit StubTransport(std::string uri) : KLDTransport(std::move(uri)) {}
    // Has to stay the same text that copyModelConfiguration in the fixture's environment compares
    // with, or this device gets no configuration.
    std::string modelName() override { return "Quenby"; }
};

// Makes the pane creatable by name: kSchema asks for "TestCuedTask", so the two spellings have to
// change together.
OBJC_REGISTER_CLASS(gCuedTask,
                    {"TestCuedTask", "KLDBaseViewController", []() -> objc::Object* { return new CuedTask; }, {}, {}});

// Wraps one property list element in the XML header and plist tags and parses it. The caller owns
// the result and must release it; text that does not parse gives null, with no error reported.
inline CFDictionaryRef CreatePlist(const std::string& xml)
{
    const std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">" + xml + "</plist>";
    TRVCFOwner<CFDataRef> data(
        CFDataCreate(nullptr, reinterpret_cast<const UInt8*>(text.data()), static_cast<CFIndex>(text.size())));
    // The cast checks nothing. A root of another type, such as an array passed through set(), also
    // comes back typed as a dictionary and may then be used only as a general property list.
    return static_cast<CFDictionaryRef>(
        CFPropertyListCreateWithData(nullptr, data, kCFPropertyListImmutable, nullptr, nullptr));
}

// The cued task is the second sub controller, and TaskOf looks for it under kHolder2, so keep this
// order in step with that lookup.
const char* const kSchema =
    "<dict><key>ControllerClass</key><string>KLDMainHostController</string><key>SubControllers</key><array>"
    "<dict><key>ControllerClass</key><string>KLDBaseViewController</string></dict>"
    "<dict><key>ControllerClass</key><string>TestCuedTask</string></dict></array></dict>";

inline std::string Uri(const char* name)
{
    return std::string("socket://127.0.0.1/") + name;
}

inline KLDDeviceInfo Device(const char* name)
{
    return *KLDDeviceInfo::deviceInfoWithDictionary(
        {{std::string(kKLDDeviceInfoURIKey), Uri(name)}, {std::string(kKLDDeviceInfoNameKey), name}});
}

// Gives a bare dictionary element, to be placed inside a larger list for set(). Both arguments go
// into the XML unescaped, so they must not hold characters such as an ampersand.
inline std::string SavedEntry(const char* name, const char* topLeft)
{
    return std::string("<dict><key>windowDevice</key><dict><key>KLDDeviceInfoURIKey</key><string>") + Uri(name) +
        "</string><key>KLDDeviceInfoNameKey</key><string>" + name +
        "</string></dict><key>windowSettings</key><dict><key>frameTopLeftPoint</key><string>" + topLeft +
        "</string></dict></dict>";
}

// One application controller over a fresh defaults domain and a bundle
// folder with or without its plug-ins.
struct Fixture {
    QApplication& application = TestApplication();
    QTemporaryDir folder;
    // The LL suffix is needed, since shifting a plain 32-bit int by 40 is undefined.
    long long freeSize = 1LL << 40;
    std::vector<std::string> alerts;
    int alertAnswer = appkit::NSAlertDefaultReturn;
    int terminated = 0;
    std::vector<bool> replies;
    std::vector<std::string> log;
    appkit::NSUserDefaults defaults;
    // The environment gets only the bare pointers of schema and links, so these owners must
    // outlive the controller.
    TRVCFOwner<CFDictionaryRef> schema{CreatePlist(kSchema)};
    TRVCFOwner<CFDictionaryRef> links{
        CreatePlist("<dict><key>kKLDSupportURLKey</key><string>/support.html</string>"
                    "<key>kKLDRecycleURLKey</key><string>file:///usr/share/doc/recycling.html</string></dict>")};
    std::vector<std::string> opened;
    // Declared last on purpose: it is built after the members its environment points to and
    // destroyed before them.
    KLDApplicationController controller;

    // Process id plus a counter gives each fixture its own domain: in process 4711 the first is
    // test.qvutility.4711.1, the next ends in .2. The caller owns the string.
    static CFStringRef Domain()
    {
        static int serial = 0;
        return appkit::CreateCFString(
            QStringLiteral("test.qvutility.%1.%2").arg(QCoreApplication::applicationPid()).arg(++serial));
    }

    // The body runs after the controller is built, so the plug-in folders do not exist during its
    // construction and log does not record what it writes then.
    Fixture() : defaults(TRVCFOwner<CFStringRef>(Domain()).get()), controller(Environment())
    {
        QDir(folder.path()).mkpath("TRVPU Plugins/DMF.transport");
        QDir(folder.path()).mkpath("TRVPU Plugins/DMF.discovery");
        KLDSetLogSink([this](const std::string& line) { log.push_back(line); });
    }
    // The sink captures this fixture, so it is removed before the members go; lines logged while
    // the controller is torn down are not recorded.
    ~Fixture() { KLDSetLogSink(nullptr); }

    // Runs in the initialiser list, so it may use only members declared above controller. The
    // closures capture this and read the fields when called, so a test can change freeSize or
    // alertAnswer later.
    KLDApplicationEnvironment Environment()
    {
        KLDApplicationEnvironment environment;
        environment.freeSize = [this] { return freeSize; };
        environment.applicationFolder = folder.path();
        environment.runCriticalAlert = [this](const KLDAlertTexts& texts) {
            alerts.push_back(texts.title.toStdString());
            return alertAnswer;
        };
        // Texts come back as their own keys, which lets tests compare alerts by key. One gets a
        // real text with %d, so that a count has a place to go.
        environment.localizedString = [](const QString& key) {
            return key == "MultipleAskSaveChangesAlertTitle" ? QStringLiteral("Changes in %d windows") : key;
        };
        // Only counted, so the test process lives on and can check how often quitting was asked
        // for.
        environment.terminate = [this] { ++terminated; };
        environment.replyToApplicationShouldTerminate = [this](bool quit) { replies.push_back(quit); };
        environment.defaults = &defaults;
        environment.controllersSchema = schema.get();
        environment.supportLinks = links.get();
        environment.openURL = [this](const QUrl& url) {
            opened.push_back(url.toString().toStdString());
            return true;
        };
        environment.restoreDelay = 0.05;
        environment.deviceSelection.makeTransport = [](const KLDDeviceInfo& device) -> std::shared_ptr<KLDTransport> {
            return std::make_shared<StubTransport>(device.uri());
        };
        // Each call hands out a new empty dictionary for the stub's model, and null for any other
        // model.
        environment.deviceSelection.copyModelConfiguration = [](const std::string& model) -> CFDictionaryRef {
            return model == "Quenby" ? CreatePlist("<dict/>") : nullptr;
        };
        return environment;
    }

    void set(const char* key, const std::string& xml)
    {
        TRVCFOwner<CFPropertyListRef> value(CreatePlist(xml));
        TRVCFOwner<CFStringRef> name(appkit::CreateCFString(key));
        defaults.setObject(value, name);
    }
    TRVCFOwner<CFPropertyListRef> get(const char* key)
    {
        TRVCFOwner<CFStringRef> name(appkit::CreateCFString(key));
        return TRVCFOwner<CFPropertyListRef>(defaults.copyObjectForKey(name));
    }
    // A text default, "(none)" when it is none.
    std::string text(const char* key)
    {
        TRVCFOwner<CFPropertyListRef> value = get(key);
        // Null is tested first because CFGetTypeID must not be given null. A value that is not a
        // string also reads as "(none)", the same as a missing one.
        return value && CFGetTypeID(value) == CFStringGetTypeID()
            ? appkit::ToQString(static_cast<CFStringRef>(value.get())).toStdString()
            : "(none)";
    }
    // A window without a device gives "-", so the list keeps one entry per window, in the
    // controller's order: for example "A", "-".
    std::vector<std::string> windowDevices() const
    {
        std::vector<std::string> names;
        for (const auto& window : controller.utilityWindows())
            names.push_back(window->windowDevice() ? window->windowDevice()->name() : "-");
        return names;
    }
    // Waits out the whole time while handling events, so timers can fire; it does not stop early
    // when something happens. Run(0) handles no events at all.
    static void Run(int ms)
    {
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < ms)
            QApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    // Null when the root is not a main host controller or its second holder has some other pane;
    // the window itself must not be null.
    static CuedTask* TaskOf(KLDUtilityWindowController* window)
    {
        auto* main = dynamic_cast<KLDMainHostController*>(window->rootController());
        return main ? dynamic_cast<CuedTask*>(main->controllerForHolder(KLDSplittedViewController::kHolder2)) : nullptr;
    }
};

}  // namespace

}  // namespace kld::utility

#endif
