// trv-disc-task-demo [--answer-delay MS] URI CONFIGURATION: the disc
// printing settings task in a window of its own, as a device window shows
// it, for the printer at URI ("socket://HOST:PORT/", the simulated printer
// of testsupport) with its entry of the model configuration file (model
// "Quenby"). The delay holds each answer of the printer back, so that a
// demonstration sees the progress sheet.
#include <QApplication>
#include <QVBoxLayout>

#include <chrono>
#include <cstdio>
#include <thread>

#include "DiscTask/KLDDiscPrintingSettingsTaskController.h"
#include "DiscTask/KLDSocketConnection.h"
#include "DiscTask/KLDTaskConfiguration.h"

namespace {

class SlowConnection : public disctask::KLDPrinterConnection, disctask::KLDPrintChannel {
public:
    SlowConnection(std::unique_ptr<disctask::KLDPrinterConnection> real, std::chrono::milliseconds delay)
        : real_(std::move(real)), delay_(delay)
    {
    }
    std::optional<std::string> deviceIDString() override { return real_->deviceIDString(); }
    disctask::KLDPrintChannel& printChannel() override { return *this; }
    bool isOpen() const override { return real_->printChannel().isOpen(); }
    bool open() override { return real_->printChannel().open(); }
    void close() override { real_->printChannel().close(); }
    bool write(std::string_view bytes) override { return real_->printChannel().write(bytes); }
    long read(char* buffer, std::size_t capacity, std::chrono::milliseconds timeout) override
    {
        std::this_thread::sleep_for(delay_);
        return real_->printChannel().read(buffer, capacity, timeout);
    }

private:
    std::unique_ptr<disctask::KLDPrinterConnection> real_;
    std::chrono::milliseconds delay_;
};

}  // namespace

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    QStringList arguments = application.arguments();
    std::chrono::milliseconds delay{0};
    if (arguments.size() > 2 && arguments[1] == QLatin1String("--answer-delay")) {
        delay = std::chrono::milliseconds(arguments[2].toInt());
        arguments.remove(1, 2);
    }
    if (arguments.size() != 3) {
        std::fprintf(stderr, "usage: trv-disc-task-demo [--answer-delay MS] URI CONFIGURATION\n");
        return 2;
    }
    auto socket = disctask::KLDSocketConnection::connectionWithURI(arguments[1].toStdString());
    if (!socket) {
        std::fprintf(stderr, "trv-disc-task-demo: not a socket:// URI: %s\n", qPrintable(arguments[1]));
        return 1;
    }
    const QVariantMap description =
        disctask::PluginDescription(arguments[2], QStringLiteral("Quenby"), QStringLiteral("DiscPrintingSettingsTask"));
    if (description.isEmpty()) {
        std::fprintf(stderr, "trv-disc-task-demo: no disc task in %s\n", qPrintable(arguments[2]));
        return 1;
    }
    SlowConnection connection(std::move(socket), delay);
    QWidget window;
    window.setWindowTitle(QStringLiteral("Disc Printing"));
    auto* task = new disctask::KLDDiscPrintingSettingsTaskController(&connection, description);
    auto* layout = new QVBoxLayout(&window);
    layout->addWidget(task);
    window.resize(520, 300);
    window.show();
    task->taskDidBecameActive();
    task->firstKeyView()->setFocus();
    const int status = application.exec();
    task->taskWillResignActive();
    return status;
}
