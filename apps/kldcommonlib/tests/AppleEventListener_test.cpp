/*
 * Feeds Apple events to the listener and checks what comes out: calls to the delegate, the device
 * and options handed over, and log lines. A fake queue lookup takes the place of the print system,
 * and the delegate's callbacks and the log sink both write into one Seen value, which Handle
 * empties before each event. Most tests call handleEvent directly through Handle; the last one
 * sends its event over the listener's socket. An event goes in as keyword and text pairs, and the
 * expected device comes out as a record compared key by key.
 */
#include "KLDCommonLib/KLDAppleEventListener.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "KLDCommonLib/KLDConstants.h"
#include "KLDCommonLib/KLDFunctions.h"

namespace kld {

namespace {

using launchevent::Event;

// Two queues of one socket printer and one USB queue.
KLDQueueLookup FakeQueues()
{
    // Static, so the lambdas can use it without capturing it and still find it after this function
    // has returned. The map is sorted by queue ID, which puts "disc" before "disc2" wherever
    // several queues match.
    static const std::map<std::string, std::pair<std::string, std::string>> queues{
        {"disc", {"socket://192.0.2.7", "Disc Printer"}},
        {"disc2", {"socket://192.0.2.7", ""}},
        {"usbdisc", {"usb://Varnholt/Quenby%20600?serial=A1", "USB Disc"}},
    };
    KLDQueueLookup lookup;
    lookup.systemURIWithQueueID = [](const std::string& queue) -> std::optional<std::string> {
        const auto found = queues.find(queue);
        return found == queues.end() ? std::nullopt : std::optional<std::string>(found->second.first);
    };
    // Compares the whole URI as text. The address shared by the two socket queues gives "disc" and
    // then "disc2"; an unknown URI gives an empty list.
    lookup.queueIDsForSystemURI = [](const std::string& uri) {
        std::vector<std::string> ids;
        for (const auto& [id, queue] : queues)
            if (queue.first == uri)
                ids.push_back(id);
        return ids;
    };
    // A queue with an empty name is answered like an unknown one, so "disc2" has a URI but no
    // name.
    lookup.printerNameWithQueueID = [](const std::string& queue) -> std::optional<std::string> {
        const auto found = queues.find(queue);
        if (found == queues.end() || found->second.second.empty())
            return std::nullopt;
        return found->second.second;
    };
    return lookup;
}

// What a single event brought about. Device and options keep their defaults when no launch was
// asked for, so `calls` tells whether they mean anything.
struct Seen {
    std::vector<std::string> calls;
    KLDDeviceRecord device;
    KLDLaunchOptions options;
    std::vector<std::string> log;
};

class AppleEventListenerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Both callbacks add to the same list, which is how a test can check their order.
        delegate_.queryToReopenApplication = [this] { seen_.calls.push_back("reopen"); };
        delegate_.queryToLaunchUtility = [this](const KLDDeviceInfo& device, const KLDLaunchOptions& options) {
            seen_.calls.push_back("launch");
            seen_.device = device.infoDictionary();
            seen_.options = options;
        };
        // The listener is given a pointer, so the delegate is a member of the fixture and not a
        // local of SetUp.
        listener_.setDelegate(&delegate_);
        KLDSetLogSink([this](const std::string& line) { seen_.log.push_back(line); });
    }
    // The sink captures this fixture and would outlive it, so it is taken out before the fixture
    // goes.
    void TearDown() override { KLDSetLogSink(nullptr); }

    // Starts from an empty Seen, so the result holds what this one event caused and nothing of the
    // events before it.
    Seen Handle(const Event& event)
    {
        seen_ = {};
        listener_.handleEvent(event);
        return seen_;
    }

    KLDAppleEventListener listener_{FakeQueues()};
    KLDAppleEventListenerDelegate delegate_;
    Seen seen_;
};

// Leaves out the name and queue keys when they are empty. Records are compared as a whole, and a
// key with an empty value would not equal a missing key.
KLDDeviceRecord Record(const std::string& uri, const std::string& name = {}, const std::string& queue = {})
{
    KLDDeviceRecord record{{std::string(kKLDDeviceInfoURIKey), uri}};
    if (!name.empty())
        record[std::string(kKLDDeviceInfoNameKey)] = name;
    if (!queue.empty())
        record[std::string(kKLDDeviceInfoQueueIDKey)] = queue;
    return record;
}

