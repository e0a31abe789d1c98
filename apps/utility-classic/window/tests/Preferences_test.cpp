// The preferences panel: its first state, what it stores and announces, how
// its check box follows announcements, and the application's answer to an
// advanced mode change that the window's change guard refuses.
#include <gtest/gtest.h>

#include <CoreFoundation/CFNotificationCenter.h>
#include <CoreFoundation/TRVCFOwner.h>

#include <QCheckBox>
#include <QLineEdit>
#include <QSlider>
#include <QWidget>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "AppKit/NSAlert.h"
#include "AppKit/NSUserDefaults.h"
#include "AppKit/Sheet.h"
#include "UtilityClassicWindow/KLDClassicApplication.h"
#include "UtilityClassicWindow/KLDPreferencesController.h"
#include "WindowTesting.h"

namespace kldclassic {
namespace {

// What the change notifications carried: the key and its value as an integer.
struct Heard {
    std::string key;
    long long value;
    // Lets a whole list of announcements be compared at once, which checks order and number along
    // with the contents.
    bool operator==(const Heard&) const = default;
};

// Collects the announcements for as long as it exists. Its own address is registered as the
// observer, so an instance has to stay where it was made.
class Listener {
public:
    Listener()
    {
        // The null object means announcements from any sender are received. The callback is a
        // plain C function, which is why it is static and gets the instance back as the observer
        // argument.
        CFNotificationCenterAddObserver(CFNotificationCenterGetLocalCenter(), this, Record,
                                        CFSTR("KLDUserDefaultsDidChangeNotification"), nullptr,
                                        CFNotificationSuspensionBehaviorDeliverImmediately);
    }
    // The centre outlives the listener and would go on calling Record with a dangling pointer.
    ~Listener() { CFNotificationCenterRemoveEveryObserver(CFNotificationCenterGetLocalCenter(), this); }
    std::vector<Heard> heard;

private:
    static void Record(CFNotificationCenterRef, void* observer, CFStringRef, const void* object,
                       CFDictionaryRef userInfo)
    {
        auto* self = static_cast<Listener*>(observer);
        // A fatal assertion here leaves just this callback. The test itself runs on, marked as
        // failed.
        ASSERT_EQ(object, nullptr);
        // This has to hold before the next call, which writes every key and value of the
        // dictionary into the space for one of each.
        ASSERT_EQ(CFDictionaryGetCount(userInfo), 1) << "exactly the changed key";
        const void* key = nullptr;
        const void* value = nullptr;
        CFDictionaryGetKeysAndValues(userInfo, &key, &value);
        long long number = -1;
        // Core Foundation keeps booleans and numbers as separate types, and each needs its own
        // getter. True is recorded as 1 and false as 0.
        if (CFGetTypeID(value) == CFBooleanGetTypeID())
            number = CFBooleanGetValue(static_cast<CFBooleanRef>(value)) ? 1 : 0;
        else
            CFNumberGetValue(static_cast<CFNumberRef>(value), kCFNumberLongLongType, &number);
        // Room for the keys used here: "NumberOfRecents" takes 16 bytes with its terminator.
        char text[64] = {};
        CFStringGetCString(static_cast<CFStringRef>(key), text, sizeof text, kCFStringEncodingUTF8);
        self->heard.push_back({text, number});
    }
};

class PreferencesTest : public ::testing::Test {
protected:
    // Clears the keys that the panel and the window read, so each test begins as if nothing had
    // ever been set.
    void SetUp() override
    {
        test::WindowTestApplication();
        defaults.setObject(nullptr, CFSTR("AdvancedMode"));
        defaults.setObject(nullptr, CFSTR("NumberOfRecents"));
        defaults.setObject(nullptr, CFSTR("lastTask"));
        defaults.setObject(nullptr, CFSTR("Recent Printers"));
    }

