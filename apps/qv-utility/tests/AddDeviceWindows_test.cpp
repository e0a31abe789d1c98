// The device list's add windows. Manual add: a typed device URI joins the
// list only when the device model can make a service of it and it is not
// too long; otherwise the window stays open showing why. Discovery: the
// devices found while it shows, less those listed, and Add of the chosen.
#include <gtest/gtest.h>

#include <AppKit/RunLoopHost.h>
#include <KLDWidgets/KLDDiscoveryWindowController.h>
#include <KLDWidgets/KLDManualAddWindowController.h>

#include <QDialog>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

#include <testsupport/DiscPrinterSimulator.h>
#include <testsupport/TempFolder.h>
#include <testsupport/TreePaths.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>

#include "KLDApplicationController.h"
#include "KLDDeviceDataSource.h"
#include "KLDDeviceListAccessOf.h"
#include "TestApplication.h"

namespace kld::utility {

namespace {

TEST(ManualAddWindowTest, OnlyAnAddressTheDeviceModelReadsJoinsTheList)
{
    TestApplication();
    KLDDeviceDataSource list;
    KLDManualAddWindowController controller(KLDDeviceListAccessOf(&list));
    controller.showWindow();
    ASSERT_NE(controller.window(), nullptr);
    EXPECT_TRUE(controller.window()->isVisible());

    const std::string tooLong =
        "socket://127.0.0.1/" + std::string(KLDManualAddWindowController::kMaximumURILength, 'a');
    // The error's text key (the test's strings table is none).
    struct Case {
        std::string typed;
        const char* error;
    };
    const Case bad[] = {
        {"", "ManualAddNoAddressMessage"},
        {"   ", "ManualAddNoAddressMessage"},
        {"gopher://printer/", "ManualAddInvalidAddressMessage"},
        {"not a uri at all", "ManualAddInvalidAddressMessage"},
        {tooLong, "ManualAddAddressTooLongMessage"},
    };
    for (const Case& c : bad) {
        QString error;
        EXPECT_FALSE(KLDManualAddWindowController::checkedURI(QString::fromStdString(c.typed), &error)) << c.typed;
        EXPECT_EQ(error.toStdString(), c.error) << c.typed;
        if (c.typed.size() > KLDManualAddWindowController::kMaximumURILength)
            continue;  // the field takes no more than that (below)
        controller.uriField()->setText(QString::fromStdString(c.typed));
        controller.addButton()->click();
        EXPECT_EQ(list.deviceCount(), 0u) << c.typed;
        EXPECT_TRUE(controller.window()->isVisible()) << c.typed;
        EXPECT_FALSE(controller.errorLabel()->isHidden()) << c.typed;
    }
    controller.uriField()->setText(QString::fromStdString(tooLong));
    EXPECT_EQ(static_cast<std::size_t>(controller.uriField()->text().size()),
              KLDManualAddWindowController::kMaximumURILength);

    // Typed with spaces around, it is added trimmed and the window closes;
    // reopened, the field and the error are cleared.
    controller.uriField()->setText(QStringLiteral("  socket://127.0.0.1/A  "));
    controller.addButton()->click();
    ASSERT_EQ(list.deviceCount(), 1u);
    EXPECT_EQ(list.deviceAtIndex(0).uri(), "socket://127.0.0.1/A");
    EXPECT_FALSE(controller.window()->isVisible());
    controller.showWindow();
    EXPECT_TRUE(controller.uriField()->text().isEmpty());
    EXPECT_TRUE(controller.errorLabel()->isHidden());

    // The same device again is not listed twice.
    controller.uriField()->setText(QStringLiteral("socket://127.0.0.1/A"));
    EXPECT_TRUE(controller.add());
    EXPECT_EQ(list.deviceCount(), 1u);
}

TEST(DiscoveryWindowTest, ListsTheNewDevicesFoundWhileItShowsAndAddsTheChosen)
{
    TestApplication();
    KLDDeviceDataSource list;
    list.addDevices({*KLDDeviceInfo::deviceInfoWithURI("socket://127.0.0.1/Listed")});
    std::function<void(const KLDDeviceInfo&)> found;
    std::weak_ptr<void> running;
    int manual = 0;
    KLDDiscoveryWindowController controller(
        KLDDeviceListAccessOf(&list),
        [&](std::function<void(const KLDDeviceInfo&)> handler) {
            found = std::move(handler);
            auto token = std::make_shared<int>(0);
            running = token;
            return std::shared_ptr<void>(token);
        },
        [&] { ++manual; });
    controller.showWindow();
    ASSERT_TRUE(found);
    EXPECT_FALSE(running.expired());
    EXPECT_FALSE(controller.addButton()->isEnabled());

    // Listed already, found twice: one row, for the new device only.
    for (const char* uri :
         {"socket://127.0.0.1/Listed", "socket://127.0.0.1/A", "socket://127.0.0.1/A", "socket://127.0.0.1/B"})
        found(*KLDDeviceInfo::deviceInfoWithURI(uri));
    ASSERT_EQ(controller.deviceList()->count(), 2);
    controller.deviceList()->item(1)->setSelected(true);
    EXPECT_TRUE(controller.addButton()->isEnabled());
    controller.addButton()->click();
    EXPECT_FALSE(controller.window()->isVisible());
    EXPECT_TRUE(running.expired()) << "the discovery stops with the window";
    ASSERT_EQ(list.deviceCount(), 2u);
    EXPECT_EQ(list.deviceAtIndex(1).uri(), "socket://127.0.0.1/B");

    // Reopened, it starts over; what is found after it closed is not listed.
    controller.showWindow();
    EXPECT_EQ(controller.deviceList()->count(), 0);
    controller.manualButton()->click();
    EXPECT_EQ(manual, 1);
    EXPECT_TRUE(running.expired());
    found(*KLDDeviceInfo::deviceInfoWithURI("socket://127.0.0.1/C"));
    EXPECT_EQ(controller.deviceList()->count(), 0);
    EXPECT_EQ(list.deviceCount(), 2u);

    // Cancel closes it and stops the discovery, adding nothing.
    controller.showWindow();
    found(*KLDDeviceInfo::deviceInfoWithURI("socket://127.0.0.1/D"));
    controller.deviceList()->item(0)->setSelected(true);
    QPushButton* cancel = nullptr;
    for (QPushButton* button : controller.window()->findChildren<QPushButton*>())
        if (button->text() == QStringLiteral("Cancel"))
            cancel = button;
    ASSERT_TRUE(cancel);
    cancel->click();
    EXPECT_FALSE(controller.window()->isVisible());
    EXPECT_TRUE(running.expired());
    EXPECT_EQ(list.deviceCount(), 2u);
}

TEST(DiscoveryWindowTest, FindsTheSimulatedPrinterThroughTheDeviceModel)
{
    TestApplication();
    appkit::RunLoopHost::attach();
    testsupport::TempFolder folder;
    testsupport::WriteFile(folder / "scenario.plist",
                           "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
                           "<key>device-id</key><string>MFG:Varnholt;MDL:Quenby;CMD:PJL;SN:S1;</string>"
                           "</dict></plist>\n");
    testsupport::DiscPrinterSimulator printer(testsupport::BuildPath(TRV_DISC_PRINTER_SIM), folder / "scenario.plist");
    ASSERT_NE(printer.port(), 0);
    setenv("TRV_TEST_IP_LISTENERS", (std::to_string(printer.port()) + "@100").c_str(), 1);
    KLDDeviceDataSource list;
    KLDDiscoveryWindowController controller(KLDDeviceListAccessOf(&list),
                                            KLDSystemDeviceSelection(nullptr).startDiscovery, {});
    controller.showWindow();
    QElapsedTimer clock;
    clock.start();
    while (controller.deviceList()->count() == 0 && clock.elapsed() < 10000)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    ASSERT_EQ(controller.foundDevices().size(), 1u);
    EXPECT_EQ(controller.foundDevices()[0].uri(), printer.uri());
    controller.deviceList()->item(0)->setSelected(true);
    controller.add();
    ASSERT_EQ(list.deviceCount(), 1u);
    EXPECT_EQ(list.deviceAtIndex(0).uri(), printer.uri());
    unsetenv("TRV_TEST_IP_LISTENERS");
}

}  // namespace

}  // namespace kld::utility
