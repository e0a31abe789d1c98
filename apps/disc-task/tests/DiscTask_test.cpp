// The disc printing settings task on the simulated printer: the model's
// configuration entry, the checks on Apply, the change guard, reads that
// are skipped, fail or half succeed, stores in device units with the read
// back, and the print channel after each transfer.
#include <AppKit/Sheet.h>
#include <CoreFoundation/CFNotificationCenter.h>
#include <CoreFoundation/TRVCFOwner.h>
#include <DiscSettings/TRVDiskPrintingView.h>
#include <KLDCommonLib/KLDConstants.h>

#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include "DiscTask/KLDDiscPrintingSettingsTaskController.h"
#include "DiscTask/KLDProgressPanel.h"
#include "SimulatedPrinter.h"
#include "TestConnection.h"

namespace disctask::test {
namespace {

// Without a base the key is left out altogether, as for the diameters, rather than stored as 0.
QVariantMap Limits(int def, int min, int max, std::optional<int> base = std::nullopt)
{
    QVariantMap entry{{"default", def}, {"min", min}, {"max", max}};
    if (base)
        entry.insert("base", *base);
    return entry;
}

// A configuration: offsets -50..50 around `topBase`, diameters 150..600 and
// 600..1200 with the defaults 240 and 1180.
QVariantMap Config(int topBase = 0, bool checker = true)
{
    QVariantMap config{
        {"Margins", QVariantMap{{"topMargin", Limits(0, -50, 50, topBase)}, {"leftMargin", Limits(0, -50, 50, 0)}}},
        {"Diameters", QVariantMap{{"Inner", Limits(240, 150, 600)}, {"Outer", Limits(1180, 600, 1200)}}}};
    // The tests that apply with no printer answering leave this key out, so that the range checks
    // and the write are reached without a device state.
    if (checker)
        config.insert("deviceStateChecker", "KLDStatusFieldStateChecker");
    return config;
}

// The device ID of the simulated printer in another state.
std::string DeviceIDInState(const std::string& state)
{
    // Has the same layout as the ID in Scenario, so only the two state digits differ from what the
    // simulator answers for serial S1.
    return "MFG:Varnholt;MDL:Quenby;CMD:PCL,PJL;SN:S1;S:0080c980810000" + state + "0C180024B82C00214;";
}

// The task on a window, the notifications it posts, the alerts it shows.
struct Page {
    explicit Page(KLDPrinterConnection* connection, QVariantMap description = Config())
        : task(new KLDDiscPrintingSettingsTaskController(connection, std::move(description)))
    {
        auto* layout = new QVBoxLayout(&window);
        // The layout makes the task a child of the window, which then deletes it; the raw pointer
        // in Page owns nothing.
        layout->addWidget(task);
        task->setWindowController(this);
        // Alerts are collected as "title / message" instead of being shown, so no dialog can block
        // a test.
        task->setAlertPresenter([this](const QString& title, const QString& message) {
            alerts.push_back((title + " / " + message).toStdString());
        });
        // Keys stand for their own translation, so the tests compare alerts with key names. Only
        // the range explanation needs a real format, to show which limits the page fills in: -50
        // and 50 give "between -50 and 50".
        task->setLocalizer([](const QString& key) {
            return key == "NumberNotInRangeErrorExplanation" ? QStringLiteral("between %d and %d") : key;
        });
        for (const auto name :
             {kld::kKLDCriticalTaskWillStartNotification, kld::kKLDCriticalTaskDidFinishNotification}) {
            // The length is passed explicitly, so the name need not end in a null byte.
            TRVCFOwner<CFStringRef> cfName(CFStringCreateWithBytes(nullptr, reinterpret_cast<const UInt8*>(name.data()),
                                                                   static_cast<CFIndex>(name.size()),
                                                                   kCFStringEncodingUTF8, false));
            // The page is both the observer and the object filtered on, and it is the same pointer
            // as given to setWindowController. Notifications posted for another object are not
            // delivered here.
            CFNotificationCenterAddObserver(CFNotificationCenterGetLocalCenter(), this, Posted, cfName, this,
                                            CFNotificationSuspensionBehaviorDeliverImmediately);
        }
        window.show();
    }
    // The notification center keeps the bare pointer, so the page has to be removed before its
    // members go.
    ~Page() { CFNotificationCenterRemoveEveryObserver(CFNotificationCenterGetLocalCenter(), this); }
    static void Posted(CFNotificationCenterRef, void* observer, CFStringRef name, const void*, CFDictionaryRef)
    {
        char text[64] = "";
        CFStringGetCString(name, text, sizeof text, kCFStringEncodingUTF8);
        // Only two names are registered, so whatever is not the start is the finish. The trailing
        // blank lets a test compare the whole sequence as one string, such as "start finish ".
        static_cast<Page*>(observer)->notifications +=
            text == kld::kKLDCriticalTaskWillStartNotification ? "start " : "finish ";
    }
    void set(int top, int left, int inner, int outer)
    {
        task->topOffsetField()->setText(QString::number(top));
        task->leftOffsetField()->setText(QString::number(left));
        task->innerDiameterField()->setText(QString::number(inner));
        task->outerDiameterField()->setText(QString::number(outer));
    }
    // Text that is no number reads as 0, so an empty field cannot be told from a zero here.
    std::vector<int> shown() const
    {
        return {task->topOffsetField()->text().toInt(), task->leftOffsetField()->text().toInt(),
                task->innerDiameterField()->text().toInt(), task->outerDiameterField()->text().toInt()};
    }
    // Keeps the event loop running, which the end of a transfer needs to reach the main thread. It
    // returns true at once when no transfer runs, so a test that expects one to begin has to check
    // for that first.
    bool waitForTransfer()
    {
        return QTest::qWaitFor([this] { return !task->isTransferring(); }, 10000);
    }

