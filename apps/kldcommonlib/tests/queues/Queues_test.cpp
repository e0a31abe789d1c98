// Run by queues.sh beside a private scheduler with the queues disc and
// disc2 (socket://192.0.2.7, disc described "Disc Printer"), usbdisc
// (described "USB Disc") and nulldisc (file:///dev/null, its PPD naming
// socket://192.0.2.99).
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "KLDCommonLib/KLDAppleEventListener.h"
#include "KLDCommonLib/KLDConstants.h"
#include "KLDCommonLib/KLDQueues.h"

namespace kld {

namespace {

// Each lookup is tried with a known queue and an unknown one: an unknown ID gives nullopt, an
// address without queues an empty list.
TEST(QueuesTest, LookUpsAnswerTheSchedulersQueues)
{
    EXPECT_EQ(SystemURIWithQueueID("disc"), "socket://192.0.2.7");
    EXPECT_EQ(SystemURIWithQueueID("usbdisc"), "usb://Varnholt/Quenby%20600?serial=A1");
    EXPECT_EQ(SystemURIWithQueueID("nulldisc"), "socket://192.0.2.99");
    EXPECT_EQ(SystemURIWithQueueID("gone"), std::nullopt);
    // The vectors are compared in order, so disc2 must come before disc; the pURI event in the
    // listener test also ends up at disc2.
    EXPECT_EQ(QueueIDsForSystemURI("socket://192.0.2.7"), (std::vector<std::string>{"disc2", "disc"}));
    EXPECT_EQ(QueueIDsForSystemURI("socket://192.0.2.99"), std::vector<std::string>{"nulldisc"});
    EXPECT_TRUE(QueueIDsForSystemURI("socket://192.0.2.1").empty());
    EXPECT_EQ(PrinterNameWithQueueID("disc"), "Disc Printer");
    // A queue without a description goes by its ID.
    EXPECT_EQ(PrinterNameWithQueueID("disc2"), "disc2");
    EXPECT_EQ(PrinterNameWithQueueID("gone"), std::nullopt);
}

TEST(QueuesTest, TheQueueListGivesEachQueuesDeviceNameAndModel)
{
    std::vector<std::string> seen;
    for (const KLDPrintQueue& queue : KLDSystemPrintQueues())
        if (queue.queueID != "zzhelper")  // the scheduler's own test queue
            seen.push_back(queue.queueID + " " + queue.uri + " " + queue.name + " " + queue.modelName);
    // Sorting makes the check independent of the order the queues are listed in. The space after
    // "disc" sorts before the 2 of "disc2", so disc comes first.
    std::sort(seen.begin(), seen.end());
    EXPECT_EQ(seen,
              (std::vector<std::string>{
                  "disc socket://192.0.2.7 Disc Printer Queue View Disc",
                  "disc2 socket://192.0.2.7 disc2 Queue View Disc",
                  "nulldisc socket://192.0.2.99 nulldisc Queue View Disc",
                  "usbdisc usb://Varnholt/Quenby%20600?serial=A1 USB Disc Queue View Disc",
              }));
}

TEST(QueuesTest, TheListenerRecordsTheQueuesOfItsEvents)
{
    KLDAppleEventListener listener(KLDSystemQueueLookup());
    KLDDeviceRecord seen;
    KLDAppleEventListenerDelegate delegate;
    delegate.queryToLaunchUtility = [&](const KLDDeviceInfo& device, const KLDLaunchOptions&) {
        seen = device.infoDictionary();
    };
    listener.setDelegate(&delegate);
    const auto handle = [&](const char* keyword, const char* text) {
        // Emptied before each event, so one that launches nothing leaves an empty record instead
        // of the previous event's.
        seen.clear();
        launchevent::Event event{"aevt", "oapp", {}};
        event.AddText(keyword, text);
        listener.handleEvent(event);
        return seen;
    };
    const std::string uri(kKLDDeviceInfoURIKey), name(kKLDDeviceInfoNameKey), queue(kKLDDeviceInfoQueueIDKey);
    EXPECT_EQ(handle("prdt", "nulldisc"),
              (KLDDeviceRecord{{uri, "socket://192.0.2.99"}, {name, "nulldisc"}, {queue, "nulldisc"}}));
    EXPECT_EQ(handle("pURI", "socket://192.0.2.7"),
              (KLDDeviceRecord{{uri, "socket://192.0.2.7"}, {name, "disc2"}, {queue, "disc2"}}));
    // The QID entry alone picks the queue: the URI comes from usbdisc, MDL:Other leaves no trace,
    // and the record carries no name.
    EXPECT_EQ(handle("----", "USB;QID:usbdisc;MDL:Other;"),
              (KLDDeviceRecord{{uri, "usb://Varnholt/Quenby%20600?serial=A1"}, {queue, "usbdisc"}}));
    EXPECT_EQ(handle("prdt", "gone"), KLDDeviceRecord{});
}

}  // namespace

}  // namespace kld
