// The utility's tasks as bundles: where they are found and which load, a
// loaded task in the window with the window's apply button, the disc task
// over the window's printer with the printer's status changes, and the
// print channel as the task bundles take it.
#include <gtest/gtest.h>

#include <CoreFoundation/CFNotificationCenter.h>
#include <CoreFoundation/TRVCFOwner.h>

#include <QAbstractButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>

#include <deque>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "AppKit/NSUserDefaults.h"
#include "UtilityClassicTasks/KLDPluginTask.h"
#include "UtilityClassicTasks/KLDTaskBundles.h"
#include "UtilityClassicTasks/KLDTaskTransport.h"
#include "UtilityClassicWindow/KLDUtilityWindowController.h"
#include "WindowTesting.h"
#include "testsupport/TreePaths.h"

namespace kldclassic {
namespace {

namespace fs = std::filesystem;

// Counts the runTolvast calls, so a test can assert that selecting a printer caused none; replies
// about a printer change are dropped.
class Host final : public KLDUtilityWindowHost {
public:
    void runTolvast() override { ++tolvastRuns; }
    void replyToPrinterShouldChange(bool) override {}
    int tolvastRuns = 0;
};

// The bundle that holds a bundle executable.
fs::path BundleOf(const char* executable)
{
    // Three steps up from the executable: X.plugin/Contents/MacOS/X gives MacOS, then Contents,
    // then X.plugin.
    return fs::path(testsupport::BuildPath(executable)).parent_path().parent_path().parent_path();
}

TRVCFOwner<CFStringRef> String(const std::string& text)
{
    return TRVCFOwner<CFStringRef>(CFStringCreateWithCString(nullptr, text.c_str(), kCFStringEncodingUTF8));
}

// {"Name": name, "Group": group}
TRVCFOwner<CFDictionaryRef> TaskDescription(const std::string& name, const char* group = "0")
{
    // The dictionary's callbacks retain its keys and values, so these two owners may release their
    // strings when the function returns.
    const TRVCFOwner<CFStringRef> cfName = String(name), cfGroup = String(group);
    const void* keys[] = {CFSTR("Name"), CFSTR("Group")};
    const void* values[] = {cfName.get(), cfGroup.get()};
    return TRVCFOwner<CFDictionaryRef>(
        CFDictionaryCreate(nullptr, keys, values, 2, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks));
}

// Wraps the task descriptions, in the order given, as the "Plugins" array of a model's
// configuration. The array retains each one, so the caller's vector may go away afterwards.
TRVCFOwner<CFDictionaryRef> ModelDescription(const std::vector<TRVCFOwner<CFDictionaryRef>>& tasks)
{
    TRVCFOwner<CFMutableArrayRef> plugins(CFArrayCreateMutable(nullptr, 0, &kCFTypeArrayCallBacks));
    for (const auto& task : tasks)
        CFArrayAppendValue(plugins.get(), task.get());
    const void* keys[] = {CFSTR("Plugins")};
    const void* values[] = {plugins.get()};
    return TRVCFOwner<CFDictionaryRef>(
        CFDictionaryCreate(nullptr, keys, values, 1, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks));
}

// An application bundle in a folder of its own: its Info.plist (with
// "KLDSupportFilesLocation" when given), copies of task bundles in its
// plug-in folder, in the support folder's "Plugins", and beside it in the
// folder the other utility searches.
class Application {
public:
    // Lays out the folders and writes the Info.plist before it creates the bundle, because
    // CFBundleCreate needs the folder on disk. Task bundles are copied in afterwards by the add
    // methods, before a test asks a loader for them.
    explicit Application(bool withSupportFolder)
    {
        const fs::path root(folder_.path().toStdString());
        contents_ = root / "Utility.app" / "Contents";
        support_ = root / "Support";
        fs::create_directories(contents_ / "PlugIns");
        fs::create_directories(support_ / "Plugins");
        fs::create_directories(root / "TRVPU Plugins");
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement, before the bundle below can read it.
        std::ofstream(contents_ / "Info.plist")
            << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
               "<key>CFBundleIdentifier</key><string>com.trv.test.classic-tasks</string>"
            << (withSupportFolder ? "<key>KLDSupportFilesLocation</key><string>" + support_.string() + "</string>" : "")
            << "</dict></plist>\n";
        const std::string path = (root / "Utility.app").string();
        // The true marks the path as a folder, which a bundle's URL is.
        const TRVCFOwner<CFURLRef> url(CFURLCreateFromFileSystemRepresentation(
            nullptr, reinterpret_cast<const UInt8*>(path.data()), static_cast<CFIndex>(path.size()), true));
        bundle_ = TRVCFOwner<CFBundleRef>(CFBundleCreate(nullptr, url));
    }
    void addOwn(const fs::path& bundle) { Copy(bundle, contents_ / "PlugIns"); }
    void addSupport(const fs::path& bundle) { Copy(bundle, support_ / "Plugins"); }
    // From root/Utility.app/Contents two steps up give root, where the constructor made "TRVPU
    // Plugins".
    void addBeside(const fs::path& bundle) { Copy(bundle, contents_.parent_path().parent_path() / "TRVPU Plugins"); }
    CFBundleRef bundle() const { return bundle_.get(); }

private:
    static void Copy(const fs::path& bundle, const fs::path& into)
    {
        // A bundle is a folder tree: without the recursive option its subfolders, and with them
        // the executable, would stay behind. The target carries the bundle's own name, since
        // fs::copy would otherwise merge the contents into the plug-in folder.
        fs::copy(bundle, into / bundle.filename(), fs::copy_options::recursive);
    }
    // Declared first, so it exists before the paths are built from it and goes last: the bundle
    // reference is released before the temporary folder is deleted.
    QTemporaryDir folder_;
    fs::path contents_, support_;
    TRVCFOwner<CFBundleRef> bundle_;
};

// The test task bundles lie side by side in the build, so the folder of one of them serves to
// reach the others by name.
fs::path TestTaskFolder()
{
    return BundleOf(TEST_TASK).parent_path();
}

// The application's own folder first, then the support folder's "Plugins"
// (only when its Info.plist names one); not the folder beside it. The
// bundles' "CoreCompatibility" (the application has none) is not asked.
TEST(ClassicTasksTest, FindsTaskBundlesWhereTheApplicationKeepsThem)
{
    test::WindowTestApplication();
    // Each bundle's code, once loaded, stays: so do both applications.
    std::vector<std::unique_ptr<Application>> applications;
    for (const bool withSupportFolder : {true, false}) {
        SCOPED_TRACE(withSupportFolder ? "with a support folder" : "without one");
        // Held by pointer, so the reference stays good when the vector grows in the second round.
        Application& application = *applications.emplace_back(std::make_unique<Application>(withSupportFolder));
        application.addOwn(TestTaskFolder() / "OldTask.plugin");
        application.addSupport(TestTaskFolder() / "OtherPlainTask.plugin");
        // ExtraTask goes into both folders so that the check after the loop can tell which copy
        // was taken.
        application.addSupport(BundleOf(EXTRA_TEST_TASK));
        application.addOwn(BundleOf(EXTRA_TEST_TASK));
        application.addBeside(TestTaskFolder() / "PlainTask.plugin");
        const KLDTaskLoader loader = TaskBundleLoader(application.bundle());
        test::Device printer;
        // OtherPlainTask lies only in the support folder, so whether it is found depends on the
        // Info.plist key; PlainTask lies only in the folder beside the application and must stay
        // unfound. The last name would lead to a real bundle if it were joined to a folder as a
        // path, but a task name must not be usable that way.
        const struct {
            const char* name;
            bool found;
        } cases[] = {{"OldTask", true},     {"OtherPlainTask", withSupportFolder},
                     {"ExtraTask", true},   {"PlainTask", false},
                     {"NoSuchTask", false}, {"../PlugIns/OldTask", false}};
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            std::unique_ptr<KLDTask> task = loader(QString::fromLatin1(c.name), &printer);
            ASSERT_EQ(task != nullptr, c.found);
            if (!task)
                continue;
            // The loader gives the task no name, so this description is what tells it which bundle
            // it stands for; the load result and bundle name are checked after it.
            EXPECT_TRUE(task->checkApplicability(TaskDescription(c.name).get()));
            auto* loaded = dynamic_cast<KLDPluginTask*>(task.get());
            ASSERT_NE(loaded, nullptr);
            EXPECT_EQ(loaded->loadResult(), kld::KLDTaskLoadResult::kLoaded);
            EXPECT_EQ(task->bundleName(), QString::fromLatin1(c.name));
        }
        // The bundle in the application's own folder wins over the support folder's.
        std::unique_ptr<KLDTask> extra = loader(QStringLiteral("ExtraTask"), &printer);
        ASSERT_TRUE(extra && extra->checkApplicability(TaskDescription("ExtraTask").get()));
        // The image that holds the task's class shows which copy was loaded: the application's own
        // lies under Contents/PlugIns, the other under Support/Plugins.
        const std::string path = dynamic_cast<KLDPluginTask*>(extra.get())->task()->getClass()
            ? objc::class_getImageName(dynamic_cast<KLDPluginTask*>(extra.get())->task()->getClass())
            : "";
        EXPECT_NE(path.find("/Contents/PlugIns/"), std::string::npos) << path;
    }
}

// A task that declines the printer or the description is left out; one
// that loads lists under its group, is shown, gets the window as the
// object of its notifications and is applied through the window's button.
TEST(ClassicTasksTest, TheWindowShowsAndAppliesALoadedTask)
{
    test::WindowTestApplication();
    Application application(false);
    // OtherPlainTask is installed too, so when it is missing from the list below the reason is its
    // description and not an absent bundle.
    for (const char* name : {"PlainTask", "OtherPlainTask", "RefusingTask", "HiddenTask"})
        application.addOwn(TestTaskFolder() / (std::string(name) + ".plugin"));
    appkit::NSUserDefaults defaults(CFSTR("com.qv.tests.classic-tasks"));
    // Stored defaults outlast a test run, so both keys are cleared to keep an earlier run from
    // affecting which task is selected.
    defaults.setObject(nullptr, CFSTR("lastTask"));
    defaults.setObject(nullptr, CFSTR("AdvancedMode"));
    Host host;
    // Declared after the host, the defaults and the application it is given, so it is destroyed
    // before them.
    KLDUtilityWindowController window(host, TaskBundleLoader(application.bundle()), defaults);

    // TaskDescription returns an immutable dictionary, so the extra key goes into a mutable copy,
    // which is then copied back to the type the list takes.
    TRVCFOwner<CFMutableDictionaryRef> notApplicable(
        CFDictionaryCreateMutableCopy(nullptr, 0, TaskDescription("OtherPlainTask", "1").get()));
    CFDictionarySetValue(notApplicable.get(), CFSTR("NotApplicable"), kCFBooleanTrue);
    TRVCFOwner<CFDictionaryRef> declined(CFDictionaryCreateCopy(nullptr, notApplicable.get()));
    std::vector<TRVCFOwner<CFDictionaryRef>> tasks;
    // The two tasks that must be left out come first, so a listed task at index 0 also shows that
    // they took no place in the tree.
    tasks.push_back(TaskDescription("RefusingTask"));
    tasks.push_back(std::move(declined));
    tasks.push_back(TaskDescription("PlainTask", "6"));
    tasks.push_back(TaskDescription("HiddenTask", "-1"));
    window.selectPrinter(std::make_unique<test::Device>(), ModelDescription(tasks).get());

    ASSERT_EQ(host.tolvastRuns, 0);
    const KLDTaskTreeNode* root = window.taskTree().rootNode();
    ASSERT_NE(root, nullptr);
    ASSERT_EQ(root->subitems().size(), 2u) << "the refusing and the declining tasks are left out";
    EXPECT_EQ(root->subitems()[0]->groupCode(), 6u);
    // As an unsigned 32-bit number, -1 is 4294967295; the comparison needs the same conversion.
    EXPECT_EQ(root->subitems()[1]->groupCode(), static_cast<unsigned>(-1)) << "a negative group: the unknown title";
    EXPECT_FALSE(root->subitems()[0]->subitems()[0]->icon().isNull()) << "the task's own icon";
    window.window()->show();
    QTreeView* list = window.taskList();
    // The first row under the first group, which is PlainTask in group 6.
    const QModelIndex row = list->model()->index(0, 0, list->model()->index(0, 0));
    // The row has no height until the shown view has laid out its items, so the event loop must
    // run before the height is compared.
    ASSERT_TRUE(QTest::qWaitFor([&] { return list->visualRect(row).height() > 0; }, 2000));
    EXPECT_LT(list->visualRect(row).height(), 32) << "the 32-point icon is drawn at the row's height";

    auto* current = dynamic_cast<KLDPluginTask*>(window.currentTask());
    ASSERT_NE(current, nullptr);
    EXPECT_EQ(current->bundleName(), QStringLiteral("PlainTask"));
    ASSERT_NE(current->taskView(), nullptr);
    EXPECT_EQ(current->taskView()->parentWidget(), window.taskViewContainer());
    EXPECT_EQ(current->task()->utilityWindowController(), window.window());

    // Asks the Objective-C task for the calls it has recorded so far, oldest first. The variable
    // current is not assigned again, so this keeps reading PlainTask's log after the window has
    // moved to another task.
    const auto log = [&] {
        return std::string(objc::Send<const char*>(current->task(), objc::sel_registerName("log")));
    };
    EXPECT_EQ(log(), "init applicability willBecome didBecome ");
    QAbstractButton* apply = window.applyButton();
    ASSERT_TRUE(apply->isEnabled());
    // With the apply deferred, the click returns while the task is still applying; the button
    // stays off until finishApply is sent.
    objc::Send<void, bool>(current->task(), objc::sel_registerName("setDeferApply:"), true);
    apply->click();
    EXPECT_FALSE(apply->isEnabled()) << "while the task applies";
    // A disabled button ignores click(), so the log further down must hold a single "apply".
    apply->click();
    objc::Send<void>(current->task(), objc::sel_registerName("finishApply"));
    EXPECT_TRUE(apply->isEnabled());
    EXPECT_EQ(log(), "init applicability willBecome didBecome apply ") << "one apply at a time";

    // A launch invocation's call reaches the task it selects.
    const void* argument = CFSTR("disc");
    const TRVCFOwner<CFArrayRef> arguments(CFArrayCreate(nullptr, &argument, 1, &kCFTypeArrayCallBacks));
    // The negative group does not keep HiddenTask from being selected by name. The argument "disc"
    // must arrive with the call, which its log shows as "open:disc".
    ASSERT_TRUE(
        window.selectTaskWithBundleName(QStringLiteral("HiddenTask"), QStringLiteral("open:"), arguments.get()));
    auto* other = dynamic_cast<KLDPluginTask*>(window.currentTask());
    ASSERT_TRUE(other && other != current);
    EXPECT_EQ(std::string(objc::Send<const char*>(other->task(), objc::sel_registerName("log"))),
              "init applicability willBecome didBecome open:disc ");
    // PlainTask hears that it resigns, and the call meant for HiddenTask is absent from its log.
    EXPECT_EQ(log(), "init applicability willBecome didBecome apply willResign ");
    // PlainTask is no longer the current task, so this click must add nothing to its log.
    apply->click();
    EXPECT_EQ(log(), "init applicability willBecome didBecome apply willResign ") << "the button left the task";
    window.selectPrinter(nullptr, nullptr);
}

// The disc printer: answers each settings question it was sent; counts the
// reads.
class DiscPrinterChannel final : public KLDPrintChannelProtocol {
public:
    // Hands out one queued answer per call. With none queued it still succeeds and leaves the data
    // as it was, so an empty read is not an error to the task.
    bool readData(Bytes& data, std::int32_t) override
    {
        // The lock covers the queue and the counter wherever they are used, so the test can poll
        // reads() while another thread uses the channel.
        std::lock_guard<std::mutex> hold(lock_);
        if (!answers_.empty()) {
            data.insert(data.end(), answers_.front().begin(), answers_.front().end());
            answers_.pop_front();
        }
        return true;
    }
    bool writeData(std::span<const std::uint8_t> data) override
    {
        const std::string request(reinterpret_cast<const char*>(data.data()), data.size());
        std::lock_guard<std::mutex> hold(lock_);
        // One request may hold several questions. Each is found on its own and gets its own
        // answer, queued in the order of this list and not in that of the request. The "\r" at the
        // end makes the whole variable name match.
        for (const char* variable : {"DISCOFFSETS", "DISCDIAMETERS", "DISCFACTORYOFFSETS"}) {
            const std::string question = std::string("@PJL INQUIRE ") + variable + "\r";
            if (request.find(question) == std::string::npos)
                continue;
            // Counting just one of the three variables makes a read that asks for all of them
            // count once.
            if (std::string(variable) == "DISCOFFSETS")
                ++reads_;
            // Both offset questions get the same values, TOP 47 and LEFT -28; the diameters get
            // 230 and 1170.
            const std::string values =
                std::string(variable) == "DISCDIAMETERS" ? "INNER=230\r\nOUTER=1170" : "TOP=47\r\nLEFT=-28";
            // A PJL answer repeats the command line, gives its values on lines of their own and
            // ends with a form feed, which marks its end for the reader.
            answers_.push_back("@PJL INQUIRE " + std::string(variable) + "\r\n" + values + "\r\n\f");
        }
        return true;
    }
    bool isOpen() override { return true; }
    void close() override {}
    bool open() override { return true; }
    // Each read of the settings begins with the offsets.
    int reads()
    {
        std::lock_guard<std::mutex> hold(lock_);
        return reads_;
    }

private:
    std::mutex lock_;
    std::deque<std::string> answers_;
    int reads_ = 0;
};

// A USB printer whose channel is a member: printChannel() lends a pointer that is good only while
// the printer lives, and the test reads the counter through the same member.
class DiscPrinter final : public test::StandInPrinter {
public:
    DiscPrinter()
        : StandInPrinter("MFG:Varnholt;MDL:Quenby;CMD:PCL,PJL;SN:DEMO1;S:0080c980810000000C180024B82C00214;",
                         "usb://Varnholt/Quenby?serial=DEMO1", kConnectionUSB, true)
    {
    }
    KLDPrintChannelProtocol* printChannel() override { return &channel; }
    DiscPrinterChannel channel;
};

// Parses the model configuration from the source tree, so the test follows the file as it stands
// there. Text that is no property list gives null, which the caller must check; the cast relies on
// a dictionary at the root.
TRVCFOwner<CFDictionaryRef> ShippedConfiguration()
{
    std::ifstream file(testsupport::SourcePath("data/UtilityClassic/Quenby.plist"), std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    const TRVCFOwner<CFDataRef> data(
        CFDataCreate(nullptr, reinterpret_cast<const UInt8*>(text.data()), static_cast<CFIndex>(text.size())));
    return TRVCFOwner<CFDictionaryRef>(static_cast<CFDictionaryRef>(
        CFPropertyListCreateWithData(nullptr, data, kCFPropertyListImmutable, nullptr, nullptr)));
}

// The disc task's bundle, named by the shipped model configuration: shown
// in its group, the window's apply button standing for its own; it reads
// the printer when shown and again when the window reports a status
// change, but not when the monitor restarts after its own read.
TEST(ClassicTasksTest, TheDiscTaskBundleFollowsThePrinter)
{
    test::WindowTestApplication();
    Application application(true);
    application.addSupport(BundleOf(DISC_TASK));
    appkit::NSUserDefaults defaults(CFSTR("com.qv.tests.classic-tasks"));
    defaults.setObject(nullptr, CFSTR("lastTask"));
    defaults.setObject(nullptr, CFSTR("AdvancedMode"));
    Host host;
    KLDUtilityWindowController window(host, TaskBundleLoader(application.bundle()), defaults);
    auto owned = std::make_unique<DiscPrinter>();
    // Taken before the move: ownership passes to the window but the printer itself stays at its
    // address, so the test can still reach its channel.
    DiscPrinter& printer = *owned;
    const TRVCFOwner<CFDictionaryRef> configuration = ShippedConfiguration();
    ASSERT_TRUE(configuration);
    window.selectPrinter(std::move(owned), configuration.get());

    auto* task = dynamic_cast<KLDPluginTask*>(window.currentTask());
    ASSERT_NE(task, nullptr);
    EXPECT_EQ(task->bundleName(), QStringLiteral("DiscPrintingSettingsTask"));
    ASSERT_NE(window.taskTree().rootNode(), nullptr);
    EXPECT_EQ(window.taskTree().rootNode()->subitems().at(0)->groupCode(), 1u) << "the printer settings group";
    QWidget* page = task->taskView();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->parentWidget(), window.taskViewContainer());
    QAbstractButton* own = nullptr;
    // The page's own apply button is known only by its title, which the window's button has taken
    // over. The search goes through nested widgets and includes hidden ones, as this button is.
    for (QAbstractButton* button : page->findChildren<QAbstractButton*>())
        if (button->text() == window.applyButton()->text())
            own = button;
    ASSERT_NE(own, nullptr) << "the window's button takes the title of the task's own";
    EXPECT_TRUE(own->isHidden());

    // Shown: the printer is idle, the task reads its values.
    ASSERT_TRUE(QTest::qWaitFor([&] { return printer.channel.reads() == 1 && !task->isBusy(); }, 10000))
        << printer.channel.reads() << " reads";
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.applyButton()->isEnabled(); }, 2000));
    EXPECT_TRUE(own->isEnabled());
    // Switched off and on again directly, to show that the window's button follows; it must be on
    // again for the steps below.
    own->setEnabled(false);
    EXPECT_FALSE(window.applyButton()->isEnabled()) << "the window's button follows the task's own";
    own->setEnabled(true);
    ASSERT_NE(window.statusMonitor(), nullptr);
    // The quiet time below is worth measuring only once the monitor runs again after the read.
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.statusMonitor()->isStarted(); }, 2000));
    QTest::qWait(1500);  // a task hears a change after 1 s
    // The 1.5 s wait is longer than the 1 s delay, so a notice caused by the restart would have
    // led to a second read by now.
    EXPECT_EQ(printer.channel.reads(), 1) << "the monitor's pause and restart for the read are no change";

    // A change the monitor reports: the task reads again, once.
    window.statusPane().deviceStatusDidChange(true, false, false);
    ASSERT_TRUE(QTest::qWaitFor([&] { return printer.channel.reads() == 2 && !task->isBusy(); }, 10000));
    QTest::qWait(1500);  // a task hears a change after 1 s
    // The second read is over, so a further count here would mean that a read sets off the next
    // one.
    EXPECT_EQ(printer.channel.reads(), 2);
    // The window owns the printer and the task; neither the reference nor the pointer may be used
    // after this.
    window.selectPrinter(nullptr, nullptr);
}