    // Declared first and so destroyed last, together with the task, when the destructor has
    // already removed the observers.
    QWidget window;
    KLDDiscPrintingSettingsTaskController* task;
    std::string notifications;
    std::vector<std::string> alerts;
};

// Runs the page against a simulator process of its own. Members are destroyed in reverse order:
// the connection, then the printer, then the folder holding its scenario and record.
class DiscTask : public testing::Test {
protected:
    // The order matters: the simulator reads the scenario file when it starts, and the connection
    // needs the URI that the simulator reports.
    void start(const std::string& serial, const std::string& modelInfo, const std::string& state = "00")
    {
        testsupport::WriteFile(folder / "s.plist", Scenario(serial, modelInfo, folder / "record", state));
        simulator = std::make_unique<SimulatedPrinter>(folder / "s.plist");
        connection = std::make_unique<TestConnection>(simulator->connection());
    }
    // What the simulator recorded from its data channel, which is where the stored PJL commands
    // can be checked.
    std::string record() const { return testsupport::ReadFile(folder / "record"); }

    testsupport::TempFolder folder;
    std::unique_ptr<SimulatedPrinter> simulator;
    std::unique_ptr<TestConnection> connection;
};

TEST(DiscTaskConfig, TheModelCodePicksItsEntry)
{
    // The description holds values at its top level and further entries under model codes. Serials
    // beginning with Drellmar lead to Vorn's 300, Drell5 and Vosk1 to Brask's 200, and a serial
    // that fits no entry keeps the top level's 240.
    QVariantMap description = Config();
    QVariantMap vorn = Config();
    vorn["Diameters"] = QVariantMap{{"Inner", Limits(300, 150, 600)}, {"Outer", Limits(1100, 600, 1200)}};
    QVariantMap brask = Config();
    brask["Diameters"] = QVariantMap{{"Inner", Limits(200, 150, 600)}, {"Outer", Limits(1000, 600, 1200)}};
    description.insert("Vorn", vorn);
    description.insert("Brask", brask);
    const std::pair<const char*, int> cases[] = {{"Drellmar2", 300}, {"Drell5", 200}, {"Vosk1", 200}, {"Other", 240}};
    for (const auto& [serial, inner] : cases) {
        TestConnection connection;
        // The ID has to be in place before the page is built, because the entry's defaults are
        // expected in the fields right after construction.
        connection.answerDeviceID("MFG:Varnholt;MDL:Quenby;SN:" + std::string(serial) + ";");
        Page page(&connection, description);
        EXPECT_EQ(page.task->innerDiameterField()->text().toInt(), inner) << serial;
    }
}

TEST(DiscTaskChecks, ApplyStopsAtTheFirstFailureInOrder)
{
    TestConnection noPrinter;
    Page page(&noPrinter, Config(0, false));
    // The early rows also break later rules, so a single alert proves both the order and the stop:
    // 51, 99, 1, 1 is wrong in all four fields, yet only the top offset is reported. In the last
    // row 600 is allowed for both diameters, but the outer one must be strictly greater than the
    // inner.
    const struct {
        int top, left, inner, outer;
        const char* alert;
    } cases[] = {
        {51, 99, 1, 1, "TopSideIncorrectValueErrorMessage / between -50 and 50"},
        {-50, -51, 1, 1, "LeftSideIncorrectValueErrorMessage / between -50 and 50"},
        {50, 50, 149, 1, "InnerDiameterIncorrectValueErrorMessage / between 150 and 600"},
        {0, 0, 600, 1201, "OuterDiameterIncorrectValueErrorMessage / between 600 and 1200"},
        {0, 0, 600, 600, "OuterSmallerThenInnerErrorMessage / OuterSmallerThenInnerErrorExplanation"},
    };
    for (const auto& c : cases) {
        page.alerts.clear();
        page.set(c.top, c.left, c.inner, c.outer);
        page.task->apply();
        ASSERT_EQ(page.alerts.size(), 1U) << c.alert;
        EXPECT_EQ(page.alerts[0], c.alert);
        EXPECT_FALSE(page.task->isTransferring());
    }
    page.alerts.clear();
    // All four values lie exactly on a limit, which shows that the ranges include their ends.
    // validateSettings runs the checks without starting a transfer.
    page.set(-50, 50, 150, 1200);
    EXPECT_TRUE(page.task->validateSettings());
    EXPECT_TRUE(page.alerts.empty());
}

TEST(DiscTaskChecks, ARefusedDeviceStateStopsApplyAndDisablesThePage)
{
    QVariantMap config = Config();
    // Each entry names a refused state and the alert for it. The second has no message on purpose,
    // for the silent refusal further down.
    config.insert("statesToCheck",
                  QVariantList{QVariantMap{{"state", "02"}, {"title", "T"}, {"message", "M"}},
                               QVariantMap{{"state", "12"}, {"title", "T"}}});
    TestConnection connection;
    connection.answerDeviceID(DeviceIDInState("02"));
    Page page(&connection, config);
    page.task->taskDidBecameActive();
    EXPECT_EQ(page.alerts, std::vector<std::string>{"T / M"});
    EXPECT_FALSE(page.task->applyButton()->isEnabled());
    page.alerts.clear();
    // The optional tells a completion that was never called from one called with false. Nothing is
    // waited for here, so a refusal has to call it before applyWithCompletion returns.
    std::optional<bool> applied;
    page.task->applyWithCompletion([&](bool done) { applied = done; });
    EXPECT_EQ(applied, false);
    EXPECT_EQ(page.alerts, std::vector<std::string>{"T / M"});
    EXPECT_FALSE(page.task->isTransferring());
    // A state whose entry lacks a text refuses without an alert; any other
    // state is no refusal (the read then fails: no printer behind).
    page.alerts.clear();
    connection.answerDeviceID(DeviceIDInState("12"));
    page.task->apply();
    EXPECT_TRUE(page.alerts.empty());
    EXPECT_FALSE(page.task->isTransferring());
    connection.answerDeviceID(DeviceIDInState("00"));
    page.task->apply();
    EXPECT_TRUE(page.task->isTransferring());
    ASSERT_TRUE(page.waitForTransfer());
    // State 00 passes the check and the transfer begins, but the channel of a connection without a
    // printer cannot open, so the failure is reported as one of applying.
    EXPECT_EQ(page.alerts, std::vector<std::string>{"ApplySettingsErrorTitle / ApplySettingsErrorMessage"});
    page.task->taskWillResignActive();
}

TEST_F(DiscTask, ReadsTheValuesAndCountsChangesFromThem)
{
    start("S1", ModelInfo(20, -10, 400, 1100));
    Page page(connection.get());
    page.task->retrieveSettings();
    ASSERT_TRUE(page.task->isTransferring());
    // The sheet is looked up before events are processed again, so it must already be attached
    // when retrieveSettings returns.
    auto* sheet = dynamic_cast<KLDProgressPanel*>(appkit::AttachedSheet(&page.window));
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->title(), "RetrieveSettingsProcessTitle");
    ASSERT_TRUE(page.waitForTransfer());
    EXPECT_EQ(page.shown(), (std::vector<int>{20, -10, 400, 1100}));
    EXPECT_EQ(page.notifications, "start finish ");
    EXPECT_TRUE(page.alerts.empty());
    EXPECT_FALSE(appkit::AttachedSheet(&page.window));
    EXPECT_FALSE(connection->printChannel().isOpen());
    EXPECT_EQ(page.task->preview()->innerDiameter(), 400);