    // A missing entry counts as off. The pointer is tested first because CFEqual must not be given
    // null, and the owner releases the copy on return.
    bool storedAdvancedMode() const
    {
        const TRVCFOwner<CFPropertyListRef> stored(defaults.copyObjectForKey(CFSTR("AdvancedMode")));
        return stored.get() && CFEqual(stored.get(), kCFBooleanTrue);
    }

    appkit::NSUserDefaults defaults{CFSTR("com.qv.tests.classic-preferences")};
};

TEST_F(PreferencesTest, StoresAndAnnouncesOnlyRealChanges)
{
    KLDPreferencesController preferences(defaults);
    // With nothing stored the mode is off and the number of recent printers is 10.
    EXPECT_FALSE(preferences.advancedCheck()->isChecked());
    EXPECT_EQ(preferences.recentField()->text(), "10");
    EXPECT_EQ(preferences.recentSlider()->value(), 10);

    Listener listener;
    // The slider already stands at 10, and Qt emits no change for an equal value.
    preferences.recentSlider()->setValue(10);
    preferences.recentField()->setText("10");
    // setText doesn't emit editingFinished, so the end of typing is signalled by hand. The panel
    // has to notice by itself that 10 is no change.
    emit preferences.recentField()->editingFinished();
    EXPECT_TRUE(listener.heard.empty()) << "the stored value is no change";
    preferences.recentSlider()->setValue(3);
    EXPECT_EQ(preferences.recentField()->text(), "3");
    preferences.recentField()->setText("20");
    emit preferences.recentField()->editingFinished();
    EXPECT_EQ(preferences.recentSlider()->value(), 20);
    // One announcement for each change and no echo: typing 20 also moves the slider, but that move
    // doesn't announce the number a second time.
    EXPECT_EQ(listener.heard, (std::vector<Heard>{{"NumberOfRecents", 3}, {"NumberOfRecents", 20}}));
    const TRVCFOwner<CFPropertyListRef> count(defaults.copyObjectForKey(CFSTR("NumberOfRecents")));
    int stored = 0;
    ASSERT_NE(count.get(), nullptr);
    CFNumberGetValue(static_cast<CFNumberRef>(count.get()), kCFNumberIntType, &stored);
    EXPECT_EQ(stored, 20);

    // The check box flips the stored mode, and shows it through the announcement.
    listener.heard.clear();
    // The first click takes the mode from off to on, the second back again. The checks follow
    // directly because the local centre delivers an announcement before the post returns.
    preferences.advancedCheck()->click();
    EXPECT_TRUE(storedAdvancedMode());
    EXPECT_TRUE(preferences.advancedCheck()->isChecked());
    preferences.advancedCheck()->click();
    EXPECT_FALSE(storedAdvancedMode());
    EXPECT_FALSE(preferences.advancedCheck()->isChecked());
    EXPECT_EQ(listener.heard, (std::vector<Heard>{{"AdvancedMode", 1}, {"AdvancedMode", 0}}));

    // Another poster's announcement: the mode moves the box, a count leaves the panel.
    PostUserDefaultsDidChange(CFSTR("AdvancedMode"), kCFBooleanTrue);
    EXPECT_TRUE(preferences.advancedCheck()->isChecked());
    const int five = 5;
    const TRVCFOwner<CFNumberRef> number(CFNumberCreate(nullptr, kCFNumberIntType, &five));
    PostUserDefaultsDidChange(CFSTR("NumberOfRecents"), number.get());
    // The announced 5 belongs to the other key, so it must neither touch the box nor replace the
    // 20 in the field.
    EXPECT_TRUE(preferences.advancedCheck()->isChecked());
    EXPECT_EQ(preferences.recentField()->text(), "20");
    // An announcement may come without a dictionary. The check is that the call returns normally.
    preferences.processDefaultsChange(&preferences, nullptr);
}

// Leaving advanced mode while an advanced task has unsaved changes: Cancel
// puts the mode and the check box back; Continue lists the tasks again.
TEST_F(PreferencesTest, AGuardedAdvancedModeChangeIsUndoneOnCancel)
{
    // Stored before the utility is made, so that the advanced task is listed from the beginning.
    defaults.setObject(kCFBooleanTrue, CFSTR("AdvancedMode"));
    std::vector<test::FakeTask*> made;
    KLDClassicEnvironment environment;
    // Keeps a plain pointer to each task before handing over ownership. They are in loading order:
    // made[0] is "Expert" and made[1] is "Plain".
    environment.taskLoader = [&made](const QString& name, KLDPrinterConnectionProtocol*) {
        test::TaskTraits traits(name == "Expert" ? "Expert" : "Plain", 0);
        if (name == "Expert")
            traits.advancedOnly();
        auto task = std::make_unique<test::FakeTask>(name, traits);
        made.push_back(task.get());
        return std::unique_ptr<KLDTask>(std::move(task));
    };
    KLDClassicApplication utility(defaults, std::move(environment));
    // Makes the window directly, without a launch or its delay.
    utility.createWindow();
    KLDUtilityWindowController& window = *utility.windowController();
    TRVCFOwner<CFMutableArrayRef> plugins(CFArrayCreateMutable(nullptr, 0, &kCFTypeArrayCallBacks));
    for (CFStringRef name : {CFSTR("Expert"), CFSTR("Plain")}) {
        const void* keys[] = {CFSTR("Name")};
        const void* values[] = {name};
        const TRVCFOwner<CFDictionaryRef> entry(CFDictionaryCreate(
            nullptr, keys, values, 1, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks));
        // The array retains the entry, so the owner may release its reference at the end of each
        // pass.
        CFArrayAppendValue(plugins.get(), entry.get());
    }
    const void* keys[] = {CFSTR("Plugins")};
    const void* values[] = {plugins.get()};
    const TRVCFOwner<CFDictionaryRef> description(
        CFDictionaryCreate(nullptr, keys, values, 1, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks));
    window.selectPrinter(std::make_unique<test::Device>(), description.get());
    ASSERT_EQ(made.size(), 2u);
    // Both tasks are in group 0, so the first one loaded is also the first in the list and gets
    // selected.
    ASSERT_EQ(window.currentTask(), made[0]);
    made[0]->changed = true;

    KLDPreferencesController& preferences = utility.preferences();
    ASSERT_TRUE(preferences.advancedCheck()->isChecked());
    // The click turns the mode off and announces it, and the application then asks the window's
    // guard. The sheet doesn't block, so the click returns while the question is still open.
    preferences.advancedCheck()->click();
    QWidget* sheet = appkit::AttachedSheet(window.window());
    ASSERT_NE(sheet, nullptr) << "the advanced task has unsaved changes";
    // The alternate answer is Cancel, the default answer further down is Continue.
    appkit::EndSheet(sheet, appkit::NSAlertAlternateReturn);
    EXPECT_TRUE(storedAdvancedMode()) << "Cancel puts the mode back";
    EXPECT_TRUE(preferences.advancedCheck()->isChecked());
    EXPECT_EQ(window.currentTask(), made[0]);

    // The task is still marked as changed, so the same click asks again. This also shows that the
    // cancelled round left nothing behind.
    preferences.advancedCheck()->click();
    sheet = appkit::AttachedSheet(window.window());
    ASSERT_NE(sheet, nullptr);
    appkit::EndSheet(sheet, appkit::NSAlertDefaultReturn);
    EXPECT_FALSE(storedAdvancedMode());
    EXPECT_FALSE(preferences.advancedCheck()->isChecked());
    EXPECT_EQ(window.currentTask(), made[1]) << "the advanced task is no longer listed";
    // The pointer serves just as a key for the search. Being unselected is not enough, the task
    // has to be gone from the tree.
    EXPECT_EQ(window.taskTree().nodeForTask(made[0]), nullptr);
}

}  // namespace
}  // namespace kldclassic
