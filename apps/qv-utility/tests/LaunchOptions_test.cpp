// A launch action becomes the task to select and the call it gets, through
// the model's "actionsMap"; the call is checked against the task's
// operation when it is made. And where the window's web links lead.
#include <gtest/gtest.h>

#include <CoreFoundation/CFData.h>
#include <CoreFoundation/CFNotificationCenter.h>
#include <CoreFoundation/CFPropertyList.h>
#include <CoreFoundation/CFString.h>
#include <CoreFoundation/TRVCFOwner.h>
#include <KLDCommonLib/KLDFunctions.h>
#include <objcruntime/Invocation.h>

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <cstdlib>
#include <string>
#include <vector>

#include "KLDConfig.h"
#include "KLDLaunchActions.h"
#include "KLDUnhideKeys.h"
#include "KLDUtilityWindowController.h"
#include "KLDWebLinks.h"
#include "TestApplication.h"

namespace kld::utility {

namespace {

// Runs launch actions, typed key sequences and web links through a utility window and checks what
// comes out. The launch test loads a property list as the window's model configuration, applies
// one option set per table row, then invokes the selected task's call on a recording object that
// joins its arguments into one string. The key test feeds keys with made-up times and compares the
// posted sequences. Both listen on the local notification center with a pointer to a stack
// variable as observer, so each removes its observer before it returns. The link test checks the
// resolved address first and then the program started with it.
struct TaskPrincipal : objc::Object {
    std::vector<std::string> calls;
    static std::string Text(const void* value)
    {
        char buffer[32] = {};
        CFStringGetCString(static_cast<CFStringRef>(value), buffer, sizeof buffer, kCFStringEncodingUTF8);
        return buffer;
    }
    void align(const void* a, const void* b, const void* c) { calls.push_back(Text(a) + Text(b) + Text(c)); }
};

// The factory makes a TaskPrincipal, which is what allows the static_cast after
// class_createInstance in the first test. The selector must match the one spelled in
// kConfiguration; it takes three arguments, and the rows with too many or too few rely on that
// number.
OBJC_REGISTER_CLASS(gTaskPrincipal,
                    {"TestTaskPrincipal",
                     nullptr,
                     []() -> objc::Object* { return new TaskPrincipal; },
                     {},
                     {objc::Method<&TaskPrincipal::align>("align:side:arg:")}});

// The entries differ in one respect each: "align" brings two of the three arguments, "short"
// brings none, "own" has all three but no "plugin", and "wrong" is a string where a dictionary
// belongs. The rows also use "other", which must stay absent here.
const char* const kConfiguration = R"(<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><dict><key>actionsMap</key><dict>
 <key>align</key><dict><key>plugin</key><string>P</string><key>invocation</key><dict>
  <key>kInvocationSelectorKey</key><string>align:side:arg:</string>
  <key>kInvocationArgumentsKey</key><array><string>A</string><string>B</string></array></dict></dict>
 <key>short</key><dict><key>plugin</key><string>P</string><key>invocation</key><dict>
  <key>kInvocationSelectorKey</key><string>align:side:arg:</string></dict></dict>
 <key>own</key><dict><key>invocation</key><dict>
  <key>kInvocationSelectorKey</key><string>align:side:arg:</string>
  <key>kInvocationArgumentsKey</key><array><string>X</string><string>Y</string><string>Z</string></array></dict></dict>
 <key>wrong</key><string>P</string>
</dict></dict></plist>)";

// The observer pointer is the test's own int, so a post shows up in the count without any global
// state.
void CountSelection(CFNotificationCenterRef, void* observer, CFStringRef, const void*, CFDictionaryRef)
{
    ++*static_cast<int*>(observer);
}

TEST(LaunchOptionsTest, AnActionSelectsItsTaskWithTheArgumentsAppended)
{
    TestApplication();
    // The length leaves out the terminating zero, so the data ends with the closing plist tag.
    TRVCFOwner<CFDataRef> data(CFDataCreate(nullptr, reinterpret_cast<const UInt8*>(kConfiguration),
                                            static_cast<CFIndex>(std::strlen(kConfiguration))));
    TRVCFOwner<CFPropertyListRef> configuration(
        CFPropertyListCreateWithData(nullptr, data, kCFPropertyListImmutable, nullptr, nullptr));
    ASSERT_TRUE(configuration);
    ObjectOwner<KLDUtilityWindowController> window(KLDUtilityWindowController::create(nullptr, nullptr));
    window->setModelConfiguration(static_cast<CFDictionaryRef>(configuration.get()));
    int selections = 0;
    // Naming the window as the object limits the count to notifications this window posts.
    CFNotificationCenterAddObserver(CFNotificationCenterGetLocalCenter(), &selections, CountSelection,
                                    CFSTR("SelectTask"), window.get(),
                                    CFNotificationSuspensionBehaviorDeliverImmediately);
    // Launch arguments go behind those of the entry: "A", "B" plus "C" fills the three places and
    // gives "ABC", while a further "D" makes four and the call is refused. Refusal comes only at
    // the call, so such rows still expect a selected task with an invocation. For "own" the launch
    // argument "C" is dropped and "XYZ" stays.
    const struct {
        const char* action;
        std::vector<std::string> arguments;
        const char* plugin;
        bool hasInvocation;
        const char* call;  // what the task's operation got; "" when refused
    } rows[] = {
        {"align", {"C"}, "P", true, "ABC"},   {"align", {"C", "D"}, "P", true, ""},  // one too many for the operation
        {"short", {}, "P", true, ""},                                                // too few
        {"own", {"C"}, "own", true, "XYZ"},    // without "plugin": the entry's call unchanged
        {"other", {"C"}, "other", false, ""},  // no entry: the task of that name
        {"wrong", {"C"}, "wrong", false, ""},  // an entry of the wrong type counts as none
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.action);
        // Compared per row, so exactly one notification is required each time, even for the second
        // "align" row, which selects the same task again.
        const int before = selections;
        KLDLaunchOptions options;
        options.action = row.action;
        options.actionArguments = row.arguments;
        window->launchActions().applyLaunchOptions(options);
        EXPECT_EQ(selections, before + 1);
        ASSERT_TRUE(window->launchActions().selectedTask());
        EXPECT_EQ(window->launchActions().selectedTask()->pluginName, row.plugin);
        // This has to be an ASSERT: the code below dereferences the invocation whenever the row
        // says there is one.
        ASSERT_EQ(window->launchActions().selectedTask()->invocation != nullptr, row.hasInvocation);
        if (!row.hasInvocation)
            continue;
        // A new object for each row keeps the calls of earlier rows out of the comparison.
        ObjectOwner<TaskPrincipal> task(static_cast<TaskPrincipal*>(objc::class_createInstance(gTaskPrincipal)));
        // Whatever is written to stderr during the call is held back and shown only if the check
        // of the result fails. The capture must be ended by GetCapturedStderr before the next row
        // starts another.
        testing::internal::CaptureStderr();
        const bool invoked = window->launchActions().selectedTask()->invocation->invokeWithTarget(task.get());
        const std::string refusal = testing::internal::GetCapturedStderr();
        EXPECT_EQ(invoked, *row.call != 0) << refusal;
        // A refused call must also leave no trace: the expected list is then empty, so a call made
        // with the wrong arguments fails here even if it reports false.
        EXPECT_EQ(task->calls, *row.call ? std::vector<std::string>{row.call} : std::vector<std::string>{});
    }
    CFNotificationCenterRemoveEveryObserver(CFNotificationCenterGetLocalCenter(), &selections);
}

