// The devices pane of a window over a real application controller: the
// outline's rows and labels, its expanded rows across runs, the selection
// through the window's change guard, removal, smart-group naming and
// reordering, and the sort order of a first run.
#include <gtest/gtest.h>

#include <AppKit/BundleResources.h>
#include <AppKit/CFQtString.h>
#include <AppKit/Menu.h>
#include <AppKit/NSUserDefaults.h>
#include <CoreFoundation/CFNotificationCenter.h>
#include <CoreFoundation/CFPropertyList.h>
#include <CoreFoundation/CFString.h>
#include <CoreFoundation/TRVCFOwner.h>
#include <KLDCommonLib/KLDConstants.h>
#include <KLDCommonLib/KLDDebugReport.h>
#include <KLDCommonLib/KLDFunctions.h>
#include <KLDCommonLib/KLDTransport.h>

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <memory>
#include <string>
#include <vector>

#include "KLDApplicationController.h"
#include "KLDDeviceGroupsOutlineView.h"
#include "KLDDeviceLaunching.h"
#include "KLDDeviceSelection.h"
#include "KLDDeviceSelectionViewController.h"
#include "KLDMainHostController.h"
#include "TestApplication.h"

namespace kld::utility {

namespace {

// The tasks pane: answers the guard as the test sets it.
struct GuardPane : KLDBaseViewController {
    // Allowing is the starting value, so a test that does not care about the guard can click
    // freely.
    int answer = kKLDAllowChanges;
    int shouldAllowChangesFor(const void* asker, CFTypeRef parameters) override
    {
        // A nonzero answer from the base class wins; the test's own answer counts when the base
        // returns 0.
        if (int fromParent = KLDBaseViewController::shouldAllowChangesFor(asker, parameters))
            return fromParent;
        return answer;
    }
};

// The registered name is the one kListSchema asks for; if the two differ, the second holder stays
// empty and GuardOf returns null.
OBJC_REGISTER_CLASS(
    gListGuardPane,
    {"TestListGuardPane", "KLDBaseViewController", []() -> objc::Object* { return new GuardPane; }, {}, {}});

// Stands in for a device without opening a connection. The model name is the one the environment's
// copyModelConfiguration knows, and the device ID text is what the debug report test looks for.
struct ListStubTransport : KLDTransport {
    explicit ListStubTransport(std::string uri) : KLDTransport(std::move(uri)) {}
    std::string modelName() override { return "Quenby"; }
    std::optional<std::string> deviceIDString() override { return "MFG:Varnholt;MDL:Quenby;SN:LIST1;"; }
};

// Parses a property list fragment. The caller owns the result, which is null when the XML does not
// parse. The data object is released on return.
CFPropertyListRef ListPlist(const std::string& xml)
{
    const std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">" + xml + "</plist>";
    TRVCFOwner<CFDataRef> data(
        CFDataCreate(nullptr, reinterpret_cast<const UInt8*>(text.data()), static_cast<CFIndex>(text.size())));
    return CFPropertyListCreateWithData(nullptr, data, kCFPropertyListImmutable, nullptr, nullptr);
}

// The order of the two children matters: the list goes to the first holder, where ListOf looks for
// it, and the guard pane to the second, where GuardOf does.
const char* const kListSchema =
    "<dict><key>ControllerClass</key><string>KLDMainHostController</string><key>SubControllers</key><array>"
    "<dict><key>ControllerClass</key><string>KLDDeviceSelectionViewController</string></dict>"
    "<dict><key>ControllerClass</key><string>TestListGuardPane</string></dict></array></dict>";

// The URI is made from the name, so building a device again under the same name finds the row of
// the first one. The tests rely on this even for a device listed with a queue and looked up
// without it.
KLDDeviceInfo ListDevice(const std::string& name, const std::string& queue = "", bool queueRemoved = false)
{
    KLDDeviceRecord record{{std::string(kKLDDeviceInfoURIKey), "socket://127.0.0.1/" + name},
                           {std::string(kKLDDeviceInfoNameKey), name}};
    if (!queue.empty())
        record[std::string(kKLDDeviceInfoQueueIDKey)] = queue;
    if (queueRemoved)
        record[std::string(kKLDDeviceInfoIsQueueRemovedKey)] = "1";
    return *KLDDeviceInfo::deviceInfoWithDictionary(record);
}

// The process number separates test processes that run at once and the serial number separates
// calls within one, so a run starts with no stored values unless a test passes the same name
// twice.
std::string ListNewDomain()
{
    static int serial = 0;
    return "test.devicelist." + std::to_string(QCoreApplication::applicationPid()) + "." + std::to_string(++serial);
}

// One application over a defaults domain (a second run: the same domain
// again) with one window.
struct ListRun {
    QApplication& application = TestApplication();
    QTemporaryDir folder;
    std::string domain;
    appkit::NSUserDefaults defaults;
    TRVCFOwner<CFDictionaryRef> schema{static_cast<CFDictionaryRef>(ListPlist(kListSchema))};
    // Declared last because Environment() hands it pointers to the defaults and the schema. It is
    // built after them and destroyed before them.
    KLDApplicationController controller;

