// The controller tree of a window from its description, and the main host's
// panes: the devices pane stays 241 points wide, hides and comes back with
// the tasks pane's share, and the window asks for the size of what shows.
#include <gtest/gtest.h>

#include <CoreFoundation/CFArray.h>
#include <CoreFoundation/CFNumber.h>
#include <CoreFoundation/CFString.h>
#include <CoreFoundation/TRVCFOwner.h>
#include <KLDCommonLib/KLDFunctions.h>

#include <QApplication>
#include <QTemporaryDir>
#include <QFile>
#include <QTest>

#include <string>
#include <vector>

#include "KLDControllerTree.h"
#include "KLDMainHostController.h"
#include "TestApplication.h"

namespace kld::utility {

namespace {

// Counts constructions, not successes: a pane that refuses its parameters has already been
// counted, while one in a subtree left out is not made at all. The test that reads it sets it to 0
// before building a tree.
int gPanesMade = 0;

// A pane that wants the size its parameters give ("Width", "Height") and
// refuses to work when "Refuse" is set.
struct TestPaneController : KLDBaseViewController {
    std::string name;
    double wantedWidth = 0, wantedHeight = 0;

    TestPaneController() { ++gPanesMade; }
    bool initWithParameters(CFDictionaryRef parameters) override
    {
        if (!KLDBaseViewController::initWithParameters(parameters) || !parameters)
            return false;
        if (CFDictionaryGetValue(parameters, CFSTR("Refuse")))
            return false;
        // Zeroed so that a missing Name leaves an empty string. With 32 bytes a name can have at
        // most 31 bytes of UTF-8 before the terminator.
        char buffer[32] = {};
        if (auto text = static_cast<CFStringRef>(CFDictionaryGetValue(parameters, CFSTR("Name"))))
            CFStringGetCString(text, buffer, sizeof buffer, kCFStringEncodingUTF8);
        name = buffer;
        wantedWidth = Number(parameters, CFSTR("Width"));
        wantedHeight = Number(parameters, CFSTR("Height"));
        return true;
    }
    appkit::Size wantedViewSize() override { return {wantedWidth, wantedHeight}; }
    // A missing key gives 0, so a pane without Width or Height wants no room.
    static double Number(CFDictionaryRef parameters, CFStringRef key)
    {
        double value = 0;
        if (auto number = static_cast<CFNumberRef>(CFDictionaryGetValue(parameters, key)))
            CFNumberGetValue(number, kCFNumberDoubleType, &value);
        return value;
    }
};

// The tree finds classes by the string in a description's ControllerClass, so this name has to
// match the one Pane() writes.
OBJC_REGISTER_CLASS(
    gTestPane,
    {"TestPaneController", "KLDBaseViewController", []() -> objc::Object* { return new TestPaneController; }, {}, {}});

// Not a controller at all.
OBJC_REGISTER_CLASS(gTestNotAController,
                    {"TestNotAController", nullptr, []() -> objc::Object* { return new objc::Object; }, {}, {}});

// Counts the requests to fit the window to its content and carries none of them out, so the
// content keeps the size the test gave it.
struct TestWindowHost : KLDControllerWindowHost {
    int adjusted = 0;
    void adjustWindowSize() override { ++adjusted; }
    const void* utilityWindowController() override { return this; }
    void updateKeyViewLoop() override {}
    void childControllerWillChangeViewSizeTo(KLDBaseViewController*, appkit::Size) override {}
};

// A description of one pane. The text in more goes unescaped into the parameters dictionary after
// Height, so it has to be whole key and value pairs, such as the Refuse key followed by true.
std::string Pane(const char* name, int width = 241, int height = 400, const char* more = "")
{
    return std::string("<dict><key>ControllerClass</key><string>TestPaneController</string>"
                       "<key>ControllerParameters</key><dict><key>Name</key><string>") +
        name + "</string><key>Width</key><integer>" + std::to_string(width) + "</integer><key>Height</key><integer>" +
        std::to_string(height) + "</integer>" + more + "</dict></dict>";
}

std::string Host(const std::string& className, const std::string& children)
{
    return "<dict><key>ControllerClass</key><string>" + className + "</string><key>SubControllers</key><array>" +
        children + "</array></dict>";
}

std::string Plist(const std::string& body)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">" + body + "</plist>\n";
}

// What the tree shows: a pane by its name, a two-pane controller as
// [first|last], "-" for an empty holder.
std::string Shown(KLDBaseViewController* controller)
{
    if (!controller)
        return "-";
    if (auto* pane = dynamic_cast<TestPaneController*>(controller))
        return pane->name;
    // A main host takes this branch as well, since it is a two-pane controller. A nested one
    // recurses, which gives texts such as [[A|C]|B].
    if (auto* split = dynamic_cast<KLDSplittedViewController*>(controller)) {
        auto side = [&](int holder) {
            return split->shownView(holder) ? Shown(split->controllerForHolder(holder)) : std::string("-");
        };
        return "[" + side(KLDSplittedViewController::kHolder1) + "|" + side(KLDSplittedViewController::kHolder2) + "]";
    }
    return "?";
}

// Builds a tree from a property list in a real widget. The root is declared last and so released
// before the widget and the host it was installed on.
struct Window {
    QApplication& application = TestApplication();
    QWidget content;
    TestWindowHost host;
    ObjectOwner<KLDBaseViewController> root;

