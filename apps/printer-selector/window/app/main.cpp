// qv-printer-selector: lists the print queues and saved printers and starts
// the chosen printer's utility.
#include <SelectorWindow/SelectorApplication.h>

#include <LaunchEvent/ApplicationRegistry.h>

#include <AppKit/NSApplication.h>

#include <QApplication>

#include <climits>
#include <string>
#include <unistd.h>

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    selector::ShowStandardAlertsAsAlerts();
    char path[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    const std::string bundle =
        length > 0 ? launchevent::EnclosingBundle(std::string(path, static_cast<std::size_t>(length))) : std::string();
    selector::SelectorApplication delegate(bundle);
    // Without a model the selector cannot do anything; the database has
    // already said why.
    if (!delegate.Usable())
        return 1;
    appkit::NSApplication& app = appkit::NSApplication::sharedApplication();
    app.setDelegate(&delegate);
    const int status = app.run();
    app.setDelegate(nullptr);
    return status;
}