    // The defaults are made from domain and not from name, which has been moved from by then. This
    // works because domain is declared before defaults, and members are initialized in the order
    // of their declaration.
    explicit ListRun(std::string name = ListNewDomain())
        : domain(std::move(name)),
          defaults(TRVCFOwner<CFStringRef>(appkit::CreateCFString(QString::fromStdString(domain))).get()),
          controller(Environment())
    {
    }

    KLDApplicationEnvironment Environment()
    {
        KLDApplicationEnvironment environment;
        environment.freeSize = [] { return 1LL << 40; };
        environment.applicationFolder = folder.path();
        environment.runCriticalAlert = [](const KLDAlertTexts&) { return 0; };
        environment.terminate = [] {};
        environment.replyToApplicationShouldTerminate = [](bool) {};
        environment.defaults = &defaults;
        environment.controllersSchema = schema.get();
        // Smart groups are kept under the same domain as the other settings, so a second run over
        // that domain finds both the groups and the expanded rows.
        environment.smartGroupsDomain = domain;
        environment.deviceSelection.makeTransport = [](const KLDDeviceInfo& device) -> std::shared_ptr<KLDTransport> {
            return std::make_shared<ListStubTransport>(device.uri());
        };
        // Each call parses a new dictionary for the one known model and gives null for any other.
        // The configuration is empty: it has to exist for a device to be usable here, not to say
        // anything.
        environment.deviceSelection.copyModelConfiguration = [](const std::string& model) -> CFDictionaryRef {
            return model == "Quenby" ? static_cast<CFDictionaryRef>(ListPlist("<dict/>")) : nullptr;
        };
        return environment;
    }