// A channel whose reads bring the queued blocks, one per read.
class Blocks final : public KLDPrintChannelProtocol {
public:
    // The timeout is noted before anything else, so the vector's size is the number of reads,
    // those without data included.
    bool readData(Bytes& data, std::int32_t timeout) override
    {
        timeouts.push_back(timeout);
        // With the queue empty, failAtEnd chooses between a success without data and a failure,
        // which the transport's read must report as 0 and -1.
        if (blocks.empty())
            return !failAtEnd;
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

// The printer for the transport test: its ID string holds the model and serial number the test
// expects, and its channel is open to the test for queuing blocks and looking at what was written.
class WithChannel final : public test::StandInPrinter {
public:
    WithChannel()
        : StandInPrinter("MFG:Varnholt;MDL:Quenby;SN:S7;", "usb://Varnholt/Quenby?serial=S7", kConnectionUSB, true)
    {
    }
    KLDPrintChannelProtocol* printChannel() override { return &channel; }
    Blocks channel;
};

TEST(ClassicTasksTest, TheTransportHandsOutEachReadInTheCallersPieces)
{
    WithChannel printer;
    KLDTaskTransport transport(&printer);
    // The three strings come from the ID text given to the printer: all of it, its MDL field and
    // its SN field.
    EXPECT_EQ(transport.deviceIDString(), "MFG:Varnholt;MDL:Quenby;SN:S7;");
    EXPECT_EQ(transport.modelName(), "Quenby");
    EXPECT_EQ(transport.serialNumber(), "S7");
    EXPECT_EQ(transport.connectionType(), kConnectionUSB);
    kld::KLDPrintChannel* channel = transport.printChannel();
    ASSERT_NE(channel, nullptr);
    ASSERT_TRUE(channel->write("req", 3, 10.0));
    EXPECT_EQ(printer.channel.written, "req");

    printer.channel.blocks = {"0123456789", "ab"};
    std::string got;
    char buffer[4];
    // With a buffer of 4 the first block comes out as 4, 4 and 2 bytes and the second as 2; a
    // piece does not join the end of one block to the start of the next. The empty read that
    // follows returns 0 and ends the loop.
    for (long n; (n = channel->read(buffer, sizeof buffer, 0.25)) > 0;)
        got.append(buffer, static_cast<std::size_t>(n));
    EXPECT_EQ(got, "0123456789ab") << "nothing past the caller's capacity is lost";
    EXPECT_EQ(printer.channel.timeouts.front(), 250000) << "microseconds";
    // One read for each block and one that found nothing; the pieces of "0123456789" after the
    // first came from the kept bytes.
    EXPECT_EQ(printer.channel.timeouts.size(), 3u) << "a new read only once the last is handed out";
    // 1e12 s would be 1e18 microseconds, far above the limit of 2147483647. The queue is empty, so
    // the result does not matter here.
    channel->read(buffer, sizeof buffer, 1e12);
    EXPECT_EQ(printer.channel.timeouts.back(), INT32_MAX) << "a long wait stays within the library's range";

    printer.channel.failAtEnd = true;
    // The loop has used up the kept bytes, so this call reaches the channel, which now fails
    // without data.
    EXPECT_EQ(channel->read(buffer, sizeof buffer, 0.001), -1);
    // A transport may be made without a connection: its calls then answer with nothing, and
    // reconnect fails since there is no device ID to get.
    KLDTaskTransport none(nullptr);
    EXPECT_EQ(none.deviceIDString(), std::nullopt);
    EXPECT_EQ(none.printChannel(), nullptr);
    EXPECT_EQ(none.reconnect(), kld::KLDTransport::kReconnectFailed);
}

}  // namespace
}  // namespace kldclassic
