// The application's device windows: the toolbar's links, the Devices, View,
// application and Window menus, the registered start-up choice, and a
// window's place on the screen.
#include "ApplicationFixture.h"

namespace kld::utility {

namespace {

// The toolbar offers the links the application has, before the search
// field; each opens its link for the window's device, a path only on the
// device's web server.
TEST(ApplicationTest, TheToolbarsLinksOpenForTheWindowsDevice)
{
    Fixture f;
    KLDUtilityWindowController* window = f.controller.runUtilityWindowWithSettings(nullptr);
    QStringList links;
    for (const QString& identifier : window->toolbar()->itemIdentifiers())
        if (identifier == "Support" || identifier == "Supplies" || identifier == "Registration" ||
            identifier == "Recycling" || identifier == "Search")
            links << identifier;
    EXPECT_EQ(links, (QStringList{"Support", "Recycling"}));
    EXPECT_EQ(appkit::Tag(window->toolbar()->itemWithIdentifier("Recycling")), 4);

    window->toolbar()->itemWithIdentifier("Support")->trigger();  // no device: no web server
    window->links().launchQVRegistration();                       // no link
    EXPECT_TRUE(f.opened.empty());
    window->startSelectingDevice(Device("A"));
    window->toolbar()->itemWithIdentifier("Support")->trigger();
    window->toolbar()->itemWithIdentifier("Recycling")->trigger();
    EXPECT_EQ(f.opened,
              (std::vector<std::string>{"http://127.0.0.1/support.html", "file:///usr/share/doc/recycling.html"}));
}

// The Devices menu's "Printers" submenu lists the devices with a name and a
// URI and selects one in the active window; the View menu hides and shows
// the toolbar.
TEST(ApplicationTest, TheDevicesAndViewMenusOfTheActiveWindow)
{
    Fixture f;
    KLDUtilityWindowController* window = f.controller.runUtilityWindowWithSettings(nullptr);
    QMenu devices;
    f.controller.setupItemsInDevicesMenu(&devices);
    QAction* printersItem = appkit::ItemWithTag(&devices, 200);
    ASSERT_TRUE(printersItem && printersItem->menu());
    QMenu* printers = printersItem->menu();
    ASSERT_EQ(printers->actions().size(), 1);
    EXPECT_EQ(printers->actions()[0]->text(), "NoItemsMenuTitle");
    EXPECT_FALSE(printers->actions()[0]->isEnabled());

    f.controller.dataSource().addDevices({Device("A"), Device("B"), *KLDDeviceInfo::deviceInfoWithURI(Uri("C"))});
    window->startSelectingDevice(Device("A"));
    f.controller.dataSource().setAvailability(Device("B"), false);
    f.controller.setupItemsInPrintersSubmenu(printers);
    std::vector<std::string> items;
    for (QAction* item : printers->actions())
        items.push_back(item->text().toStdString() + (item->isChecked() ? " on" : "") +
                        (item->isEnabled() ? "" : " disabled"));
    EXPECT_EQ(items, (std::vector<std::string>{"A on", "B disabled"}));
    f.controller.dataSource().setAvailability(Device("B"), true);
    f.controller.setupItemsInPrintersSubmenu(printers);
    printers->actions()[1]->trigger();
    ASSERT_TRUE(window->windowDevice());
    EXPECT_EQ(window->windowDevice()->name(), "B");

    QMenu view;
    const auto toggle = [&] {
        f.controller.setupItemsInViewMenu(&view);
        emit view.aboutToShow();
        return appkit::ItemWithTag(&view, -105);
    };
    ASSERT_TRUE(toggle());
    EXPECT_EQ(toggle()->text(), "HideToolbarItemTitle");
    EXPECT_TRUE(toggle()->isEnabled());
    toggle()->trigger();
    EXPECT_TRUE(window->toolbar()->isHidden());
    EXPECT_EQ(toggle()->text(), "ShowToolbarItemTitle");
    window->window()->hide();
    EXPECT_FALSE(toggle()->isEnabled());
    window->window()->show();

    // The root controller's item: the devices pane hidden and shown with
    // Ctrl+D, as the toolbar's "Devices" item does (the toolbar's item
    // stands first: no tasks pane gives a Search item to follow).
    auto* main = dynamic_cast<KLDMainHostController*>(window->rootController());
    ASSERT_NE(main, nullptr);
    f.controller.setupItemsInViewMenu(&view);
    emit view.aboutToShow();
    ASSERT_EQ(view.actions().size(), 2);
    QAction* devicesItem = view.actions()[1];
    EXPECT_EQ(appkit::Tag(devicesItem), -100);
    EXPECT_EQ(devicesItem->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_D));
    ASSERT_TRUE(main->isDevicesVisible());
    EXPECT_EQ(devicesItem->text(), "HideDevicesItemTitle");
    devicesItem->trigger();
    EXPECT_FALSE(main->isDevicesVisible());
    f.controller.setupItemsInViewMenu(&view);
    emit view.aboutToShow();
    EXPECT_EQ(appkit::ItemWithTag(&view, -100)->text(), "ShowDevicesItemTitle");
    ASSERT_FALSE(window->toolbar()->itemIdentifiers().isEmpty());
    EXPECT_EQ(window->toolbar()->itemIdentifiers().front(), "Devices");
    window->toolbar()->itemWithIdentifier("Devices")->trigger();
    EXPECT_TRUE(main->isDevicesVisible());
}

// Each window's menu bar: the application menu first (About, Preferences,
// Hide and Quit, named after the application), then Devices and View, and
// the Window menu last with one item per window.
TEST(ApplicationTest, TheApplicationAndWindowMenusOfEveryWindow)
{
    Fixture f;
    KLDUtilityWindowController* first = f.controller.runUtilityWindowWithSettings(nullptr);
    KLDUtilityWindowController* second = f.controller.runUtilityWindowWithSettings(nullptr);
    first->window()->setWindowTitle("First");
    second->window()->setWindowTitle("Second");
    const QList<QAction*> menus = first->window()->menuBar()->actions();
    ASSERT_EQ(menus.size(), 4);
    EXPECT_EQ(menus[1]->text(), "DevicesMenuTitle");
    EXPECT_EQ(menus[2]->text(), "ViewMenuTitle");
    QMenu* application = menus[0]->menu();
    ASSERT_NE(application, nullptr);
    EXPECT_EQ(application->title(), QGuiApplication::applicationDisplayName());
    for (int tag : {110, 115, 120, 130})
        EXPECT_NE(appkit::ItemWithTag(application, tag), nullptr) << tag;
    EXPECT_EQ(appkit::ItemWithTag(application, 130)->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Q));
    appkit::ItemWithTag(application, 130)->trigger();
    EXPECT_EQ(f.terminated, 1);
    appkit::ItemWithTag(application, 120)->trigger();
    EXPECT_TRUE(first->window()->isMinimized() && second->window()->isMinimized());
    first->window()->showNormal();
    second->window()->showNormal();