// Builds an event of class "aevt" with the given ID, adding the text parameters in the order
// listed.
Event Make(const char* id, std::vector<std::pair<const char*, const char*>> texts)
{
    Event event{"aevt", id, {}};
    for (const auto& [keyword, text] : texts)
        event.AddText(keyword, text);
    return event;
}

// The print queue in "prdt" goes before the URI in "pURI", and that before the address in "----".
// The first case carries all three, each naming a different device, and both the record and the
// log show the queue's alone.
TEST_F(AppleEventListenerTest, TheDeviceComesFromOneParameterByPrecedence)
{
    // In the USB case the serial A&1#2? becomes A%261%232%3F: escaping each value by itself keeps
    // its "&", "#" and "?" from being taken for URI syntax. In the known QID case the URI comes
    // from the queue, but the name written in the address wins over the queue's own.
    const struct {
        const char* name;
        Event event;
        KLDDeviceRecord device;
        std::vector<std::string> log;
    } cases[] = {
        {"queue before URI and address",
         Make("oapp", {{"prdt", "usbdisc"}, {"pURI", "socket://192.0.2.9"}, {"----", "TCP;IP:192.0.2.8;"}}),
         Record("usb://Varnholt/Quenby%20600?serial=A1", "USB Disc", "usbdisc"),
         {"Created uri:usb://Varnholt/Quenby%20600?serial=A1 from print queue ID:usbdisc"}},
        {"URI of two queues: the first",
         Make("oapp", {{"pURI", "socket://192.0.2.7"}, {"----", "TCP;IP:192.0.2.8;"}}),
         Record("socket://192.0.2.7", "Disc Printer", "disc"),
         {"Got uri from apple event: socket://192.0.2.7"}},
        {"URI without a queue",
         Make("oapp", {{"pURI", "dnssd://Disc._pdl-datastream._tcp.local./"}}),
         Record("dnssd://Disc._pdl-datastream._tcp.local./"),
         {"Got uri from apple event: dnssd://Disc._pdl-datastream._tcp.local./"}},
        {"USB address, each value escaped",
         Make("oapp", {{"----", "USB;Name:Disc;MANUFACTURER:Varnholt;MDL:Quenby 600;SN:A&1#2?;"}}),
         Record("usb://Varnholt/Quenby%20600?serial=A%261%232%3F", "Disc"),
         {"Received event: USB;Name:Disc;MANUFACTURER:Varnholt;MDL:Quenby 600;SN:A&1#2?;"}},
        {"TCP address: the IP as written",
         Make("oapp", {{"----", "TCP;IP:192.0.2.8;Name:Net;"}}),
         Record("socket://192.0.2.8", "Net"),
         {"Received event: TCP;IP:192.0.2.8;Name:Net;"}},
        {"ZCF address: ZCFName before Name",
         Make("oapp", {{"----", "ZCF;Name:Other;ZCFName:Bonjour Disc;IP:192.0.2.9;"}}),
         Record("socket://192.0.2.9", "Bonjour Disc"),
         {"Received event: ZCF;Name:Other;ZCFName:Bonjour Disc;IP:192.0.2.9;"}},
        {"BLT address",
         Make("oapp", {{"----", "BLT;ADDR:00:11:22;MANUFACTURER:Varn holt;MDL:Q&6;"}}),
         Record("bluetooth://00:11:22?vendor=Varn%20holt&product=Q%266"),
         {"Received event: BLT;ADDR:00:11:22;MANUFACTURER:Varn holt;MDL:Q&6;"}},
        {"known QID: the queue's URI, whatever the type",
         Make("oapp", {{"----", "ATK;QID:usbdisc;Name:Mine;"}}),
         Record("usb://Varnholt/Quenby%20600?serial=A1", "Mine", "usbdisc"),
         {"Received event: ATK;QID:usbdisc;Name:Mine;"}},
        {"unknown QID: built from the type, QID kept",
         Make("oapp", {{"----", "TCP;QID:gone;IP:192.0.2.3;"}}),
         Record("socket://192.0.2.3", "", "gone"),
         {"Received event: TCP;QID:gone;IP:192.0.2.3;"}},
    };
    for (const auto& c : cases) {
        const Seen seen = Handle(c.event);
        EXPECT_EQ(seen.calls, std::vector<std::string>{"launch"}) << c.name;
        EXPECT_EQ(seen.device, c.device) << c.name;
        // Compares the whole list, so an extra line fails as well as a missing one.
        EXPECT_EQ(seen.log, c.log) << c.name;
    }
}

