// qv-utility: the device utility application. It listens for launch events
// on its bundle's socket (when it runs from its bundle) and builds its
// windows from the bundle's "ControllersSchema".
#include <unistd.h>

#include <AppKit/NSApplication.h>
#include <KLDCommonLib/KLDAppleEventListener.h>
#include <KLDCommonLib/KLDDebugReport.h>
#include <KLDCommonLib/KLDFunctions.h>
#include <KLDCommonLib/KLDQueues.h>
#include <KLDWidgets/KLDSmartGroupEditor.h>
#include <LaunchEvent/ApplicationRegistry.h>

#include <QApplication>
#include <QSocketNotifier>

#include <CoreFoundation/TRVCFOwner.h>
#include <climits>
#include <memory>
#include <optional>
#include <string>

#include "KLDApplicationController.h"
#include "KLDControllerTree.h"
#include "KLDSmartGroupEditorHook.h"

using namespace kld;
using namespace kld::utility;

namespace {

// The identifier of the bundle that holds the running executable, found from the process's own
// link rather than from argv. Without one, neither listener is started.
std::optional<std::string> OwnBundleIdentifier()
{
    char path[PATH_MAX];
    // readlink writes no terminating null, so the string below is built from the returned length.
    // A result of -1 is a failure.
    const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0)
        return std::nullopt;
    return launchevent::BundleIdentifierAt(
        launchevent::EnclosingBundle(std::string(path, static_cast<std::size_t>(length))));
}

}  // namespace

// Sets up in an order that follows the references: the environment's callbacks are complete before
// the controller takes them, and the delegates are set before the event loop runs. After the loop
// the connections are undone while the objects they point to still exist.
int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    appkit::NSApplication& shared = appkit::NSApplication::sharedApplication();
    // This owner keeps the schema alive for the whole run; the environment is given just the plain
    // pointer.
    TRVCFOwner<CFDictionaryRef> schema(KLDCopyControllersSchema(nullptr));
    KLDApplicationEnvironment environment = KLDSystemEnvironment();
    environment.controllersSchema = schema.get();
    KLDAppleEventListener listener(KLDSystemQueueLookup());
    KLDAppleEventListenerDelegate events;
    // Declared after the listener, so that on any exit from main the notifier is destroyed before
    // the listener whose descriptor it watches.
    std::unique_ptr<QSocketNotifier> notifier;
    std::unique_ptr<QSocketNotifier> debugNotifier;
    // The debug report of the active window's device, for an asker of this
    // user (answered on the main thread).
    std::unique_ptr<KLDDebugUtilityListener> debug;
    const std::optional<std::string> identifier = OwnBundleIdentifier();
    // Breaks a circle: the debug callback needs the controller, but the controller is built from
    // the environment that holds the callback. The pointer is read when a request asks for the
    // device, not when the listener is created.
    KLDApplicationController* running = nullptr;
    // Launch events and debug requests are taken only once the start-up
    // checks have passed: an application that cannot run takes none.
    environment.startEventListener = [&] {
        if (!identifier)
            return;
        if (!listener.startListen(*identifier)) {
            KLDLog("Launch events for %s cannot be received", identifier->c_str());
            return;
        }
        // Ties the listener's descriptor to Qt's event loop: each time it becomes readable,
        // serviceSocket runs on the main thread.
        notifier = std::make_unique<QSocketNotifier>(listener.descriptor(), QSocketNotifier::Read);
        QObject::connect(notifier.get(), &QSocketNotifier::activated, [&] { listener.serviceSocket(); });
    };
    environment.startDebugListener = [&] {
        if (!identifier)
            return;
        debug = std::make_unique<KLDDebugUtilityListener>([&] { return running->debugReportDeviceID(); });
        if (!debug->startListening(*identifier)) {
            KLDLog("Debug report requests for %s cannot be received", identifier->c_str());
            return;
        }
        debugNotifier = std::make_unique<QSocketNotifier>(debug->descriptor(), QSocketNotifier::Read);
        QObject::connect(debugNotifier.get(), &QSocketNotifier::activated, [&] { debug->serviceSocket(); });
    };
    // The environment is moved from here on, so the callbacks above have to be set before this
    // line. They capture main's locals by reference, which therefore have to outlive the
    // controller's use of them.
    KLDApplicationController controller(std::move(environment));
    running = &controller;
    shared.setDelegate(&controller);
    // The device lists open the common library's smart-group editor.
    KLDSetSmartGroupEditorOpener(
        [](QWidget* window, const KLDSmartGroupRef& group, KLDSmartGroupEditorFinished finished) {
            // The result stays empty when the editor closes without an answer, and the caller is
            // then told so with nullopt. The answer is written to this local by reference, so it
            // has to come before openSmartGroupEditor returns.
            std::optional<KLDSmartGroupEditorResult> result;
            openSmartGroupEditor(window, group, [&result](const KLDSmartGroupEditorAnswer& answer) {
                result = KLDSmartGroupEditorResult{answer.name, answer.rules, answer.matchStyle};
            });
            finished(std::move(result));
        });
    events.queryToLaunchUtility = [&](const KLDDeviceInfo& device, const KLDLaunchOptions& options) {
        controller.queryToLaunchUtility(device, options);
    };
    events.queryToReopenApplication = [&] { controller.queryToReopenApplication(); };
    listener.setDelegate(&events);
    const int status = shared.run();
    // Each notifier goes before its listener stops, so that Qt no longer watches a descriptor that
    // is being closed.
    debugNotifier.reset();
    if (debug)
        debug->stopListening();
    notifier.reset();
    listener.setDelegate(nullptr);
    listener.stopListen();
    // The controller is a local of main, while the shared application is reached from elsewhere
    // too; the pointer is cleared before the controller is destroyed.
    shared.setDelegate(nullptr);
    KLDSetSmartGroupEditorOpener({});
    return status;
}