    KLDUtilityWindowController* open() { return controller.runUtilityWindowWithSettings(nullptr); }
    void add(const std::vector<KLDDeviceInfo>& devices) { controller.dataSource().addDevices(devices); }
    // With the default empty rules a group serves the tests in which just its name and place
    // count. The manager is updated after the addition, so a window opened next finds the group in
    // place.
    void addGroup(const std::string& name, std::vector<KLDSmartGroupRule> rules = {},
                  std::int32_t style = KLDSmartGroup::kMatchAll)
    {
        KLDSmartGroupsManager& manager = *controller.smartGroupsManager();
        manager.addSmartGroup(KLDSmartGroupsManager::smartGroupWithName(name, std::move(rules), style));
        manager.update();
    }
    // Null when the root is not a main host or its first holder has some other controller, as
    // happens when the schema and the registered classes do not agree.
    static KLDDeviceSelectionViewController* ListOf(KLDUtilityWindowController* window)
    {
        auto* main = dynamic_cast<KLDMainHostController*>(window->rootController());
        return main ? dynamic_cast<KLDDeviceSelectionViewController*>(
                          main->controllerForHolder(KLDSplittedViewController::kHolder1))
                    : nullptr;
    }
    static GuardPane* GuardOf(KLDUtilityWindowController* window)
    {
        auto* main = dynamic_cast<KLDMainHostController*>(window->rootController());
        return main ? dynamic_cast<GuardPane*>(main->controllerForHolder(KLDSplittedViewController::kHolder2))
                    : nullptr;
    }
};

// The names of the rows under a row, as the outline labels them.
std::vector<std::string> ListLabels(KLDOutlineRepresentationController* outline, const KLDDeviceListItemRef& parent)
{
    std::vector<std::string> labels;
    // Takes direct children and does not descend. It asks the outline's data and not the visible
    // rows, so it gives the names under a collapsed parent too.
    for (const KLDDeviceListItemRef& item : outline->childrenOf(parent))
        labels.push_back(outline->labelOf(item).toStdString());
    return labels;
}

// A click on a row: the view's selection changes as the user's would.
void ListClick(KLDOutlineRepresentationController* outline, const KLDDeviceListItemRef& item)
{
    // Goes through the view's selection model, so the list hears of the change as it would for a
    // mouse click. ClearAndSelect drops the row selected before, and Rows extends the choice over
    // the whole row.
    outline->outlineView()->selectionModel()->select(outline->indexOf(item),
                                                     QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

// A group's title as the application's texts give it.
QString Title(const char* key, const char* count = nullptr)
{
    // The expected title comes from the same string table as the outline's label, so the tests do
    // not depend on the language. A count is appended in brackets, as in " (3)".
    const QString title = appkit::LocalizedString(QString::fromLatin1(key), QStringLiteral("Localizable"));
    return count ? title + QStringLiteral(" (") + QString::fromLatin1(count) + QStringLiteral(")") : title;
}

KLDSmartGroupRule ListNameContains(const char* text)
{
    return KLDSmartGroupRule::withValue(KLDSmartGroupRule::kName, KLDSmartGroupRule::kContains, text);
}

TEST(DeviceListTest, GroupsAndLabelsOfAFirstRunAndTheExpandedRowsOfTheNext)
{
    // Both runs need this one name. The inner block ends the first run's controller and defaults
    // before the second run opens the domain.
    const std::string domain = ListNewDomain();
    {
        ListRun run(domain);
        run.add({ListDevice("Alpha"), ListDevice("Beta"), ListDevice("Gamma")});
        run.addGroup("Al", {ListNameContains("al")});
        run.addGroup("Nobody", {ListNameContains("zzz")});
        KLDOutlineRepresentationController* outline = ListRun::ListOf(run.open())->representation();
        // First run: the printers group open, the smart groups closed.
        EXPECT_TRUE(outline->isItemExpanded(outline->printersGroup()));
        EXPECT_FALSE(outline->isItemExpanded(outline->smartGroupsGroup()));
        EXPECT_EQ(outline->labelOf(outline->printersGroup()), Title("PrintersGroupString"));
        EXPECT_EQ(outline->labelOf(outline->smartGroupsGroup()), Title("SmartGroupsString", "2"));
        // The title carries a count while its row is closed and loses it when the row opens:
        // without one above, with " (3)" here. For the smart groups it is the number of groups, 2,
        // not of their members.
        outline->collapseItem(outline->printersGroup());
        EXPECT_EQ(outline->labelOf(outline->printersGroup()), Title("PrintersGroupString", "3"));
        EXPECT_EQ(ListLabels(outline, outline->printersGroup()), (std::vector<std::string>{"Alpha", "Beta", "Gamma"}));
        const std::vector<KLDDeviceListItemRef> groups = outline->childrenOf(outline->smartGroupsGroup());
        ASSERT_EQ(groups.size(), 2u);
        // The rule text "al" is in lower case and still matches "Alpha", so the comparison ignores
        // case. Beta and Gamma do not contain it.
        EXPECT_EQ(ListLabels(outline, groups[0]), (std::vector<std::string>{"Alpha"}));
        // A group without members does not expand.
        EXPECT_FALSE(outline->isItemExpandable(groups[1]));
        outline->expandItem(outline->smartGroupsGroup());
        outline->expandItem(groups[0]);
        // The request is made on purpose although the row has no members; it must leave the row
        // closed.
        outline->expandItem(groups[1]);
        EXPECT_FALSE(outline->isItemExpanded(groups[1]));
        // Ends the first run as a quit does, before its controller is destroyed, so that the next
        // run meets the state of a finished one.
        run.controller.applicationWillTerminate();
    }
    // The next run: the rows as they were left, the groups read back.
    ListRun run(domain);
    run.add({ListDevice("Alpha"), ListDevice("Beta"), ListDevice("Gamma")});
    KLDOutlineRepresentationController* outline = ListRun::ListOf(run.open())->representation();
    // Closed here although a first run opens this group, so the stored state wins over the
    // starting one.
    EXPECT_FALSE(outline->isItemExpanded(outline->printersGroup()));
    EXPECT_TRUE(outline->isItemExpanded(outline->smartGroupsGroup()));
    const std::vector<KLDDeviceListItemRef> groups = outline->childrenOf(outline->smartGroupsGroup());
    ASSERT_EQ(groups.size(), 2u);
    EXPECT_EQ(outline->labelOf(groups[0]), "Al");
    EXPECT_TRUE(outline->isItemExpanded(groups[0]));
}

TEST(DeviceListTest, WithoutStoredSortOrderTheListSortsByAvailabilityThenName)
{
    ListRun run;
    // Added out of order so that the sort shows. The two available devices come first by name,
    // charlie and delta, then the silent alpha and Bravo. alpha stands before Bravo because case
    // is ignored; by plain character codes the capital B would come first.
    run.add({ListDevice("delta"), ListDevice("Bravo"), ListDevice("charlie"), ListDevice("alpha")});
    run.controller.deviceSelection()->setAvailability(ListDevice("Bravo"), false);
    run.controller.deviceSelection()->setAvailability(ListDevice("alpha"), false);
    KLDDeviceSelectionViewController* list = ListRun::ListOf(run.open());
    KLDOutlineRepresentationController* outline = list->representation();
    EXPECT_EQ(ListLabels(outline, outline->printersGroup()),
              (std::vector<std::string>{"charlie", "delta", "alpha", "Bravo"}));
    // The order is the device selection's, and a selection of the next run
    // reads it back.
    const std::vector<KLDSortDescriptor> byAvailability{{"availability", false}, {"name", true}};
    // The flag beside each key means ascending. Availability is descending, which puts available
    // devices on top, and equal ones are then ordered by ascending name.
    EXPECT_EQ(run.controller.deviceSelection()->sortDescriptors(), byAvailability);
    // A second selection that shares nothing with the running one but the defaults, so an equal
    // order can have come from there alone.
    KLDDeviceSelectionHooks hooks;
    hooks.defaults = &run.defaults;
    KLDDeviceSelection next(hooks);
    next.startSelectionWithParameters();
    EXPECT_EQ(next.sortDescriptors(), byAvailability);
    // By name, each device keeping its availability.
    list->sortBy(KLDDeviceSelectionViewController::kSortByName);
    // With availability out of the order, alpha and Bravo move back among the others; the checks
    // below make sure that sorting has not reset which devices are silent.
    EXPECT_EQ(ListLabels(outline, outline->printersGroup()),
              (std::vector<std::string>{"alpha", "Bravo", "charlie", "delta"}));
    EXPECT_FALSE(run.controller.dataSource().isAvailable(ListDevice("Bravo")));
    EXPECT_TRUE(run.controller.dataSource().isAvailable(ListDevice("delta")));
}

TEST(DeviceListTest, AClickSelectsThroughTheGuardAndARefusalPutsThePreviousRowBack)
{
    ListRun run;
    run.add({ListDevice("Alpha"), ListDevice("Beta")});
    run.addGroup("Al", {ListNameContains("al")});
    KLDUtilityWindowController* window = run.open();
    KLDDeviceSelectionViewController* list = ListRun::ListOf(window);
    KLDOutlineRepresentationController* outline = list->representation();
    const KLDDeviceListItemRef beta = outline->itemForDevice(ListDevice("Beta"));

    ListClick(outline, beta);
    ASSERT_TRUE(window->windowDevice());
    EXPECT_EQ(window->windowDevice()->name(), "Beta");
    // The row is held as temporary while the window decides. Once the window has taken the device,
    // the row becomes the selected item and the temporary one is empty.
    EXPECT_TRUE(KLDSameItem(list->selectedItem(), beta));
    EXPECT_FALSE(list->tempSelectedItem());

    // A member row: the window hears the group's name, and the member row
    // (not the printers group's row) stays selected once it confirms.
    outline->expandItem(outline->smartGroupsGroup());
    const KLDSmartGroupRef group = run.controller.smartGroupsManager()->smartGroupAtIndex(0);
    // Alpha now has two rows, one under the printers and one under the group. They stand for the
    // same device but are different items, which is why the test asks for the member's item and
    // not for the device's.
    const KLDDeviceListItemRef member = outline->itemForMember(group->deviceAtIndex(0));
    ListClick(outline, member);
    EXPECT_EQ(window->windowDevice()->name(), "Alpha");
    EXPECT_EQ(window->smartGroupName(), "Al");
    EXPECT_TRUE(KLDSameItem(outline->selectedItem(), member));
    EXPECT_TRUE(KLDSameItem(list->selectedItem(), member));

    // A busy task refuses: the member row comes back, the window keeps
    // its device.
    ListRun::GuardOf(window)->answer = kKLDDoNotAllowChanges;
    ListClick(outline, beta);
    EXPECT_TRUE(KLDSameItem(outline->selectedItem(), member));
    EXPECT_FALSE(list->tempSelectedItem());
    EXPECT_EQ(window->windowDevice()->name(), "Alpha");

    // A device the window chose itself selects its row, through the
    // group named in the launch options.
    ListRun::GuardOf(window)->answer = kKLDAllowChanges;
    KLDLaunchOptions none;
    // The reverse of a click: the window chooses and the list follows. The empty launch options
    // name no group, so the row under the printers is selected and not a member row.
    window->launching().performSelectDevice({ListDevice("Beta"), none, ""});
    EXPECT_TRUE(KLDSameItem(outline->selectedItem(), beta));
}

// The list follows the window's device while the list reorders (a device
// falling silent moves down).
TEST(DeviceListTest, TheWindowsDeviceStaysSelectedAsTheListReorders)
{
    ListRun run;
    run.add({ListDevice("Alpha"), ListDevice("Beta"), ListDevice("Gamma")});
    KLDUtilityWindowController* window = run.open();
    KLDOutlineRepresentationController* outline = ListRun::ListOf(window)->representation();
    KLDLaunchOptions none;
    // Leaves Gamma, the last of the three, as the window's device for the reordering below.
    for (const char* name : {"Alpha", "Beta", "Gamma"}) {
        SCOPED_TRACE(name);
        window->launching().performSelectDevice({ListDevice(name), none, ""});
        ASSERT_TRUE(window->windowDevice());
        EXPECT_EQ(window->windowDevice()->name(), name);
        EXPECT_TRUE(KLDSameItem(outline->selectedItem(), outline->itemForDevice(ListDevice(name))));
    }
    // Alpha drops from the first place to the last and Gamma moves from index 2 to 1. A selection
    // kept by row number would now be on Alpha.
    run.controller.deviceSelection()->setAvailability(ListDevice("Alpha"), false);
    EXPECT_EQ(ListLabels(outline, outline->printersGroup()), (std::vector<std::string>{"Beta", "Gamma", "Alpha"}));
    EXPECT_TRUE(KLDSameItem(outline->selectedItem(), outline->itemForDevice(ListDevice("Gamma"))));
}

// The rows the list selects itself (the window's own device, the list
// reordered under it) are not a choice of the user's: the window does not
// hear of them, and the list holds no row as chosen-but-unconfirmed.
TEST(DeviceListTest, RowsTheListSelectsItselfAreNotAnnouncedToTheWindow)
{
    ListRun run;
    run.add({ListDevice("Alpha"), ListDevice("Beta"), ListDevice("Gamma")});
    KLDUtilityWindowController* window = run.open();
    KLDDeviceSelectionViewController* list = ListRun::ListOf(window);
    KLDOutlineRepresentationController* outline = list->representation();
    // The address of this counter is both the observer's identity and the way the callback reaches
    // it, since a plain C callback cannot capture anything.
    int announced = 0;
    CFNotificationCenterRef center = CFNotificationCenterGetLocalCenter();
    TRVCFOwner<CFStringRef> name(
        appkit::CreateCFString(QString::fromLatin1(KLDDeviceSelectionViewController::kDidSelectDeviceNotification)));
    // The local center calls its observers while a notification is being posted, so the counter
    // can be read right after the action. The null object accepts the notification from any
    // sender.
    CFNotificationCenterAddObserver(
        center, &announced,
        [](CFNotificationCenterRef, void* observer, CFStringRef, const void*, CFDictionaryRef) {
            ++*static_cast<int*>(observer);
        },
        name, nullptr, CFNotificationSuspensionBehaviorDeliverImmediately);

    KLDLaunchOptions none;
    window->launching().performSelectDevice({ListDevice("Beta"), none, ""});
    EXPECT_TRUE(KLDSameItem(outline->selectedItem(), outline->itemForDevice(ListDevice("Beta"))));
    // Alpha falls silent and moves below the selected row.
    run.controller.deviceSelection()->setAvailability(ListDevice("Alpha"), false);
    EXPECT_EQ(ListLabels(outline, outline->printersGroup()), (std::vector<std::string>{"Beta", "Gamma", "Alpha"}));
    EXPECT_TRUE(KLDSameItem(outline->selectedItem(), outline->itemForDevice(ListDevice("Beta"))));
    EXPECT_EQ(announced, 0);
    EXPECT_FALSE(list->tempSelectedItem());
    EXPECT_EQ(window->windowDevice()->name(), "Beta");

    // The counterpart of the zero above: it shows that the observer is connected, so the missing
    // announcements were really not made.
    ListClick(outline, outline->itemForDevice(ListDevice("Gamma")));
    EXPECT_EQ(announced, 1) << "a click is the user's";
    // Removed by the same address it was added with, before the counter goes out of scope and a
    // later notification would write to it.
    CFNotificationCenterRemoveEveryObserver(center, &announced);
}

TEST(DeviceListTest, AddOpensTheDiscoveryWindowAndItsManualAddListsATypedDevice)
{
    ListRun run;
    run.add({ListDevice("Plain")});
    KLDUtilityWindowController* window = run.open();
    KLDDeviceSelectionViewController* list = ListRun::ListOf(window);
    // The path runs through three windows: the pane's button opens discovery, its manual button
    // closes that and opens the entry window, and the button there adds the device.
    list->addButton()->click();
    KLDDiscoveryWindowController* discovery = list->discoveryWindowController();
    ASSERT_TRUE(discovery && discovery->window());
    EXPECT_TRUE(discovery->window()->isVisible());
    discovery->manualButton()->click();
    EXPECT_FALSE(discovery->window()->isVisible());
    KLDManualAddWindowController* manual = list->manualAddWindowController();
    ASSERT_TRUE(manual && manual->window());
    ASSERT_TRUE(manual->window()->isVisible());
    manual->uriField()->setText(QStringLiteral("socket://127.0.0.1/Typed"));
    manual->addButton()->click();
    // Looked up by a device made from the typed URI alone, so this does not depend on the name
    // that the list gives the new device.
    EXPECT_TRUE(
        run.controller.dataSource().indexOfDevice(*KLDDeviceInfo::deviceInfoWithURI("socket://127.0.0.1/Typed")));
}

TEST(DeviceListTest, ADeviceWithALiveQueueCannotBeRemoved)
{
    ListRun run;
    // The three cases of the rule: a queue that exists, a queue marked as removed, and no queue.
    // The first of them alone blocks the removal.
    run.add({ListDevice("Queued", "q1"), ListDevice("Gone", "q2", true), ListDevice("Plain")});
    KLDUtilityWindowController* window = run.open();
    KLDDeviceSelectionViewController* list = ListRun::ListOf(window);
    KLDOutlineRepresentationController* outline = list->representation();
    QMenu menu;
    list->setupItemsInDevicesMenu(&menu);
    QAction* removeDevice = appkit::ItemWithTag(&menu, KLDDeviceSelectionViewController::kRemoveDeviceTag);
    ASSERT_TRUE(removeDevice);

    const struct {
        const char* name;
        bool removable;
    } rows[] = {{"Queued", false}, {"Gone", true}, {"Plain", true}};
    // The same rule has to hold on three ways to remove a device, the button, the menu item and
    // the drag, because each asks for itself whether the selected row may go.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const KLDDeviceListItemRef item = outline->itemForDevice(ListDevice(row.name));
        ListClick(outline, item);
        EXPECT_EQ(list->removeButton()->isEnabled(), row.removable);
        EXPECT_EQ(list->validateMenuItem(removeDevice), row.removable);
        // Dragged alone it leaves the outline; with a second row it does not.
        EXPECT_EQ(outline->writeItems({item}).has_value(), row.removable);
        EXPECT_FALSE(outline->writeItems({item, outline->printersGroup()}));
    }
    // Ctrl+Backspace: the selected row, unless its queue is live.
    ListClick(outline, outline->itemForDevice(ListDevice("Queued")));
    QTest::keyClick(outline->outlineView(), Qt::Key_Backspace, Qt::ControlModifier);
    // Called directly as well, so that the refusal is shown to be in the removal itself and not
    // just in the key handling.
    list->removeSelectedItem();
    EXPECT_TRUE(run.controller.dataSource().indexOfDevice(ListDevice("Queued")));
    ListClick(outline, outline->itemForDevice(ListDevice("Plain")));
    ASSERT_EQ(window->windowDevice()->name(), "Plain");
    QTest::keyClick(outline->outlineView(), Qt::Key_Backspace, Qt::ControlModifier);
    // Removing the selected device also takes it from the window, which is left with none and not
    // with the next row.
    EXPECT_FALSE(run.controller.dataSource().indexOfDevice(ListDevice("Plain")));
    EXPECT_FALSE(window->windowDevice());
    EXPECT_EQ(ListLabels(outline, outline->printersGroup()), (std::vector<std::string>{"Gone", "Queued"}));
    // Select All does nothing in the outline.
    ListClick(outline, outline->itemForDevice(ListDevice("Gone")));
    QTest::keyClick(outline->outlineView(), Qt::Key_A, Qt::ControlModifier);
    // One row selected means that the key has not extended the selection from Gone to the rest.
    EXPECT_EQ(outline->outlineView()->selectionModel()->selectedRows().size(), 1);
    EXPECT_FALSE(KLDOutlineRepresentationController::validateUserInterfaceItem("selectAll:"));
}

// The window's Devices menu (filled as it shows) holds the pane's items,
// validated then, before the "Printers" submenu; they act as the pane's.
TEST(DeviceListTest, TheWindowsDevicesMenuHoldsThePanesItems)
{
    ListRun run;
    run.add({ListDevice("Queued", "q1"), ListDevice("Plain")});
    KLDUtilityWindowController* window = run.open();
    KLDOutlineRepresentationController* outline = ListRun::ListOf(window)->representation();
    QMenu* menu = window->devicesMenu();
    ASSERT_TRUE(menu);
    // The signal is sent by hand because the menu is never opened on screen. The item is looked up
    // again after each filling, since an action from an earlier one may no longer exist.
    const auto show = [menu] {
        Q_EMIT menu->aboutToShow();
        return appkit::ItemWithTag(menu, KLDDeviceSelectionViewController::kRemoveDeviceTag);
    };
    ListClick(outline, outline->itemForDevice(ListDevice("Queued")));
    QAction* removeDevice = show();
    ASSERT_TRUE(removeDevice);
    EXPECT_FALSE(removeDevice->isEnabled());
    EXPECT_TRUE(appkit::ItemWithTag(menu, 200));
    // The pane's sort item is left out of the window's menu.
    EXPECT_FALSE(appkit::ItemWithTag(menu, KLDDeviceSelectionViewController::kSortByTag));
    ListClick(outline, outline->itemForDevice(ListDevice("Plain")));
    removeDevice = show();
    ASSERT_TRUE(removeDevice);
    // A disabled action ignores trigger(), so without this check a wrong state would show up
    // further down as a removal that did not happen.
    ASSERT_TRUE(removeDevice->isEnabled());
    removeDevice->trigger();
    EXPECT_FALSE(run.controller.dataSource().indexOfDevice(ListDevice("Plain")));
    EXPECT_FALSE(window->windowDevice());
}

TEST(DeviceListTest, SmartGroupsGetUniqueNames)
{
    ListRun run;
    KLDDeviceSelectionViewController* list = ListRun::ListOf(run.open());
    KLDSmartGroupsManager& manager = *run.controller.smartGroupsManager();
    // Reads the manager anew at each call, in its own order, so a changed name and a changed place
    // both show.
    auto names = [&manager] {
        std::vector<std::string> all;
        for (std::size_t i = 0; i < manager.numberOfSmartGroups(); ++i)
            all.push_back(manager.smartGroupAtIndex(i)->name());
        return all;
    };
    // A null group means that the editor was opened for a new one. The same name three times gives
    // Office, then the first free numbers, 1 and 2.
    for (int i = 0; i < 3; ++i)
        list->smartGroupWindowControllerDidFinish(nullptr,
                                                  {"Office", {ListNameContains("x")}, KLDSmartGroup::kMatchAll});
    EXPECT_EQ(names(), (std::vector<std::string>{"Office", "Office 1", "Office 2"}));
    // Saved under its own name: kept; under another's: the next free one.
    list->smartGroupWindowControllerDidFinish(manager.smartGroupAtIndex(1), {"Office 1", {}, KLDSmartGroup::kMatchAny});
    EXPECT_EQ(names(), (std::vector<std::string>{"Office", "Office 1", "Office 2"}));
    // The name was kept but the rest of the edit was still taken over.
    EXPECT_EQ(manager.smartGroupAtIndex(1)->matchStyle(), KLDSmartGroup::kMatchAny);
    // Office belongs to the first group and Office 1 to the second. Office 2 is the name this
    // group itself still has, and it counts as taken too, so the next free one is Office 3.
    list->smartGroupWindowControllerDidFinish(manager.smartGroupAtIndex(2), {"Office", {}, KLDSmartGroup::kMatchAll});
    EXPECT_EQ(names(), (std::vector<std::string>{"Office", "Office 1", "Office 3"}));
    // A group removed meanwhile: its editor's OK changes nothing.
    const KLDSmartGroupRef gone = manager.smartGroupAtIndex(0);
    list->performRemoveSmartGroup(gone);
    list->smartGroupWindowControllerDidFinish(gone, {"Back", {}, KLDSmartGroup::kMatchAll});
    EXPECT_EQ(names(), (std::vector<std::string>{"Office 1", "Office 3"}));
}

TEST(DeviceListTest, SmartGroupsAreReorderedByDraggingBetweenRows)
{
    // The target is a gap between rows, counted before the dragged row is taken out. From 0 to 2
    // means the gap in front of third, which gives second, first, third; 3 is the gap after the
    // last row. A target of -1 stands for a drop on a row and not between two.
    const struct {
        long from, to;
        std::vector<std::string> order;
    } rows[] = {
        {0, 2, {"second", "first", "third"}},  {2, 0, {"third", "first", "second"}},
        {0, 3, {"second", "third", "first"}},  {1, 1, {"first", "second", "third"}},  // onto its own place: refused
        {0, -1, {"first", "second", "third"}},                                        // onto a row: refused
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::to_string(row.from) + " to " + std::to_string(row.to));
        // A new run for each row of the table, so that a move starts from first, second, third and
        // not from the order the last one left.
        ListRun run;
        for (const char* name : {"first", "second", "third"})
            run.addGroup(name);
        KLDOutlineRepresentationController* outline = ListRun::ListOf(run.open())->representation();
        const KLDDeviceListItemRef dragged = outline->childrenOf(outline->smartGroupsGroup())[row.from];
        const std::optional<KLDOutlinePasteboard> pasteboard = outline->writeItems({dragged});
        ASSERT_TRUE(pasteboard);
        // Only between the smart groups.
        EXPECT_EQ(outline->validateDrop(*pasteboard, outline->printersGroup(), 0), 0);
        // Validation says Move even for the two drops that change nothing; they are turned down
        // when the drop is accepted.
        EXPECT_EQ(outline->validateDrop(*pasteboard, outline->smartGroupsGroup(), row.to),
                  KLDOutlineRepresentationController::kDragOperationMove);
        EXPECT_EQ(outline->acceptDrop(*pasteboard, outline->smartGroupsGroup(), row.to),
                  row.from != row.to && row.to >= 0);
        outline->expandItem(outline->smartGroupsGroup());
        // The children are read again after the drop, so this is the manager's new order and not
        // the list taken before the drag.
        EXPECT_EQ(ListLabels(outline, outline->smartGroupsGroup()), row.order);
    }
    // A device's drag goes nowhere inside the outline, and ends with no
    // removal unless a taker deleted it.
    ListRun run;
    run.add({ListDevice("Plain")});
    KLDOutlineRepresentationController* outline = ListRun::ListOf(run.open())->representation();
    const std::optional<KLDOutlinePasteboard> device =
        outline->writeItems({outline->itemForDevice(ListDevice("Plain"))});
    ASSERT_TRUE(device);
    EXPECT_EQ(outline->validateDrop(*device, outline->smartGroupsGroup(), 0), 0);
    // The drag ended as a move, so the device stays listed. The removal depends on the operation
    // reported at the end, not on the drag having left the outline.
    EXPECT_FALSE(outline->draggedImageEnded(KLDOutlineRepresentationController::kDragOperationMove));
    EXPECT_TRUE(run.controller.dataSource().indexOfDevice(ListDevice("Plain")));
    // The first drag is over, so the row is written again to begin a second one, which this time
    // ends as a deletion.
    ASSERT_TRUE(outline->writeItems({outline->itemForDevice(ListDevice("Plain"))}));
    EXPECT_TRUE(outline->draggedImageEnded(KLDOutlineRepresentationController::kDragOperationDelete));
    EXPECT_FALSE(run.controller.dataSource().indexOfDevice(ListDevice("Plain")));
}

TEST(DeviceListTest, AnAddedDeviceBlinksAndOpensThePrintersOfAWindowWithoutDevice)
{
    ListRun run;
    run.add({ListDevice("Alpha")});
    KLDUtilityWindowController* window = run.open();
    KLDOutlineRepresentationController* outline = ListRun::ListOf(window)->representation();
    outline->collapseItem(outline->printersGroup());
    run.add({ListDevice("Beta")});
    // The window has no device yet, so the closed group is opened to bring the new row into view.
    EXPECT_TRUE(outline->isItemExpanded(outline->printersGroup()));
    EXPECT_TRUE(outline->blinker().alphaOf(ListDevice("Beta")));
    // Alpha was listed before the window and its outline existed, so it did not arrive as an
    // addition there.
    EXPECT_FALSE(outline->blinker().alphaOf(ListDevice("Alpha")));
    // A window that shows a device keeps its rows as they are.
    ListClick(outline, outline->itemForDevice(ListDevice("Alpha")));
    ASSERT_TRUE(window->windowDevice());
    outline->collapseItem(outline->printersGroup());
    // Gamma still blinks, but the group stays closed: the addition must not rearrange the rows
    // while the window is showing a device.
    run.add({ListDevice("Gamma")});
    EXPECT_FALSE(outline->isItemExpanded(outline->printersGroup()));
    EXPECT_TRUE(outline->blinker().alphaOf(ListDevice("Gamma")));
}

TEST(DeviceListTest, TheDebugReportIsTheActiveWindowsDeviceOrNone)
{
    ListRun run;
    run.add({ListDevice("Alpha")});
    // There is no window yet, so no device is active and the report falls back to its text without
    // one.
    EXPECT_FALSE(run.controller.debugReportDeviceID());
    const std::string none = KLDDebugReportText(run.controller.debugReportDeviceID());
    // rfind with a start of 0 can match at the very beginning only, so a result of 0 means that
    // the report starts with this heading.
    EXPECT_EQ(none.rfind("Device information:\n\n", 0), 0u);
    KLDUtilityWindowController* window = run.open();
    ListClick(ListRun::ListOf(window)->representation(),
              ListRun::ListOf(window)->representation()->itemForDevice(ListDevice("Alpha")));
    // The identifier reaches the report from the window's device through the stub transport, so
    // the text to look for is the one that deviceIDString returns.
    const std::string report = KLDDebugReportText(run.controller.debugReportDeviceID());
    EXPECT_NE(report.find("Device id:\nMFG:Varnholt;MDL:Quenby;SN:LIST1;\n"), std::string::npos) << report;
    EXPECT_NE(report.find("Device id elements:"), std::string::npos) << report;
}

}  // namespace

}  // namespace kld::utility