    explicit Window(const std::string& plist, int width = 800, int height = 500)
    {
        // The folder goes away when the constructor returns, so the schema has to be read from the
        // file before that.
        QTemporaryDir dir;
        const QString path = dir.filePath("ControllersSchema.plist");
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(plist.data(), static_cast<qint64>(plist.size()));
        file.close();
        TRVCFOwner<CFDictionaryRef> schema(KLDCopyControllersSchemaAtPath(path));
        content.resize(width, height);
        content.show();
        // Text that gives no schema leaves root null. main() then returns null as well, and
        // devicesWidth() must not be called.
        if (schema) {
            const void* element = schema.get();
            TRVCFOwner<CFArrayRef> descriptions(CFArrayCreate(nullptr, &element, 1, &kCFTypeArrayCallBacks));
            root.reset(KLDInstallRootController(descriptions, &content, &host));
        }
        // Lets the pending show and resize events run, so that the widths read afterwards are the
        // settled ones.
        QApplication::processEvents();
    }
    KLDMainHostController* main() const { return dynamic_cast<KLDMainHostController*>(root.get()); }
    int devicesWidth() const { return main()->splitter()->extent(main()->splitter()->firstSubview()); }
};

TEST(ControllerTreeTest, ADescriptionThatGivesNoControllerLeavesOutItsSubtree)
{
    std::vector<std::string> log;
    KLDSetLogSink([&](const std::string& line) { log.push_back(line); });
    const std::string deep = Pane("Deep");
    // panesMade tells a subtree that was skipped from one built and thrown away: Deep under an
    // unknown class is never made, which leaves 1 for B, while the refusing A is made first and
    // gives 2. In the nested row A, C and B give 3 and X is not made.
    const struct {
        const char* what;
        std::string plist;
        const char* shown;
        int panesMade;
        const char* logged;  // a part of the last log line, or ""
    } rows[] = {
        {"both panes", Plist(Host("KLDMainHostController", Pane("A") + Pane("B"))), "[A|B]", 2, ""},
        {"an unknown class and its children",
         Plist(Host("KLDMainHostController", Host("NoSuchController", deep) + Pane("B"))), "[-|B]", 1,
         "no controller class NoSuchController"},
        {"a class that is no controller",
         Plist(Host("KLDMainHostController", Host("TestNotAController", deep) + Pane("B"))), "[-|B]", 1,
         "no controller class TestNotAController"},
        {"a controller refusing its parameters",
         Plist(Host("KLDMainHostController", Pane("A", 241, 400, "<key>Refuse</key><true/>") + Pane("B"))), "[-|B]", 2,
         "TestPaneController refused its parameters"},
        {"nested two-pane controllers, a third description ignored",
         Plist(Host("KLDMainHostController",
                    Host("KLDSplittedViewController", Pane("A") + Pane("C")) + Pane("B") + Pane("X"))),
         "[[A|C]|B]", 3, ""},
        {"parameters of the wrong type",
         Plist(Host("KLDMainHostController",
                    "<dict><key>ControllerClass</key><string>TestPaneController</string>"
                    "<key>ControllerParameters</key><string>A</string></dict>" +
                        Pane("B"))),
         "[-|B]", 1, "wrong type"},
        {"a failing root leaves the window empty", Plist(Host("NoSuchRoot", Pane("A"))), "-", 0,
         "no controller class NoSuchRoot"},
        {"no property list", "not a plist", "-", 0, "holds no controller description"},
        {"a list where the description goes", Plist("<array/>"), "-", 0, "holds no controller description"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        log.clear();
        gPanesMade = 0;
        Window window(row.plist);
        EXPECT_EQ(Shown(window.root.get()), row.shown);
        EXPECT_EQ(gPanesMade, row.panesMade);
        // An empty text asks for no log line at all, which also catches needless complaints about
        // a good tree.
        if (*row.logged) {
            ASSERT_FALSE(log.empty());
            EXPECT_NE(log.back().find(row.logged), std::string::npos) << log.back();
        } else {
            EXPECT_TRUE(log.empty()) << log.front();
        }
    }
    // The pane lies under kMaxControllerDepth + 2 nested controllers, past the limit, so it is
    // never made and the log says why.
    std::string tooDeep = Pane("Bottom");
    for (int level = 0; level < kMaxControllerDepth + 2; ++level)
        tooDeep = Host("KLDSplittedViewController", tooDeep);
    log.clear();
    gPanesMade = 0;
    Window window(Plist(tooDeep));
    EXPECT_EQ(gPanesMade, 0);
    ASSERT_FALSE(log.empty());
    EXPECT_NE(log.back().find("deeper than"), std::string::npos) << log.back();
    // The sink writes to the local log, so it is taken out before that goes out of scope.
    KLDSetLogSink(nullptr);
}

// A delegate that lets either pane collapse.
struct CollapsingDelegate : KLDSplitViewDelegate {
    // Reports the one optional method this delegate answers, which is the one overridden below.
    unsigned implementedMethods() const override { return kCanCollapseSubview; }
    bool splitViewCanCollapseSubview(KLDSplitView*, QWidget*) override { return true; }
};

TEST(ControllerTreeTest, ASplitViewTakesASharePastOneAsOne)
{
    TestApplication();
    CollapsingDelegate collapsing;
    // Of 401 points the divider takes 1, which leaves 400 to share, and the percentage is the last
    // pane's part: 0.25 gives it 100 and the first pane 300. A value past 1 ends as 1, and so does
    // the one below 0, while 0 itself gives the last pane nothing.
    const struct {
        double percentage;
        bool collapsible;
        int first, last;
    } rows[] = {
        {1.5, true, 0, 400},    {1.0, true, 0, 400},  {-0.5, true, 0, 400}, {0.0, true, 400, 0},
        {0.25, true, 300, 100}, {1.5, false, 0, 400}, {0.0, false, 400, 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.percentage);
        KLDSplitView split;
        split.resize(401, 300);
        split.show();
        QApplication::processEvents();
        if (row.collapsible)
            split.setDelegate(&collapsing);
        split.resizeSubviewsToPercentage(row.percentage);
        EXPECT_EQ(split.extent(split.firstSubview()), row.first);
        EXPECT_EQ(split.extent(split.lastSubview()), row.last);
    }
}

TEST(ControllerTreeTest, TheDevicesPaneStays241WideAndHidesAsAWhole)
{
    Window window(Plist(Host("KLDMainHostController", Pane("A", 241, 400) + Pane("B", 500, 450))));
    KLDMainHostController* main = window.main();
    ASSERT_NE(main, nullptr);
    KLDSplitView* split = main->splitter();
    EXPECT_EQ(window.devicesWidth(), 241);

    // The tasks pane takes what 241 and the 1 point divider leave: 758, 358 and 559. The loop ends
    // at 801, the width the rest of the test counts on.
    for (int width : {1000, 600, 801}) {
        window.content.resize(width, 500);
        QApplication::processEvents();
        EXPECT_EQ(window.devicesWidth(), 241) << width;
        EXPECT_EQ(split->extent(split->lastSubview()), width - 242) << width;
    }

    // Collapsing is the main host's own to allow: asked from outside, a
    // share of 1 (or more) leaves the devices pane at its width.
    for (double percentage : {1.0, 1.5, 0.0, 0.9}) {
        // At 801 wide there are 800 points to share, so 0.9 would ask for a devices pane of 80 and
        // 0.0 for one of 800. Each request still ends at 241.
        split->resizeSubviewsToPercentage(percentage);
        EXPECT_EQ(window.devicesWidth(), 241) << percentage;
        EXPECT_TRUE(main->isDevicesVisible()) << percentage;
    }

    const double share = split->splitterPercentage();
    // Building the tree may have asked for a new size already, so the later count is compared with
    // this one: hiding adds 1, showing adds 1, and the resizes between them add none.
    const int adjusted = window.host.adjusted;
    main->setDevicesVisible(false);
    EXPECT_FALSE(main->isDevicesVisible());
    EXPECT_EQ(window.devicesWidth(), 0);
    EXPECT_EQ(split->splitterPercentage(), 1.0);
    window.content.resize(700, 500);
    QApplication::processEvents();
    EXPECT_EQ(window.devicesWidth(), 0) << "a hidden pane stays hidden through a resize";
    // Back at the width where share was taken, since the same 241 points are another share of 700.
    window.content.resize(801, 500);
    QApplication::processEvents();
    main->setDevicesVisible(true);
    EXPECT_TRUE(main->isDevicesVisible());
    EXPECT_EQ(window.devicesWidth(), 241);
    EXPECT_DOUBLE_EQ(split->splitterPercentage(), share);
    EXPECT_EQ(window.host.adjusted, adjusted + 2);
}

TEST(ControllerTreeTest, TheWantedSizeIsThatOfThePanesShown)
{
    // Widths add up, and the divider counts even with one pane showing. The height is that of the
    // tallest pane shown, here 450 rather than 400.
    const double t = KLDSplitView::dividerThickness();
    Window both(Plist(Host("KLDMainHostController", Pane("A", 241, 400) + Pane("B", 500, 450))));
    ASSERT_NE(both.main(), nullptr);
    const appkit::Size shown = both.main()->wantedViewSize();
    EXPECT_EQ(shown.width, t + 241 + 500);
    EXPECT_EQ(shown.height, 450);

    both.main()->setDevicesVisible(false);
    const appkit::Size tasksOnly = both.main()->wantedViewSize();
    EXPECT_EQ(tasksOnly.width, t + 500);
    EXPECT_EQ(tasksOnly.height, 450);

    Window devicesOnly(Plist(Host("KLDMainHostController", Pane("A", 241, 400))));
    ASSERT_NE(devicesOnly.main(), nullptr);
    const appkit::Size devices = devicesOnly.main()->wantedViewSize();
    EXPECT_EQ(devices.width, t + 241);
    EXPECT_EQ(devices.height, 400);
}

}  // namespace

}  // namespace kld::utility
