// The tasks pane of a device window against a printer on a loopback port
// (the simulated disc printer): the test task bundles in two groups, the
// status strip reading the printer's device ID. Writes two screenshots: the
// grid with the strip, and the same grid searched for "ink".
//
//   qvutility-tasks-demo DEVICE-URI TASK-HOST-BUNDLE OUTPUT-FOLDER
#include <AppKit/Geometry.h>
#include <CoreFoundation/CFArray.h>
#include <CoreFoundation/CFNumber.h>
#include <CoreFoundation/CFPreferences.h>
#include <CoreFoundation/CFURL.h>
#include <CoreFoundation/TRVCFOwner.h>
#include <KLDCommonLib/KLDConstants.h>
#include <KLDCommonLib/KLDDeviceConnection.h>
#include <KLDTasks/KLDTaskPlugins.h>
#include <ObjectOwner.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QMainWindow>
#include <QPixmap>
#include <QScreen>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <optional>
#include <string>

#include "KLDMonitorController.h"
#include "KLDNotifications.h"
#include "KLDTasksHostController.h"
#include "TaskModel.h"

using namespace kld;
using namespace kld::utility;

namespace {

// The printer's device ID over the loopback port: a connection that sends
// nothing and ends its sending gets it, then the printer closes.
class LoopbackConnection : public objc::Object, public KLDDeviceConnection {
public:
    explicit LoopbackConnection(int port) : port_(port) {}
    std::optional<std::string> deviceIDString() override
    {
        // Each early way out, whether no socket, a refused connection, silence or a close without
        // data, ends in nullopt, so the caller never gets an empty string as an ID.
        const int fd = socket(AF_INET, SOCK_STREAM, 0);
        if (fd < 0)
            return std::nullopt;
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<uint16_t>(port_));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        std::string id;
        if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
            // Only the sending half is closed, so the reply can still be read on the same socket.
            shutdown(fd, SHUT_WR);
            char buffer[512];
            pollfd p{fd, POLLIN, 0};
            // The two seconds are allowed for each wait, not for the whole reply. The size is
            // checked before a read, so the ID can reach 4095 + 512 = 4607 bytes.
            while (id.size() < 4096 && poll(&p, 1, 2000) > 0) {
                const ssize_t got = read(fd, buffer, sizeof buffer);
                if (got <= 0)
                    break;
                id.append(buffer, static_cast<std::size_t>(got));
            }
        }
        close(fd);
        if (id.empty())
            return std::nullopt;
        return id;
    }
    int connectionType() const override { return 2; }

private:
    int port_;
};

// The layout hooks do nothing because main sizes the window itself. The object's own address
// stands in for the window controller, and main posts the device selection with that same pointer.
struct DemoWindowHost : KLDControllerWindowHost {
    void updateKeyViewLoop() override {}
    void childControllerWillChangeViewSizeTo(KLDBaseViewController*, appkit::Size) override {}
    void adjustWindowSize() override {}
    const void* utilityWindowController() override { return this; }
};

CFDictionaryRef Task(const char* bundle, const char* name, const char* group, const char* keywords)
{
    return TaskDescription(bundle, {{"Name", name}, {"Group", group}, {"Keywords", keywords}});
}

CFDictionaryRef Model()
{
    // Three tasks fall in group "1" and two in group "4". The text "ink" occurs in the keywords of
    // Cartridge Alignment and Ink Levels only, one in each group, so the search picture has a
    // match in both bands.
    return WithMonitor(ModelConfiguration({Task("PlainTask", "Disc Settings", "1", "disc,offsets,diameter"),
                                           Task("OtherPlainTask", "Print Quality", "1", "quality,media"),
                                           Task("CuedTask", "Cartridge Alignment", "1", "ink,cartridge,align"),
                                           Task("ExtraTask", "Ink Levels", "4", "ink,supplies"),
                                           Task("AdvancedTask", "Device Information", "4", "serial,model")}),
                       1);
}

// Handles events instead of sleeping, so that timers, notifications and repaints go on during the
// wait.
void Wait(int ms)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms)
        QApplication::processEvents(QEventLoop::AllEvents, 10);
}