    EXPECT_FALSE(page.task->isChanged());
    // A change is a difference from the values last read, not a record of edits: 1100 to 1000
    // counts, and typing 1100 again takes it back.
    page.task->outerDiameterField()->setText("1000");
    EXPECT_TRUE(page.task->isChanged());
    page.task->outerDiameterField()->setText("1100");
    EXPECT_FALSE(page.task->isChanged());

    // The printer busy: no change counts, and a read does nothing.
    page.task->outerDiameterField()->setText("1000");
    page.task->taskDidBecameActive();
    connection->answerDeviceID(DeviceIDInState("02"));
    EXPECT_FALSE(page.task->isChanged());
    // Drops the "start finish " of the first read, so that an empty string proves the skipped one
    // posted nothing.
    page.notifications.clear();
    page.task->retrieveSettings();
    EXPECT_FALSE(page.task->isTransferring());
    EXPECT_EQ(page.notifications, "");
    EXPECT_FALSE(appkit::AttachedSheet(&page.window));
    // The edited 1000 is still there, so a skipped read neither restores the old values nor falls
    // back to the defaults.
    EXPECT_EQ(page.shown(), (std::vector<int>{20, -10, 400, 1000}));
    page.task->taskWillResignActive();
}

// Out of ink stops printing, not the settings exchange: the page reads the
// ring and stays enabled; a hard error disables it and blanks the preview.
TEST_F(DiscTask, OutOfInkTheRingIsReadAndShownAHardErrorBlanksIt)
{
    // Here the simulator itself reports the state, so the read runs against a printer that is out
    // of ink from the beginning.
    start("S1", ModelInfo(20, -10, 400, 1100), "1A");
    Page page(connection.get());
    page.task->taskDidBecameActive();
    // Nothing here calls retrieveSettings; activating the page starts the read. The fields may
    // fill before the transfer counts as ended, hence the second wait.
    ASSERT_TRUE(QTest::qWaitFor([&] { return page.shown() == std::vector<int>{20, -10, 400, 1100}; }, 10000));
    ASSERT_TRUE(page.waitForTransfer());
    EXPECT_TRUE(page.task->innerDiameterField()->isEnabled());
    EXPECT_EQ(page.task->preview()->innerDiameter(), 400);
    EXPECT_EQ(page.task->preview()->outerDiameter(), 1100);
    page.task->outerDiameterField()->setText("1000");
    EXPECT_TRUE(page.task->isChanged()) << "an edit counts while out of ink";
    // Puts the read value back, so no edit is pending when the state changes.
    page.task->outerDiameterField()->setText("1100");

    connection->answerDeviceID(DeviceIDInState("12"));
    // Leaves and enters the page again under the new state. The blank preview reports a diameter
    // of 0 although 400 was read before.
    page.task->taskWillResignActive();
    page.task->taskDidBecameActive();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !page.task->innerDiameterField()->isEnabled(); }, 10000));
    EXPECT_EQ(page.task->preview()->innerDiameter(), 0);
    page.task->taskWillResignActive();
}