    // About: the application's name; Preferences: the start-up choice,
    // row 0 the last session (the registered default).
    appkit::ItemWithTag(application, 110)->trigger();
    EXPECT_TRUE(f.controller.preferences().aboutBox()->isVisible());
    EXPECT_EQ(f.controller.preferences().nameField()->text(), QGuiApplication::applicationDisplayName());
    f.controller.preferences().aboutBox()->hide();
    appkit::ItemWithTag(application, 115)->trigger();
    EXPECT_TRUE(f.controller.preferences().preferencesWindow()->isVisible());
    EXPECT_TRUE(f.controller.preferences().launchActionRow(0)->isChecked());
    f.controller.preferences().launchActionRow(1)->click();
    EXPECT_EQ(f.text("postLaunchAction"), "openTolvast");
    f.controller.preferences().launchActionRow(0)->click();
    EXPECT_EQ(f.text("postLaunchAction"), "openLastSession");
    f.controller.preferences().preferencesWindow()->hide();

    QMenu* windows = menus[3]->menu();
    ASSERT_NE(windows, nullptr);
    EXPECT_EQ(windows->title(), "WindowMenuTitle");
    emit windows->aboutToShow();
    std::vector<std::string> items;
    for (QAction* item : windows->actions())
        if (!item->isSeparator())
            items.push_back(item->text().toStdString() + (item->isChecked() ? " on" : ""));
    EXPECT_EQ(items,
              (std::vector<std::string>{"MinimizeItemTitle", "ZoomItemTitle", "BringAllToFrontItemTitle", "First",
                                        "Second on"}));
    windows->actions().back()->trigger();
}