// The picture is taken off the screen, frame included, rather than rendered from the widgets, so
// the window must be shown and painted before this is called.
bool Shoot(QMainWindow& window, const QString& path)
{
    const QRect frame = window.frameGeometry();
    QPixmap shot = window.screen()->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height());
    return shot.save(path, "PNG");
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: qvutility-tasks-demo DEVICE-URI TASK-HOST-BUNDLE OUTPUT-FOLDER\n");
        // Exit code 2 means bad arguments; 1 is kept for a run in which the status or a screenshot
        // did not come.
        return 2;
    }
    QApplication app(argc, argv);
    int port = 0;
    if (std::sscanf(argv[1], "socket://127.0.0.1:%d", &port) != 1) {
        std::fprintf(stderr, "qvutility-tasks-demo: not a loopback device URI: %s\n", argv[1]);
        return 2;
    }
    const std::string hostPath = argv[2];
    TRVCFOwner<CFURLRef> hostURL(CFURLCreateFromFileSystemRepresentation(
        nullptr, reinterpret_cast<const UInt8*>(hostPath.data()), static_cast<CFIndex>(hostPath.size()), true));
    CFBundleRef hostBundle = CFBundleCreate(nullptr, hostURL);
    // The extra task's folder, beside the host bundle.
    const std::string extra = hostPath.substr(0, hostPath.rfind('/')) + "/ExtraTasks";
    TRVCFOwner<CFStringRef> extraPath(CFStringCreateWithCString(nullptr, extra.c_str(), kCFStringEncodingUTF8));
    // CFArrayCreate wants a C array of values, so a single pointer variable is passed by address
    // with a count of 1. The array's callbacks retain the string.
    const void* folder = extraPath.get();
    TRVCFOwner<CFArrayRef> folders(CFArrayCreate(nullptr, &folder, 1, &kCFTypeArrayCallBacks));
    CFPreferencesSetAppValue(CFSTR("KLDTaskPluginFolders"), folders, kCFPreferencesCurrentApplication);

    // Locals are destroyed in reverse order, so the window host and the connection, declared
    // before the controller, outlive it.
    DemoWindowHost windowHost;
    ObjectOwner<LoopbackConnection> connection(new LoopbackConnection(port));
    // The instance is made through the runtime by class name; its plugins and window host are in
    // place before initWithParameters runs.
    ObjectOwner<KLDTasksHostController> host(static_cast<KLDTasksHostController*>(
        objc::class_createInstance(objc::objc_getClass("KLDTasksHostController"))));
    host->setPlugins(KLDTaskPlugins(hostBundle));
    host->setWindowHost(&windowHost);
    host->initWithParameters(nullptr);

    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Quenby (simulated)"));
    // The main window owns the toolbar, so nothing here deletes it.
    appkit::NSToolbar* toolbar = new appkit::NSToolbar(QStringLiteral("UtilityWindowToolbar"), &window);
    window.addToolBar(toolbar);
    window.setCentralWidget(host->view());
    host->installToolbarItems(toolbar);
    // Called once the view and the toolbar items are both in the window.
    host->didInstall();

    TRVCFOwner<CFDictionaryRef> model(Model());
    // The dictionary's callbacks retain what is put in, so the local owners may release their own
    // references independently.
    TRVCFOwner<CFMutableDictionaryRef> info(
        CFDictionaryCreateMutable(nullptr, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks));
    CFDictionarySetValue(info, KLDNotificationName(kKLDModelDescriptionUserInfoKey), model);
    // The notification carries the connection as a CFNumber; the owner above holds the connection
    // object itself until main ends.
    TRVCFOwner<CFNumberRef> number(KLDCreateConnectionNumber(connection.get()));
    CFDictionarySetValue(info, KLDNotificationName(kKLDPrinterConnectionUserInfoKey), number);
    KLDPost(kKLDUtilityWindowControllerDidSelectDeviceNotification, windowHost.utilityWindowController(), info);

    const appkit::Size wanted = host->wantedViewSize();
    // A main window's size takes in its toolbar, so the toolbar's height is added to what the view
    // wants.
    window.resize(static_cast<int>(wanted.width), static_cast<int>(wanted.height) + toolbar->sizeHint().height());
    window.move(40, 40);
    window.show();
    QElapsedTimer timer;
    timer.start();
    KLDMonitor* monitor = host->monitorController() ? host->monitorController()->statusMonitor() : nullptr;
    // Waits up to ten seconds for the first known status. Without a monitor the condition cannot
    // be met, so the full time passes and the run ends with code 1.
    while (timer.elapsed() < 10000 && !(monitor && monitor->status().known))
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    Wait(500);
    const QString out = QString::fromLocal8Bit(argv[3]);
    // The && chain skips the grid picture when the status never became known.
    bool ok = monitor && monitor->status().known && Shoot(window, out + "/tasks-grid.png");
    host->performSearchWithKeyword(QStringLiteral("ink"));
    // Longer than the 0.3 s fade, so that the darkening is at full strength in the picture.
    Wait(800);
    // Shoot stands first so that the search picture is still taken after the grid picture failed
    // or was skipped.
    ok = Shoot(window, out + "/tasks-search.png") && ok;
    // The temporary UTF-8 bytes live until the whole printf call is done, so the pointer into them
    // stays valid.
    std::printf("state: %s; supplies: %zu; grid bands: %zu\n",
                monitor ? KLDDeviceStateText(monitor->status()).toUtf8().constData() : "none",
                monitor ? monitor->status().supplies.size() : 0,
                host->taskSelectionController() ? host->taskSelectionController()->tasksView()->groups().size() : 0);
    host->willUninstall();
    return ok ? 0 : 1;
}