void RecordSequence(CFNotificationCenterRef, void* observer, CFStringRef, const void*, CFDictionaryRef userInfo)
{
    // A post without user info or without the key is recorded as "?", so it spoils the comparison
    // instead of crashing or passing unnoticed.
    auto sequence =
        static_cast<CFStringRef>(userInfo ? CFDictionaryGetValue(userInfo, CFSTR("UnhideSequence")) : nullptr);
    static_cast<std::vector<std::string>*>(observer)->push_back(sequence ? TaskPrincipal::Text(sequence) : "?");
}

TEST(LaunchOptionsTest, KeysTypedWithOptionMakeTheUnhideSequence)
{
    TestApplication();
    ObjectOwner<KLDUtilityWindowController> window(KLDUtilityWindowController::create(nullptr, nullptr));
    std::vector<std::string> posted;
    CFNotificationCenterAddObserver(CFNotificationCenterGetLocalCenter(), &posted, RecordSequence, CFSTR("UnhideTask"),
                                    window.get(), CFNotificationSuspensionBehaviorDeliverImmediately);
    const Qt::KeyboardModifiers option = Qt::AltModifier;
    // Each step: a key (modifiers, character, time) or, with no
    // character, a change of the modifier flags.
    struct Step {
        Qt::KeyboardModifiers modifiers;
        const char* characters;
        // Seconds, handed to keyDown as they are, so the time limit is tested without waiting.
        double time;
    };
    // Each accepted key posts the sequence so far, hence four keys give four strings. The limit
    // counts from the first key, not the previous one: "d" at 12.9 is 2.9 s after "a" and still
    // joins, while at 13 it is exactly 3 s and begins anew, though only 1 s after "c". Keys typed
    // with another modifier or without Option post nothing.
    const struct {
        const char* what;
        std::vector<Step> steps;
        std::vector<std::string> posted;
    } rows[] = {
        {"within 3 s",
         {{option, "a", 10}, {option, "b", 11}, {option, "c", 12}, {option, "d", 12.9}},
         {"a", "ab", "abc", "abcd"}},
        {"a key 3 s or more after the start restarts it",
         {{option, "a", 10}, {option, "b", 11}, {option, "c", 12}, {option, "d", 13}},
         {"a", "ab", "abc", "d"}},
        {"Option let go between the keys",
         {{option, "a", 10}, {Qt::NoModifier, nullptr, 10.5}, {option, "b", 11}},
         {"a", "b"}},
        {"another modifier discards it",
         {{option, "a", 10},
          {option | Qt::ShiftModifier, nullptr, 10.2},
          {option | Qt::ShiftModifier, "b", 10.4},
          {option, "c", 11}},
         {"a", "c"}},
        {"a key without Option discards it",
         {{option, "a", 10}, {Qt::NoModifier, "x", 10.5}, {option, "b", 11}},
         {"a", "b"}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        posted.clear();
        // Letting go of all modifiers drops the sequence left by the previous row. Without it the
        // first row's "abcd" could run on into the next, whose times start again at 10.
        window->keys().flagsChanged(Qt::NoModifier);
        for (const Step& step : row.steps) {
            if (step.characters)
                window->keys().keyDown({step.modifiers, QString::fromLatin1(step.characters), step.time});
            else
                window->keys().flagsChanged(step.modifiers);
        }
        EXPECT_EQ(posted, row.posted);
    }
    // The window hands its keys over: the key's own character.
    posted.clear();
    window->keys().flagsChanged(Qt::NoModifier);
    // Goes through the window's Qt event handling instead of calling keys() directly. A click is a
    // press and a release, and the single expected entry shows that the release posts nothing.
    QTest::keyClick(window->window(), Qt::Key_Q, Qt::AltModifier);
    EXPECT_EQ(posted, std::vector<std::string>{"q"});
    CFNotificationCenterRemoveEveryObserver(CFNotificationCenterGetLocalCenter(), &posted);
}

TEST(LaunchOptionsTest, WebLinks)
{
    const QString base = QStringLiteral("http://127.0.0.1:8080");
    // A link with its own scheme stays as it is, and a path is joined to the base. The same path
    // with an "ews" base gives an empty address, as does an empty link with a good base.
    const struct {
        const char* link;
        const char* base;
        const char* url;  // "" for nothing opened
    } rows[] = {
        {"file:///usr/share/doc/manual.html", "http://127.0.0.1:8080", "file:///usr/share/doc/manual.html"},
        {"/status.html", "http://127.0.0.1:8080", "http://127.0.0.1:8080/status.html"},
        {"https://example.com/support", "http://127.0.0.1:8080", "https://example.com/support"},
        {"/status.html", "ews://127.0.0.1", ""},
        {"", "http://127.0.0.1:8080", ""},
    };
    for (const auto& row : rows)
        EXPECT_EQ(KLDWebPageURL(row.link, row.base).toString(), row.url) << row.link;

    // Opened through the user's program, which gets the address as it is.
    TestApplication();
    QTemporaryDir dir;
    const QString record = dir.filePath("opened");
    const QString opener = dir.filePath("opener.sh");
    QFile script(opener);
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    // The doubled backslash leaves \n for the shell's printf to turn into the line end that the
    // wait below looks for. Appending with >> means a second start of the program would show as a
    // second line.
    script.write(QStringLiteral("#!/bin/sh\nprintf '%s\\n' \"$1\" >> '%1'\n").arg(record).toUtf8());
    // Closing writes out the buffered text, so the shell finds the complete script.
    script.close();
    script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    setenv("TRV_URL_OPENER", opener.toLocal8Bit().constData(), 1);
    // The refused link goes first; had it started the program, its line would also land in the
    // record and upset the final comparison.
    EXPECT_FALSE(KLDOpenWebPage("/x.html", "ews://127.0.0.1"));
    EXPECT_TRUE(KLDOpenWebPage("/status.html", base));
    // The shell makes the record before it writes the line: wait for the
    // whole line, not for the file.
    const auto recorded = [&record] {
        // Until the script has run there is no file, and the empty result simply keeps the loop
        // waiting.
        QFile file(record);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    QElapsedTimer waited;
    waited.start();
    // Events are processed in turns of up to 20 ms. After 5 s the loop gives up, and the last
    // comparison then reports the missing line instead of the test hanging.
    while (!recorded().endsWith('\n') && waited.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    unsetenv("TRV_URL_OPENER");
    EXPECT_EQ(recorded(), "http://127.0.0.1:8080/status.html\n");
}

}  // namespace

}  // namespace kld::utility
