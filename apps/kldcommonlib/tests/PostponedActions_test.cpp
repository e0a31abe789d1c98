// The change guard's postponed actions, step by step: each row asks for
// actions with the guard's answer and posts decisions, and the host's record
// shows what ran, what was refused and what the guard was asked.
#include <gtest/gtest.h>

#include <CoreFoundation/CFNotificationCenter.h>
#include <CoreFoundation/CoreFoundation.h>
#include <objcruntime/Runtime.h>

#include <deque>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "KLDCommonLib/KLDConstants.h"
#include "KLDCommonLib/KLDPostponedActionManager.h"

namespace kld {

namespace {

// The object an action is asked for. It is reference counted, so the test can tell from the retain
// count whether the manager still holds it.
struct Item : objc::Object {
    explicit Item(std::string n) : name(std::move(n)) {}
    std::string name;
};

// The cast is unchecked, so the actions and refusals recorded here may carry nothing but an Item
// or null.
std::string NameOf(objc::Object* object)
{
    return object ? static_cast<Item*>(object)->name : "nil";
}

// Guard parameters as text. The value must be a CFString or null, and its UTF-8 form has to fit 63
// bytes plus the terminator.
std::string TextOf(CFTypeRef value)
{
    if (!value)
        return "nil";
    char buffer[64] = {};
    CFStringGetCString(static_cast<CFStringRef>(value), buffer, sizeof buffer, kCFStringEncodingUTF8);
    return buffer;
}

// Plays both parts the manager needs: the object whose methods are called by selector, and the
// host that guards changes and hears of refusals. Everything goes into one record, so the rows
// check the order between guard questions, actions and refusals too.
struct GuardHost : objc::Object, KLDPostponedActionHost {
    std::vector<std::string> record;
    std::deque<int> answers;

    void openTask(objc::Object* object) { record.push_back("openTask: " + NameOf(object)); }
    void selectDevice(objc::Object* object) { record.push_back("selectDevice: " + NameOf(object)); }