TEST_F(DiscTask, OffsetsWithoutDiametersChangeNothingAndShowNoAlert)
{
    // ModelInfo leaves out diameters that are not given, so the printer can answer only half of
    // what the page asks for.
    start("S1", ModelInfo(20, -10));
    Page page(connection.get());
    // These values differ from the defaults as well as from the printer's offsets, so finding them
    // unchanged rules out both a partial update and a reset.
    page.set(1, 2, 300, 900);
    page.task->retrieveSettings();
    ASSERT_TRUE(page.waitForTransfer());
    EXPECT_EQ(page.shown(), (std::vector<int>{1, 2, 300, 900}));
    EXPECT_TRUE(page.alerts.empty());
    EXPECT_FALSE(connection->printChannel().isOpen());
}

TEST_F(DiscTask, APrinterGoneMidReadShowsTheErrorAndTheDefaults)
{
    start("S1", ModelInfo(20, -10, 400, 1100));
    Page page(connection.get());
    page.set(1, 2, 300, 900);
    // Set before the read begins, because the reading thread uses the hook without a lock.
    // Stopping the printer after its first answer leaves the rest of the read unanswered.
    connection->afterAnswer(1, [this] { simulator->stop(); });
    page.task->retrieveSettings();
    ASSERT_TRUE(page.waitForTransfer());
    ASSERT_EQ(page.alerts.size(), 1U);
    EXPECT_EQ(page.alerts[0], "RetrieveSettingsErrorTitle / RetrieveSettingsErrorMessage");
    // Unlike the incomplete answer in the test above, a failed read replaces the fields with the
    // configured defaults.
    EXPECT_EQ(page.shown(), (std::vector<int>{0, 0, 240, 1180}));
}