// Events that yield no device must not ask for a launch, though a reopen event still asks for the
// reopen.
TEST_F(AppleEventListenerTest, NoDeviceNoLaunchQuery)
{
    // A queue that is not found ends the search: the first case has a usable URI beside it and
    // still gives nothing. In the network case the blank after the IP stays part of the value,
    // which then names no host. An event ID the listener does not handle leaves no log line
    // either, even with a good URI.
    const struct {
        const char* name;
        Event event;
        std::vector<std::string> calls;
        std::vector<std::string> log;
    } cases[] = {
        {"unknown queue, URI ignored",
         Make("oapp", {{"prdt", "gone"}, {"pURI", "socket://192.0.2.7"}}),
         {},
         {"Failed to get uri for queue id:gone"}},
        {"address of another type", Make("oapp", {{"----", "ATK;Name:Old;"}}), {}, {"Received event: ATK;Name:Old;"}},
        {"network address that names no host",
         Make("oapp", {{"----", "TCP;IP:192.0.2.8 ;Name:Net;"}}),
         {},
         {"Received event: TCP;IP:192.0.2.8 ;Name:Net;"}},
        {"nothing", Make("oapp", {}), {}, {}},
        {"reopen still asked", Make("rapp", {{"prdt", "gone"}}), {"reopen"}, {"Failed to get uri for queue id:gone"}},
        {"another event", Make("odoc", {{"pURI", "socket://192.0.2.7"}}), {}, {}},
    };
    for (const auto& c : cases) {
        const Seen seen = Handle(c.event);
        EXPECT_EQ(seen.calls, c.calls) << c.name;
        EXPECT_EQ(seen.log, c.log) << c.name;
    }
}

TEST_F(AppleEventListenerTest, ReopenIsAskedFirstAndTheActionTakesArgumentsOnlyAsAList)
{
    // Here "odoc" is the keyword of a parameter that holds the action, not an event ID.
    Event event = Make("rapp", {{"pURI", "socket://192.0.2.7"}, {"odoc", "DiscPrinting"}});
    event.AddList("AKWP", {"a", "b", "c"});
    Seen seen = Handle(event);
    // The order is the point: the reopen query comes before the launch query.
    EXPECT_EQ(seen.calls, (std::vector<std::string>{"reopen", "launch"}));
    EXPECT_EQ(seen.options.action, "DiscPrinting");
    EXPECT_EQ(seen.options.actionArguments, (std::vector<std::string>{"a", "b", "c"}));

    // The same keyword with plain text instead of a list: the action is taken, but the arguments
    // stay unset, which differs from an empty list.
    seen = Handle(Make("oapp", {{"pURI", "socket://192.0.2.7"}, {"odoc", "Clean"}, {"AKWP", "a"}}));
    EXPECT_EQ(seen.options.action, "Clean");
    EXPECT_FALSE(seen.options.actionArguments);
    // The options of one event do not reach the next.
    seen = Handle(Make("oapp", {{"pURI", "socket://192.0.2.7"}}));
    EXPECT_FALSE(seen.options.action);
}

// Sends an event from one end of the socket to the other within this process, and checks that
// sending fails once listening has stopped.
TEST_F(AppleEventListenerTest, EventsArriveThroughTheSocket)
{
    // An array and not a pointer to a literal, because mkdtemp writes the final name over the X
    // characters.
    char folder[] = "/tmp/trv-listener-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    // Set before startListen, so that the listener starts with the temporary folder as its runtime
    // directory.
    setenv("XDG_RUNTIME_DIR", folder, 1);
    ASSERT_TRUE(listener_.startListen("com.example.listener"));
    EXPECT_TRUE(listener_.isListening());
    ASSERT_TRUE(launchevent::SendEventToBundle("com.example.listener", Make("oapp", {{"prdt", "disc"}})));
    // Services the socket until the delegate has been called. The count bounds the attempts, so an
    // event that never arrives shows up as a wrong device below.
    for (int i = 0; i < 100 && seen_.calls.empty(); ++i)
        listener_.serviceSocket();
    EXPECT_EQ(seen_.device, Record("socket://192.0.2.7", "Disc Printer", "disc"));
    listener_.stopListen();
    EXPECT_FALSE(listener_.isListening());
    // Nobody listens any more, so the sender is told that the event was not delivered.
    EXPECT_FALSE(launchevent::SendEventToBundle("com.example.listener", Make("oapp", {})));
    std::filesystem::remove_all(folder);
}

}  // namespace

}  // namespace kld
