// A task for the tests, compiled once and linked into every test bundle,
// which registers it under its own class name (TestTaskClass.h). What it
// answers comes from its plug-in description:
// "Name", "Group", "Keywords" (array), "Hidden", "Advanced", "NotApplicable",
// "UnhideSequence"; a bundle may make it refuse its connection.
// Cues set by name: setChanged:, setBusy:, setApplyAnswer: (what apply
// reports), setDeferApply: (apply answers only on finishApply). `log`
// answers the calls it got, one word each.
#include <CoreFoundation/CFArray.h>
#include <CoreFoundation/CFDictionary.h>
#include <CoreFoundation/CFNotificationCenter.h>
#include <CoreFoundation/CFNumber.h>
#include <CoreFoundation/CFString.h>
#include <KLDTasks/KLDTaskController.h>

#include "TestTaskClass.h"

#include <QLabel>
#include <QPointer>

#include <string>

namespace kld {

namespace {

// This bundle's own copy.
bool gRefusesConnection = false;

// Reads a string entry as a QString. A null dictionary, a missing key and a value that is not a
// string all give an empty QString, so callers need no checks of their own.
QString Text(CFDictionaryRef d, const char* key)
{
    CFStringRef name = CFStringCreateWithCString(nullptr, key, kCFStringEncodingUTF8);
    CFTypeRef value = d ? CFDictionaryGetValue(d, name) : nullptr;
    // The key can go before the value is used, because the value is borrowed from the dictionary
    // and does not depend on the key.
    CFRelease(name);
    if (!value || CFGetTypeID(value) != CFStringGetTypeID())
        return {};
    char buffer[512];
    CFStringGetCString(static_cast<CFStringRef>(value), buffer, sizeof buffer, kCFStringEncodingUTF8);
    return QString::fromUtf8(buffer);
}

// Compares by pointer with the one true object, so a number 1 or a string "true" under the key
// counts as false, as do a missing key and a null dictionary.
bool Flag(CFDictionaryRef d, const char* key)
{
    CFStringRef name = CFStringCreateWithCString(nullptr, key, kCFStringEncodingUTF8);
    CFTypeRef value = d ? CFDictionaryGetValue(d, name) : nullptr;
    CFRelease(name);
    return value == kCFBooleanTrue;
}

// Answers from two sources: what it is comes out of taskConfig() on each call through Text and
// Flag, and how it behaves comes from members that a test changes through the cues. Calls that
// matter for their order leave a word in log_.
class TestTask : public KLDTaskController {
public:
    // The label may have been deleted already by a parent widget it was put into. The QPointer is
    // null then, and the delete does nothing.
    ~TestTask() override { delete view_.data(); }

    // Logs before refusing, so the word is there either way. A refusal returns before the base
    // class sees the connection.
    bool initWithPrinterConnection(objc::Object* connection) override
    {
        log_ += "init ";
        if (gRefusesConnection)
            return false;
        return KLDTaskController::initWithPrinterConnection(connection);
    }
    // The base class is called but its answer is dropped; the flag in the description alone
    // decides.
    bool checkApplicability(CFDictionaryRef description) override
    {
        log_ += "applicability ";
        KLDTaskController::checkApplicability(description);
        return !Flag(description, "NotApplicable");
    }
    bool isHidden() override { return Flag(taskConfig(), "Hidden"); }
    bool isAdvanced() override { return Flag(taskConfig(), "Advanced"); }
    QString taskName() override
    {
        const QString name = Text(taskConfig(), "Name");
        return name.isEmpty() ? KLDTaskController::taskName() : name;
    }
    // Drawn in memory, so the bundle needs no image file; a QPixmap does need the application
    // object to exist.
    QIcon taskIcon() override
    {
        QPixmap pixmap(32, 32);
        pixmap.fill(Qt::darkBlue);
        return QIcon(pixmap);
    }
    // toInt gives 0 for text that is no number, so a missing "Group", or one stored as a number
    // object, means group 0.
    int taskGroup() override { return Text(taskConfig(), "Group").toInt(); }
    // Read as one string and split at commas: "scan,,ink" gives "scan" and "ink". Blanks around a
    // word are kept, and a value of another type gives an empty list.
    QStringList searchKeywords() override { return Text(taskConfig(), "Keywords").split(',', Qt::SkipEmptyParts); }
    bool isUnhideKeySequence(const QString& sequence) override
    {
        const QString wanted = Text(taskConfig(), "UnhideSequence");
        // The end is compared, so "xyabc" matches a wanted "abc" whatever was typed before it.
        // Every string ends with the empty one, so a task without a sequence has to be ruled out
        // first.
        return !wanted.isEmpty() && sequence.endsWith(wanted);
    }
    // Made on the first request and handed out again after that. If its owner has deleted it,
    // view_ is null and the next request makes a new one.
    QWidget* taskView() override
    {
        if (!view_) {
            view_ = new QLabel(taskName());
            view_->resize(300, 200);
        }
        return view_;
    }
    void taskWillBecameActive(objc::Object*) override { record("willBecome"); }
    void taskWillResignActive() override { record("willResign"); }
    void taskDidBecameActive() override { record("didBecome"); }
    void validateControls() override { record("validate"); }
    bool isBusy() override { return busy_; }
    bool isChanged() override { return changed_; }
    // Keeps plain pointers to the delegate and userInfo, so both must live until finishApply has
    // run. Without deferral the delegate is called back before apply returns.
    void apply(objc::Object*, KLDTaskApplyDelegate* delegate, objc::Object* userInfo) override
    {
        log_ += "apply ";
        delegate_ = delegate;
        userInfo_ = userInfo;
        if (!defer_)
            finishApply();
    }