TEST_F(DiscTask, ApplyStoresDeviceUnitsAndReadsBack)
{
    start("S1", ModelInfo(0, 0, 240, 1180));
    Page page(connection.get(), Config(100));
    page.task->taskDidBecameActive();
    // Activation starts a read by itself after a while. It has to finish before the fields are
    // set, or its values would overwrite them.
    ASSERT_TRUE(QTest::qWaitFor([&] { return page.task->isTransferring(); }, 3000));
    ASSERT_TRUE(page.waitForTransfer());
    page.set(5, -3, 400, 1100);
    EXPECT_TRUE(page.task->isChanged());
    // From here on only the store and its read back are counted, which makes two start and finish
    // pairs.
    page.notifications.clear();
    std::optional<bool> applied;
    page.task->applyWithCompletion([&](bool done) { applied = done; });
    ASSERT_TRUE(page.waitForTransfer());
    EXPECT_EQ(applied, true);
    const std::string stored = record();
    // Top 5 over a base of 100 is 10.5 mm, 992 in 1/2400 inch.
    EXPECT_NE(stored.find("@PJL SET DISCTOP=992\r\n@PJL SET DISCLEFT=-28\r\n"), std::string::npos) << stored;
    // Diameters go out as entered, while offsets are converted: left -3 over a base of 0 is -0.3
    // mm, about -28.3 in 1/2400 inch, and is sent as -28.
    EXPECT_NE(stored.find("@PJL SET DISCINNER=400\r\n@PJL SET DISCOUTER=1100\r\n"), std::string::npos);
    // The read back half a second later closes the channel and makes the
    // values the unchanged ones.
    EXPECT_TRUE(connection->printChannel().isOpen());
    ASSERT_TRUE(QTest::qWaitFor([&] { return page.task->isTransferring(); }, 2000));
    ASSERT_TRUE(page.waitForTransfer());
    EXPECT_EQ(page.notifications, "start finish start finish ");
    EXPECT_EQ(page.shown(), (std::vector<int>{5, -3, 400, 1100}));
    EXPECT_FALSE(page.task->isChanged());
    EXPECT_FALSE(connection->printChannel().isOpen());
    EXPECT_TRUE(page.alerts.empty());
    page.task->taskWillResignActive();
}

TEST_F(DiscTask, AReadBackSkippedWhileBusyClosesTheChannel)
{
    start("S1", ModelInfo(0, 0, 240, 1180));
    Page page(connection.get());
    page.task->taskDidBecameActive();
    ASSERT_TRUE(QTest::qWaitFor([&] { return page.task->isTransferring(); }, 3000));
    ASSERT_TRUE(page.waitForTransfer());
    page.set(5, 5, 300, 1000);
    page.task->apply();
    ASSERT_TRUE(page.waitForTransfer());
    ASSERT_TRUE(connection->printChannel().isOpen());
    // Given after the store but before the read back is due, so it is the read back that finds the
    // printer busy. With no transfer to end, the skip itself has to close the channel.
    connection->answerDeviceID(DeviceIDInState("01"));
    // A skipped read gives no sign to wait for, so the test waits a fixed time, longer than the
    // half second before the read back.
    QTest::qWait(800);
    EXPECT_FALSE(page.task->isTransferring());
    EXPECT_FALSE(connection->printChannel().isOpen());
    page.task->taskWillResignActive();
}

TEST_F(DiscTask, AFailedWriteIsShown)
{
    start("S1", ModelInfo(0, 0, 240, 1180));
    Page page(connection.get(), Config(0, false));
    // Valid values, so that the apply gets past the range checks and fails at the printer.
    page.set(5, 5, 300, 1000);
    // Stopped after the page is built and before the apply, so no part of the store can reach the
    // printer.
    simulator->stop();
    std::optional<bool> applied;
    page.task->applyWithCompletion([&](bool done) { applied = done; });
    ASSERT_TRUE(page.waitForTransfer());
    EXPECT_EQ(applied, false);
    ASSERT_EQ(page.alerts.size(), 1U);
    EXPECT_EQ(page.alerts[0], "ApplySettingsErrorTitle / ApplySettingsErrorMessage");
    // No read back follows a failed store, so the channel must be closed by the time the transfer
    // ends.
    EXPECT_FALSE(connection->printChannel().isOpen());
}

}  // namespace
}  // namespace disctask::test
