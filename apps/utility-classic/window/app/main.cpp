// qv-utility-classic: the single-device utility. It listens for launch
// events on its bundle's socket, shows the printer an event (or the most
// recent printer) names, and hands over to the printer selector when there
// is none. Model configurations are the bundle's "<model>.plist" resources;
// the tasks they name are task bundles (KLDTaskBundles.h).
#include <CoreFoundation/CoreFoundation.h>
#include <limits.h>
#include <unistd.h>

#include <QApplication>
#include <QFile>
#include <QSocketNotifier>

#include <memory>
#include <optional>
#include <string>

#include "AppKit/BundleResources.h"
#include "AppKit/NSApplication.h"
#include "AppKit/NSUserDefaults.h"
#include "AppKit/CFQtString.h"
#include "LaunchEvent/ApplicationRegistry.h"
#include "LaunchEvent/EventSocket.h"
#include "LaunchEvent/LaunchRequest.h"
#include "UtilityClassicTasks/KLDTaskBundles.h"
#include "UtilityClassicWindow/KLDClassicApplication.h"

namespace {

using namespace kldclassic;

// Empty when the link can't be read, which StartSelector checks before it builds a path.
std::string OwnBundle()
{
    char path[PATH_MAX];
    // readlink writes no terminating null, so the string is built from the returned length and not
    // from the buffer alone.
    const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    return length > 0 ? launchevent::EnclosingBundle(std::string(path, static_cast<std::size_t>(length)))
                      : std::string();
}

// The printer selector beside this application's bundle.
bool StartSelector()
{
    std::string name = "QV Printer Selector";
    // The value comes from a Get function, so it is not owned and must not be released. Its type
    // is checked before the cast because a property list entry may be of another type; the
    // built-in name then stays.
    const CFTypeRef key = CFBundleGetValueForInfoDictionaryKey(CFBundleGetMainBundle(), CFSTR("KLDTolvastName"));
    if (key && CFGetTypeID(key) == CFStringGetTypeID())
        name = QString::fromUtf8(appkit::ToQString(static_cast<CFStringRef>(key)).toUtf8()).toStdString();
    const std::string own = OwnBundle();
    const std::size_t slash = own.rfind('/');
    // A name with a slash would lead out of the folder that holds this bundle, so it is refused.
    if (own.empty() || slash == std::string::npos || name.find('/') != std::string::npos)
        return false;
    // With own "/opt/qv/Utility.app" the last slash is at 7, so the first 8 characters "/opt/qv/"
    // are kept and the path becomes "/opt/qv/QV Printer Selector.app".
    const std::string path = own.substr(0, slash + 1) + name + ".app";
    CFURLRef url = CFURLCreateFromFileSystemRepresentation(nullptr, reinterpret_cast<const UInt8*>(path.c_str()),
                                                           static_cast<CFIndex>(path.size()), true);
    // Each step runs only if the one before gave an object; a null carries through to found, which
    // ends up false.
    CFBundleRef bundle = url ? CFBundleCreate(nullptr, url) : nullptr;
    CFURLRef executable = bundle ? CFBundleCopyExecutableURL(bundle) : nullptr;
    char file[PATH_MAX] = {};
    const bool found =
        executable && CFURLGetFileSystemRepresentation(executable, true, reinterpret_cast<UInt8*>(file), sizeof file);
    // CFRelease must not be given null, hence the test. The path is already copied into file, so
    // the objects can go before the program starts.
    for (CFTypeRef owned :
         {static_cast<CFTypeRef>(executable), static_cast<CFTypeRef>(bundle), static_cast<CFTypeRef>(url)})
        if (owned)
            CFRelease(owned);
    return found && launchevent::StartProgram(file);
}

// Takes the request by value so that its fields can be moved into the event.
KLDLaunchEvent LaunchEventOf(launchevent::LaunchRequest request)
{
    KLDLaunchEvent launch;
    launch.prdt = std::move(request.printQueue);
    launch.pURI = std::move(request.deviceURI);
    launch.directObject = std::move(request.address);
    launch.odoc = std::move(request.action);
    return launch;
}

// The caller owns the dictionary and must release it; null when the bundle has no plist of that
// model.
CFDictionaryRef CopyConfiguration(const std::string& model)
{
    const QString path = appkit::PathForResource(QString::fromStdString(model), QStringLiteral("plist"));
    if (path.isEmpty())
        return nullptr;
    return CFPropertyListCreateDictionaryWithFile(QFile::encodeName(path).constData(), 16 * 1024 * 1024, nullptr);
}

}  // namespace

int main(int argc, char** argv)
{
    QApplication qt(argc, argv);
    appkit::NSApplication& application = appkit::NSApplication::sharedApplication();

    KLDClassicEnvironment environment;
    environment.taskLoader = TaskBundleLoader();
    environment.copyConfiguration = CopyConfiguration;
    environment.startSelector = StartSelector;
    // Declared before utility, whose environment holds a callback that refers to these locals, so
    // they outlive it. The notifier comes after the listener and is thus destroyed first, while
    // the descriptor it watches still exists.
    std::optional<launchevent::Listener> listener;
    std::unique_ptr<QSocketNotifier> notifier;
    KLDClassicApplication* running = nullptr;
    // Launch events are taken once the start-up check has passed.
    environment.startEventListener = [&] {
        // Without an identifier or a listener the application runs on without launch events.
        if (const auto identifier = launchevent::BundleIdentifierAt(OwnBundle()))
            listener = launchevent::Listener::ForBundle(*identifier);
        if (!listener)
            return;
        notifier = std::make_unique<QSocketNotifier>(listener->Descriptor(), QSocketNotifier::Read);
        // One activation takes at most one event, and an event that yields no launch request is
        // dropped. The lambda reads running by reference, so it sees the pointer set after utility
        // is built.
        QObject::connect(notifier.get(), &QSocketNotifier::activated, [&] {
            if (const auto event = listener->Receive(0))
                if (auto request = launchevent::ReadLaunchRequest(*event))
                    running->handleLaunchEvent(LaunchEventOf(std::move(*request)));
        });
    };
    KLDClassicApplication utility(appkit::NSUserDefaults::standardUserDefaults(), std::move(environment));
    running = &utility;
    application.setDelegate(&utility);

    return application.run();
}