    // Cues.
    void setChanged(bool value) { changed_ = value; }
    void setBusy(bool value) { busy_ = value; }
    void setApplyAnswer(bool value) { applied_ = value; }
    void setDeferApply(bool value) { defer_ = value; }
    // Answers the pending apply, and does nothing when there is none, so a second call in a row
    // reports nothing.
    void finishApply()
    {
        if (KLDTaskApplyDelegate* delegate = delegate_) {
            // Cleared before the callback, so that an apply started from inside it can store its
            // delegate without this call wiping it out.
            delegate_ = nullptr;
            // Settled before the delegate hears of it, so isChanged already answers false during
            // the callback. A failed apply leaves the change pending.
            if (applied_)
                changed_ = false;
            delegate->taskControllerDidApplySettings(this, applied_, view_ ? view_->window() : nullptr, userInfo_);
        }
    }
    // Points into log_, so the text has to be read or copied before the next logged call or the
    // task's release.
    const char* log() { return log_.c_str(); }
    // Actions.
    void open(const void* a) { log_ += "open:" + Describe(a) + " "; }
    // For the strings "a" and "b" the log gets "openWith:a,b ".
    void openWith(const void* a, const void* b) { log_ += "openWith:" + Describe(a) + "," + Describe(b) + " "; }

private:
    // Logged, and posted on the local center as "TestTaskLifecycle" with the
    // task as object and {"event": the word}, so that a test sees the order
    // across tasks.
    void record(const char* event)
    {
        // Logged before posting, so an observer that reads the log finds this word in it already.
        log_ += std::string(event) + " ";
        CFStringRef word = CFStringCreateWithCString(nullptr, event, kCFStringEncodingUTF8);
        const void* key = CFSTR("event");
        const void* value = word;
        CFDictionaryRef info = CFDictionaryCreate(nullptr, &key, &value, 1, &kCFTypeDictionaryKeyCallBacks,
                                                  &kCFTypeDictionaryValueCallBacks);
        // The cast makes the posted address that of the objc::Object base, the pointer type tests
        // hold. The local center calls its observers before this returns, so the dictionary and
        // the word can be released right after.
        CFNotificationCenterPostNotification(CFNotificationCenterGetLocalCenter(), CFSTR("TestTaskLifecycle"),
                                             static_cast<objc::Object*>(this), info, true);
        CFRelease(info);
        CFRelease(word);
    }
    static std::string Describe(const void* value)
    {
        // Null is tested first because CFGetTypeID needs an object. Whatever is not a string shows
        // up in the log as "?".
        if (!value || CFGetTypeID(value) != CFStringGetTypeID())
            return "?";
        char buffer[128];
        CFStringGetCString(static_cast<CFStringRef>(value), buffer, sizeof buffer, kCFStringEncodingUTF8);
        return buffer;
    }

    std::string log_;
    bool changed_ = false, busy_ = false, applied_ = true, defer_ = false;
    // Not null only between apply and the answer to it; that is how finishApply knows there is
    // something to answer.
    KLDTaskApplyDelegate* delegate_ = nullptr;
    objc::Object* userInfo_ = nullptr;
    QPointer<QLabel> view_;
};

}  // namespace

// Describes the class for the runtime: its name and superclass, a function that makes an instance,
// and the selectors through which tests reach the cues. A cue is found by the selector text given
// here, so that text and the callers must agree.
objc::ClassDef MakeTestTaskClass(const char* name, bool refusesConnection)
{
    // Runs during the bundle's static initialization, before a task can exist. The variable starts
    // from a constant, so no later initializer sets it back to false.
    gRefusesConnection = refusesConnection;
    return {name,
            "KLDTaskController",
            []() -> objc::Object* { return new TestTask; },
            {},
            {objc::Method<&TestTask::setChanged>("setChanged:"), objc::Method<&TestTask::setBusy>("setBusy:"),
             objc::Method<&TestTask::setApplyAnswer>("setApplyAnswer:"),
             objc::Method<&TestTask::setDeferApply>("setDeferApply:"),
             objc::Method<&TestTask::finishApply>("finishApply"), objc::Method<&TestTask::log>("log"),
             objc::Method<&TestTask::open>("open:"), objc::Method<&TestTask::openWith>("openWith:and:")}};
}

}  // namespace kld
