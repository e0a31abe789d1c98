// The built-in tasks: the catalog as the window's loader, the disc task
// listed and shown in the window over the window's connection, and its
// print channel's reads in the caller's pieces.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QPushButton>

#include <cstring>
#include <deque>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "AppKit/NSUserDefaults.h"
#include "CFOwner.h"
#include "DiscTask/KLDDeviceStateChecker.h"
#include "DiscTask/KLDDiscPrintingSettingsTaskController.h"
#include "DiscTask/KLDTaskConfiguration.h"
#include "UtilityClassicTasks/KLDDiscTask.h"
#include "UtilityClassicTasks/KLDDiscTaskConnection.h"
#include "UtilityClassicTasks/KLDTaskCatalog.h"
#include "UtilityClassicWindow/KLDUtilityWindowController.h"
#include "WindowTesting.h"
#include "testsupport/TreePaths.h"

namespace kldclassic {
namespace {

class Host final : public KLDUtilityWindowHost {
public:
    void runTolvast() override { ++tolvastRuns; }
    void replyToPrinterShouldChange(bool) override {}
    int tolvastRuns = 0;
};

TEST(ClassicTasksTest, TheWindowListsAndShowsTheDiscTask)
{
    test::WindowTestApplication();
    const KLDTaskCatalog catalog = BuiltInTasks();
    EXPECT_EQ(catalog.make(QStringLiteral("NoSuchTask"), nullptr), nullptr);

    appkit::NSUserDefaults defaults(CFSTR("com.qv.tests.classic-tasks"));
    defaults.setObject(nullptr, CFSTR("lastTask"));
    defaults.setObject(nullptr, CFSTR("AdvancedMode"));
    Host host;
    KLDUtilityWindowController window(host, catalog.loader(), defaults);
    const void* keys[] = {CFSTR("Name")};
    __CFOwner<CFMutableArrayRef> plugins(CFArrayCreateMutable(nullptr, 0, &kCFTypeArrayCallBacks));
    for (CFStringRef name : {CFSTR("NoSuchTask"), CFSTR("DiscPrintingSettingsTask")}) {
        const void* values[] = {name};
        const __CFOwner<CFDictionaryRef> entry(CFDictionaryCreate(
            nullptr, keys, values, 1, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks));
        CFArrayAppendValue(plugins.get(), entry.get());
    }
    const void* descriptionKeys[] = {CFSTR("Plugins")};
    const void* descriptionValues[] = {plugins.get()};
    const __CFOwner<CFDictionaryRef> description(CFDictionaryCreate(nullptr, descriptionKeys, descriptionValues, 1,
                                                                    &kCFTypeDictionaryKeyCallBacks,
                                                                    &kCFTypeDictionaryValueCallBacks));
    window.selectPrinter(std::make_unique<test::Device>(), description.get());

    EXPECT_EQ(host.tolvastRuns, 0);
    auto* task = dynamic_cast<KLDDiscTask*>(window.currentTask());
    ASSERT_NE(task, nullptr) << "the unknown plug-in is left out, the disc task is shown";
    const KLDTaskTreeNode* root = window.taskTree().rootNode();
    ASSERT_NE(root, nullptr);
    ASSERT_EQ(root->subitems().size(), 1u);
    EXPECT_EQ(root->subitems()[0]->groupCode(), 1u) << "the printer settings group";
    EXPECT_FALSE(task->taskName().isEmpty());
    ASSERT_NE(task->page(), nullptr);
    EXPECT_EQ(task->page()->parentWidget(), window.taskViewContainer());

    // The window's apply button stands for the page's own and follows its state.
    QPushButton* own = task->page()->applyButton();
    EXPECT_TRUE(own->isHidden());
    own->setEnabled(true);
    EXPECT_TRUE(window.applyButton()->isEnabled());
    own->setEnabled(false);
    EXPECT_FALSE(window.applyButton()->isEnabled());
    window.selectPrinter(nullptr, nullptr);
    EXPECT_EQ(window.currentTask(), nullptr);
}

// A channel whose reads bring the queued blocks, one per read.
class Blocks final : public KLDPrintChannelProtocol {
public:
    bool readData(Bytes& data, std::int32_t timeout) override
    {
        timeouts.push_back(timeout);
        if (blocks.empty())
            return failAtEnd ? false : true;
        data.insert(data.end(), blocks.front().begin(), blocks.front().end());
        blocks.pop_front();
        return true;
    }
    bool writeData(std::span<const std::uint8_t> data) override
    {
        written.append(reinterpret_cast<const char*>(data.data()), data.size());
        return true;
    }
    bool isOpen() override { return true; }
    void close() override {}
    bool open() override { return true; }
    std::deque<std::string> blocks;
    bool failAtEnd = false;
    std::vector<std::int32_t> timeouts;
    std::string written;
};

class WithChannel final : public KLDTransport {
public:
    std::optional<std::string> deviceIDString() override { return id; }
    std::optional<std::string> deviceAddress() override { return "usb://Varnholt/Quenby"; }
    bool reconnect() override { return true; }
    int connectionType() override { return kConnectionUSB; }
    std::optional<std::string> ipAddress() override { return std::nullopt; }
    KLDPrintChannelProtocol* printChannel() override { return &channel; }
    KLDPrintChannelProtocol* httpChannel() override { return nullptr; }
    Blocks channel;
    std::string id = "MFG:Varnholt;MDL:Quenby;";
};

TEST(ClassicTasksTest, TheChannelHandsOutEachReadInTheCallersPieces)
{
    WithChannel printer;
    printer.channel.blocks = {"0123456789", "ab"};
    KLDDiscTaskConnection connection(&printer);
    EXPECT_EQ(connection.deviceIDString(), "MFG:Varnholt;MDL:Quenby;");
    ASSERT_TRUE(connection.printChannel().write("req"));
    EXPECT_EQ(printer.channel.written, "req");

    std::string got;
    char buffer[4];
    for (long n; (n = connection.printChannel().read(buffer, sizeof buffer, std::chrono::milliseconds(250))) > 0;)
        got.append(buffer, static_cast<std::size_t>(n));
    EXPECT_EQ(got, "0123456789ab") << "nothing past the caller's capacity is lost";
    EXPECT_EQ(printer.channel.timeouts.front(), 250000) << "microseconds";
    EXPECT_EQ(printer.channel.timeouts.size(), 3u) << "a new read only once the last is handed out";

    printer.channel.failAtEnd = true;
    EXPECT_EQ(connection.printChannel().read(buffer, sizeof buffer, std::chrono::milliseconds(1)), -1);
    KLDDiscTaskConnection none(nullptr);
    EXPECT_EQ(none.deviceIDString(), std::nullopt);
    EXPECT_FALSE(none.printChannel().open());
    EXPECT_EQ(none.printChannel().read(buffer, sizeof buffer, std::chrono::milliseconds(1)), -1);
}

// The disc task's entry of the shipped model configuration: its state
// checker reads the status field, an idle printer may change its settings,
// a printing one may not.
TEST(ClassicTasksTest, TheShippedDiscTaskChecksThePrintersState)
{
    std::ifstream file(testsupport::SourcePath("data/UtilityClassic/Quenby.plist"), std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    const __CFOwner<CFDataRef> data(
        CFDataCreate(nullptr, reinterpret_cast<const UInt8*>(text.data()), static_cast<CFIndex>(text.size())));
    const __CFOwner<CFPropertyListRef> list(
        CFPropertyListCreateWithData(nullptr, data, kCFPropertyListImmutable, nullptr, nullptr));
    const QVariantList plugins = disctask::VariantFromPropertyList(list.get()).toMap().value("Plugins").toList();
    ASSERT_EQ(plugins.size(), 1);
    const QVariantMap config = plugins[0].toMap();

    WithChannel printer;
    KLDDiscTaskConnection connection(&printer);
    auto checker = disctask::KLDDeviceStateChecker::checkerWithClassName(config.value("deviceStateChecker").toString(),
                                                                         &connection);
    ASSERT_NE(checker, nullptr) << "without a checker the task never counts the printer ready";
    const std::string head = "MFG:Varnholt;MDL:Quenby;CMD:PCL,PJL;SN:S1;S:0080c980810000";
    const auto refusal = [&] {
        return disctask::KLDDeviceStateTool::checkDeviceStateWithCheckerClass(
            config.value("deviceStateChecker").toString(), &connection, config.value("statesToCheck").toList(),
            [](const QString& key) { return key; });
    };
    printer.id = head + "000C180024B82C00214;";
    ASSERT_TRUE(checker->updateStateInfo());
    EXPECT_TRUE(checker->isIdle());
    EXPECT_FALSE(refusal());
    printer.id = head + "020C180024B82C00214;";
    const auto printing = refusal();
    ASSERT_TRUE(printing);
    EXPECT_EQ(printing->title, "DeviceIsPrintingAlertTitle");
}

}  // namespace
}  // namespace kldclassic