// The start-up choice is registered as the last session: with nothing
// stored, the windows of the last session come back.
TEST(ApplicationTest, TheLastSessionIsTheRegisteredStartUpChoice)
{
    Fixture f;
    EXPECT_EQ(f.text("postLaunchAction"), "openLastSession");
    f.set("openedWindows4", "<array>" + SavedEntry("One", "{10, 700}") + SavedEntry("Two", "{120, 650}") + "</array>");
    f.controller.dataSource().addDevices({Device("One"), Device("Two")});
    f.controller.launchTimerCallback();
    EXPECT_EQ(f.windowDevices(), (std::vector<std::string>{"One", "Two"}));
}

// A window stays on the screen whatever it was asked for: moved in, and
// cut to the visible frame when larger (as at a large scale factor).
TEST(ApplicationTest, AWindowStandsOnTheScreen)
{
    const appkit::Rect visible = appkit::MakeRect(0, 40, 800, 560);  // top 600
    const struct {
        const char* what;
        appkit::Rect asked, placed;
    } rows[] = {
        {"inside", appkit::MakeRect(10, 100, 300, 200), appkit::MakeRect(10, 100, 300, 200)},
        {"top above the screen", appkit::MakeRect(10, 500, 300, 391), appkit::MakeRect(10, 209, 300, 391)},
        {"bottom below the panel", appkit::MakeRect(10, 0, 300, 200), appkit::MakeRect(10, 40, 300, 200)},
        {"taller than the screen", appkit::MakeRect(10, 100, 300, 900), appkit::MakeRect(10, 40, 300, 560)},
        {"left and wider", appkit::MakeRect(-50, 100, 900, 200), appkit::MakeRect(0, 100, 800, 200)},
        {"right of the screen", appkit::MakeRect(700, 100, 300, 200), appkit::MakeRect(500, 100, 300, 200)},
    };
    for (const auto& row : rows)
        EXPECT_TRUE(KLDFrameOnScreen(row.asked, visible) == row.placed) << row.what;

    // A window restored far above the screen comes onto it.
    Fixture f;
    f.set("lastWindowSettings", "<dict><key>frameTopLeftPoint</key><string>{-300, 5000}</string></dict>");
    KLDUtilityWindowController* window = f.controller.runUtilityWindowWithSettings(nullptr);
    window->adjustWindowSize();
    f.Run(1100);
    const appkit::Rect frame = appkit::Frame(window->window());
    const appkit::Rect screen = appkit::MainScreenVisibleFrame();
    EXPECT_GE(frame.origin.x, screen.origin.x);
    EXPECT_GE(frame.origin.y, screen.origin.y);
    EXPECT_LE(frame.origin.y + frame.size.height, screen.origin.y + screen.size.height);
}

// With one device listed, a new window hides its devices pane: sized before
// it shows, the window does not grow past its size as built (the devices
// pane 241 wide beside a tasks pane of 554, 480 high).
TEST(ApplicationTest, AWindowOpenedWithOneDeviceListedDoesNotGrowWhenItsDevicesPaneHides)
{
    Fixture f;
    f.controller.dataSource().addDevices({Device("A")});
    KLDUtilityWindowController* window = f.controller.runUtilityWindowWithSettings(nullptr);
    auto* main = dynamic_cast<KLDMainHostController*>(window->rootController());
    ASSERT_NE(main, nullptr);
    EXPECT_FALSE(main->isDevicesVisible());
    f.Run(50);
    const QWidget* content = window->window()->centralWidget();
    EXPECT_LT(content->width(), 241 + 1 + 554);
    EXPECT_LE(content->height(), 480);
}

}  // namespace

}  // namespace kld::utility