    // The same address the test posts its decisions with, which is how the manager can tell this
    // window's decisions from those of another.
    const void* utilityWindowController() override { return this; }
    void couldNotPerformPostponedAction(objc::SEL action, objc::Object* object) override
    {
        record.push_back(std::string("refused ") + objc::sel_getName(action) + " " + NameOf(object));
    }
    int shouldAllowChangesFor(const void* asker, CFTypeRef parameters) override
    {
        // The question is recorded before it is answered, and an asker other than this host would
        // show up as "other guard".
        record.push_back(std::string(asker == static_cast<objc::Object*>(this) ? "" : "other ") + "guard " +
                         TextOf(parameters));
        // Each question uses up one answer. front() on an empty deque is undefined, so a step that
        // makes the manager ask must queue its answer first.
        int answer = answers.front();
        answers.pop_front();
        return answer;
    }
};

// Only these two selectors are registered. The closeWindow: row depends on that: the host has no
// such method, so the action is dropped without a refusal in the record.
OBJC_REGISTER_CLASS(gGuardHost,
                    {"PostponedActionsTestHost",
                     nullptr,
                     []() -> objc::Object* { return new GuardHost(); },
                     {},
                     {objc::Method<&GuardHost::openTask>("openTask:"),
                      objc::Method<&GuardHost::selectDevice>("selectDevice:")}});

// The caller owns the returned string and must release it.
CFStringRef Name(std::string_view name)
{
    return CFStringCreateWithBytes(nullptr, reinterpret_cast<const UInt8*>(name.data()),
                                   static_cast<CFIndex>(name.size()), kCFStringEncodingUTF8, false);
}

// The local center calls its observers before the post returns, so whatever a decision sets off is
// already in the record when the next step starts.
void Post(std::string_view name, const void* object)
{
    CFStringRef cfName = Name(name);
    CFNotificationCenterPostNotification(CFNotificationCenterGetLocalCenter(), cfName, object, nullptr, true);
    CFRelease(cfName);
}

// Steps: "ask ACTION OBJECT ANSWER [PARAMETERS]" (the record gets "-> YES"
// or "-> NO"), "allow ANSWER" (the renewed guard's answer), "deny", and
// "allow-elsewhere ANSWER" (a decision of another window).
struct Row {
    // The label shown on failure, the steps, the whole expected record, and how many actions are
    // still queued after the last step.
    const char* what;
    std::vector<const char*> steps;
    std::vector<const char*> record;
    std::size_t waiting;
};

// Answer 0 runs the action, 2 makes it wait, and the others used here, 1 and 7, refuse it. In the
// second row two asks answered 2 record "guard nil", "-> NO" twice; "allow 0" then asks the guard
// once for the whole queue and runs A before B. A "deny" refuses the queue without asking the
// guard.
TEST(PostponedActionsTest, TheGuardDecidesWhenEachActionRuns)
{
    const Row rows[] = {
        {"allowed at once", {"ask openTask: A 0"}, {"guard nil", "openTask: A", "-> YES"}, 0},
        {"two wait on one sheet and run in order after apply or don't-apply",
         {"ask openTask: A 2", "ask selectDevice: B 2", "allow 0"},
         {"guard nil", "-> NO", "guard nil", "-> NO", "guard nil", "openTask: A", "selectDevice: B"},
         0},
        {"cancel refuses each waiting action, and later decisions find none",
         {"ask openTask: A 2", "ask selectDevice: B 2", "deny", "allow 0"},
         {"guard nil", "-> NO", "guard nil", "-> NO", "refused openTask: A", "refused selectDevice: B"},
         0},
        {"a renewed ask keeps the queue and the subscription",
         {"ask openTask: A 2", "ask selectDevice: B 2", "allow 2", "allow 0"},
         {"guard nil", "-> NO", "guard nil", "-> NO", "guard nil", "guard nil", "openTask: A", "selectDevice: B"},
         0},
        {"a renewed refusal refuses them all",
         {"ask openTask: A 2", "ask selectDevice: B 2", "allow 1", "allow 0"},
         {"guard nil", "-> NO", "guard nil", "-> NO", "guard nil", "refused openTask: A", "refused selectDevice: B"},
         0},
        {"refused at once, and an unknown answer counts as a refusal",
         {"ask openTask: A 1", "ask selectDevice: B 7"},
         {"guard nil", "refused openTask: A", "-> NO", "guard nil", "refused selectDevice: B", "-> NO"},
         0},
        {"an action the host does not answer is dropped instead of waiting",
         {"ask closeWindow: A 2", "allow 0"},
         {"guard nil", "-> NO"},
         0},
        {"the renewed guard gets the last parameters given",
         {"ask openTask: A 2 first", "ask selectDevice: B 2", "allow 0"},
         {"guard first", "-> NO", "guard nil", "-> NO", "guard first", "openTask: A", "selectDevice: B"},
         0},
        {"another window's decision is not this one's",
         {"ask openTask: A 2", "allow-elsewhere 0", "deny"},
         {"guard nil", "-> NO", "refused openTask: A"},
         0},
        {"still waiting without a decision", {"ask openTask: A 2"}, {"guard nil", "-> NO"}, 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        auto* host = static_cast<GuardHost*>(objc::class_createInstance(gGuardHost));
        ASSERT_NE(host, nullptr);
        // Never given to the manager; its address serves as the sender of another window's
        // decision.
        GuardHost elsewhere;
        // The map holds the one reference each item is created with.
        std::map<std::string, Item*> items{{"A", new Item("A")}, {"B", new Item("B")}};
        {
            // The inner scope destroys the manager before the retain counts are checked, even in
            // the last row, where an action is still queued.
            KLDPostponedActionManager manager(host, host);
            for (const char* step : row.steps) {
                std::istringstream in(step);
                std::string verb, action, object, parameters;
                int answer = 0;
                in >> verb;
                if (verb == "ask") {
                    in >> action >> object >> answer >> parameters;
                    // Queued before the call, because the manager asks the guard from inside
                    // performPostponedAction.
                    host->answers.push_back(answer);
                    // Without a fourth word the guard gets null. A null does not replace
                    // parameters given earlier: after "first" and then none, the renewed question
                    // still says "guard first".
                    CFStringRef cfParameters = parameters.empty() ? nullptr : Name(parameters);
                    const bool now = manager.performPostponedAction(objc::sel_registerName(action.c_str()),
                                                                    items[object], cfParameters);
                    // Released while the action may still be waiting, so a later "guard first"
                    // depends on the manager holding its own reference.
                    if (cfParameters)
                        CFRelease(cfParameters);
                    // Comes after the lines the ask itself caused, hence "openTask: A" before "->
                    // YES".
                    host->record.push_back(now ? "-> YES" : "-> NO");
                } else if (verb == "deny") {
                    Post(kKLDControllerDoNotAllowChangesNotification, host);
                } else {
                    in >> answer;
                    host->answers.push_back(answer);
                    // With "allow-elsewhere" the sender differs, the guard is not asked, and the
                    // queued answer stays unread.
                    Post(kKLDControllerDoAllowChangesNotification, verb == "allow" ? host : &elsewhere);
                }
            }
            EXPECT_EQ(host->record, std::vector<std::string>(row.record.begin(), row.record.end()));
            EXPECT_EQ(manager.waitingActionCount(), row.waiting);
            // The subscription must last exactly as long as something waits.
            EXPECT_EQ(manager.isSubscribed(), row.waiting != 0);
        }
        // The manager keeps what waits only while it waits, and stops
        // listening when it goes.
        for (auto& [name, item] : items) {
            EXPECT_EQ(item->retainCount(), 1) << name;
            item->release();
        }
        // Most telling for the last row, whose manager was destroyed while still subscribed: the
        // late decision must add nothing to the record.
        const std::size_t before = host->record.size();
        Post(kKLDControllerDoAllowChangesNotification, host);
        EXPECT_EQ(host->record.size(), before);
        host->release();
    }
}

}  // namespace

}  // namespace kld
