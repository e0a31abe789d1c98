// A stand-in for the device utility in the launcher tests and the
// demonstration: listens on its bundle's socket and appends what it did to
// the file TRV_STUB_LOG names ("started", then the event's class, ID and
// parameters, one a line). It ends after one event or 15 seconds. With
// TRV_STUB_NEVER_LISTEN set it never listens and ends after 3 seconds.
//
// With TRV_STUB_WINDOW set to a number of seconds it then shows, that long
// or until closed, a window with what the utility's listener made of the
// event: the device's URI, name and print-queue ID (looked up in the
// printing system) and the action with its arguments; the log gets the
// window's rows as "window <label> <text>".
#include <fcntl.h>
#include <unistd.h>

#include <QApplication>
#include <QFormLayout>
#include <QLabel>
#include <QTimer>
#include <QWidget>

#include <chrono>
#include <climits>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>

#include "KLDCommonLib/KLDAppleEventListener.h"
#include "KLDCommonLib/KLDQueues.h"
#include "LaunchEvent/ApplicationRegistry.h"
#include "LaunchEvent/EventSocket.h"

namespace {

void Append(const std::string& line)
{
    const char* log = std::getenv("TRV_STUB_LOG");
    if (!log)
        return;
    const int fd = open(log, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        return;
    const std::string text = line + "\n";
    [[maybe_unused]] const ssize_t written = write(fd, text.data(), text.size());
    close(fd);
}

struct Shown {
    std::string uri, name, queueID, action, arguments;
};

// What the listener hands the utility for the event.
Shown Interpret(const launchevent::Event& event)
{
    Shown shown;
    kld::KLDAppleEventListener listener(kld::KLDSystemQueueLookup());
    kld::KLDAppleEventListenerDelegate delegate;
    delegate.queryToLaunchUtility = [&](const kld::KLDDeviceInfo& device, const kld::KLDLaunchOptions& options) {
        shown.uri = device.uri();
        shown.name = device.name();
        shown.queueID = device.queueID();
        shown.action = options.action.value_or("");
        if (options.actionArguments) {
            for (const auto& argument : *options.actionArguments)
                shown.arguments += (shown.arguments.empty() ? "" : " ") + argument;
        }
    };
    listener.setDelegate(&delegate);
    listener.handleEvent(event);
    return shown;
}

int ShowWindow(const launchevent::Event& event, int seconds)
{
    const Shown shown = Interpret(event);
    static int argc = 1;
    static char name[] = "QV Utility";
    static char* argv[] = {name, nullptr};
    QApplication application(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("Launch event"));
    auto* form = new QFormLayout(&window);
    const std::pair<const char*, const std::string*> rows[] = {
        {"URI", &shown.uri},       {"Name", &shown.name},           {"Queue ID", &shown.queueID},
        {"Action", &shown.action}, {"Arguments", &shown.arguments},
    };
    for (const auto& [label, text] : rows) {
        auto* value = new QLabel(QString::fromStdString(*text));
        value->setTextInteractionFlags(Qt::TextSelectableByMouse);
        form->addRow(QString::fromLatin1(label), value);
        Append(std::string("window ") + label + " " + value->text().toStdString());
    }
    window.resize(520, 200);
    window.show();
    QTimer::singleShot(seconds * 1000, &application, &QApplication::quit);
    return application.exec();
}

}  // namespace

int main()
{
    char path[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0)
        return 1;
    const auto identifier = launchevent::BundleIdentifierAt(
        launchevent::EnclosingBundle(std::string(path, static_cast<std::size_t>(length))));
    if (!identifier)
        return 1;
    Append("started");
    if (std::getenv("TRV_STUB_NEVER_LISTEN")) {
        std::this_thread::sleep_for(std::chrono::seconds(3));
        return 0;
    }
    auto listener = launchevent::Listener::ForBundle(*identifier);
    if (!listener)
        return 1;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    while (std::chrono::steady_clock::now() < end) {
        const auto event = listener->Receive(200);
        if (!event)
            continue;
        // The event goes to the log in one write: a reader that sees its
        // first line sees all of it.
        std::string lines = event->eventClass + " " + event->eventID;
        for (const auto& parameter : event->parameters) {
            lines += "\n" + parameter.keyword + " " + parameter.type;
            if (parameter.type == launchevent::kTypeList) {
                for (const auto& item : parameter.items)
                    lines += " [" + item + "]";
            } else {
                lines += " " + parameter.text;
            }
        }
        Append(lines);
        const char* window = std::getenv("TRV_STUB_WINDOW");
        if (window) {
            listener.reset();
            const long seconds = std::strtol(window, nullptr, 10);
            return ShowWindow(*event, seconds >= 1 && seconds <= 600 ? static_cast<int>(seconds) : 1);
        }
        return 0;
    }
    return 0;
}
