/*
 * Follows one manager of queue monitors through three successive updates, each resting on the
 * monitors the one before left behind. Queues builds the input and slips in one extra entry whose
 * value is a string. Each dictionary is a temporary that goes at the end of the update's
 * statement, so the monitors are used after their input is gone.
 */
#include <PrinterSelector/QueueMonitorManager.h>

#include <CoreFoundation/CFDictionary.h>
#include <CoreFoundation/CFString.h>
#include <CoreFoundation/TRVCFOwner.h>

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

namespace {

// Queue name to an information dictionary holding that name.
TRVCFOwner<CFDictionaryRef> Queues(std::initializer_list<const char*> names)
{
    CFMutableDictionaryRef queues =
        CFDictionaryCreateMutable(nullptr, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks);
    for (const char* name : names) {
        TRVCFOwner<CFStringRef> key(CFStringCreateWithCString(nullptr, name, kCFStringEncodingUTF8));
        const void* keys[] = {CFSTR("name")};
        const void* values[] = {key.get()};
        TRVCFOwner<CFDictionaryRef> info(CFDictionaryCreate(nullptr, keys, values, 1, &kCFTypeDictionaryKeyCallBacks,
                                                            &kCFTypeDictionaryValueCallBacks));
        // The type callbacks retain key and info, which therefore outlive the owners that release
        // them each pass.
        CFDictionarySetValue(queues, key.get(), info.get());
    }
    // A value that is no dictionary is no queue.
    CFDictionarySetValue(queues, CFSTR("broken"), CFSTR("text"));
    return TRVCFOwner<CFDictionaryRef>(queues);
}

TEST(PrintQueueMonitorManager, KeepsOneMonitorPerQueueOfTheLastUpdate)
{
    selector::PrintQueueMonitorManager manager;
    EXPECT_TRUE(manager.updateQueueMonitorList(Queues({"office", "disc"}).get()));
    // Three entries went in: office, disc and broken, the last uncounted.
    EXPECT_EQ(manager.count(), 2u);
    tolvast::PrintQueueMonitor* office = manager.queueForName("office");
    ASSERT_NE(office, nullptr);
    EXPECT_EQ(manager.queueForName("broken"), nullptr);

    // The same names keep their monitors; a name gone drops its monitor.
    EXPECT_TRUE(manager.updateQueueMonitorList(Queues({"office", "lab"}).get()));
    EXPECT_EQ(manager.queueForName("office"), office);
    EXPECT_EQ(manager.queueForName("disc"), nullptr);
    ASSERT_NE(manager.queueForName("lab"), nullptr);
    manager.run();
    // Null acts as an empty list: the update still succeeds and both remaining monitors go.
    EXPECT_TRUE(manager.updateQueueMonitorList(nullptr));
    EXPECT_EQ(manager.count(), 0u);
}

}  // namespace
