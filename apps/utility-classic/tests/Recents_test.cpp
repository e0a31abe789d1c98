// The recent printers in the user defaults: one entry per address, the
// menu's newest entries, reconnection and stored values of older builds.
#include <CoreFoundation/CoreFoundation.h>
#include <CoreFoundation/TRVCFOwner.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "MemoryDefaults.h"
#include "StandInPrinter.h"
#include "UtilityClassic/KLDRecentPrinters.h"
#include "UtilityClassic/KLDTransport.h"

namespace kldclassic {
namespace {

// A printer of the given model and serial number at the address.
class Printer final : public test::StandInPrinter {
public:
    // The model and serial number go into the device ID, from which the entry's name is later
    // built: with the defaults, a USB printer is listed as "Quenby USB A1". The last argument
    // makes reconnect() answer true.
    Printer(std::string address, int type, const std::string& model = "Quenby", const std::string& serial = "A1")
        : StandInPrinter("MFG:V;MDL:" + model + ";SN:" + serial + ";", std::move(address), type, true)
    {
    }
};

// Puts a whole number into the store as a CFNumber, the form a number takes in the user defaults.
// The tests set "NumberOfRecents" this way between calls on the same KLDRecentPrinters, so a new
// limit must take effect without building the object again.
void SetNumber(KLDDefaultsStore& defaults, const char* key, long long n)
{
    TRVCFOwner<CFNumberRef> number(CFNumberCreate(nullptr, kCFNumberLongLongType, &n));
    TRVCFOwner<CFStringRef> k(CFStringCreateWithCString(nullptr, key, kCFStringEncodingUTF8));
    defaults.setValue(number, k);
}

TEST(RecentsTest, OneEntryPerAddressKeepsWhatAnEarlierVisitLearned)
{
    test::MemoryDefaults defaults;
    double clock = 787654321;  // seconds since 2001: a 32-bit float steps by 64 s here
    // The clock advances by half a second per call, so the times checked below also count its
    // calls: one per recorded visit puts the first three visits at 787654321.5, 787654322.0 and
    // 787654322.5.
    KLDRecentPrinters recents(defaults, [&clock] { return clock += 0.5; });
    Printer first("usb://Varnholt/Quenby?serial=A1", kConnectionUSB);
    first.setPrintQueueID("disc");
    first.setSystemDeviceURI("usb://Varnholt/Quenby?serial=A1");
    recents.recordVisit(first, std::string("Disc"));
    Printer again("USB://varnholt/quenby?serial=A1", kConnectionUSB);  // the same address, other capitals
    // This visit brings neither a queue ID nor a public name. The queue ID and system URI learned
    // by the first visit must survive it, while the public name must not: the name goes back from
    // "Disc" to the model's.
    recents.recordVisit(again, std::nullopt);
    Printer other("usb://Varnholt/Quenby?serial=B2", kConnectionUSB, "Quenby", "B2");
    recents.recordVisit(other, std::nullopt);
    // A printer with this model name leaves no entry, so the list below holds two addresses after
    // four visits.
    Printer reflash("usb://Varnholt/Quenby?serial=R", kConnectionUSB, "Quenby ReFlash");
    recents.recordVisit(reflash, std::nullopt);

    // entries() gives the stored order and not the newest first: the repeated visit rewrote its
    // entry in place, ahead of the later one.
    const std::vector<KLDRecentPrinter> list = recents.entries();
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].address, "USB://varnholt/quenby?serial=A1");
    EXPECT_EQ(list[0].name, "Quenby USB A1");
    EXPECT_EQ(list[0].queueID, "disc");  // kept from the first visit
    EXPECT_EQ(list[0].systemDeviceURI, "usb://Varnholt/Quenby?serial=A1");
    EXPECT_EQ(list[0].publicName, std::nullopt);
    EXPECT_EQ(list[0].lastVisit, 787654322.0);  // stored as a double: visits half a second apart stay apart
    EXPECT_EQ(list[1].name, "Quenby USB B2");
    EXPECT_EQ(list[1].lastVisit, 787654322.5);
}

TEST(RecentsTest, TheMenuListsTheNewestAndTheListIsNeverTrimmed)
{
    test::MemoryDefaults defaults;
    double clock = 0;
    // Whole steps from zero give the twelve visits the times 1 to 12, so serial 11 is the newest
    // and serial 0 the oldest.
    KLDRecentPrinters recents(defaults, [&clock] { return clock += 1; });
    for (int i = 0; i < 12; ++i) {
        Printer p("usb://V/Q?serial=" + std::to_string(i), kConnectionUSB, "Q", std::to_string(i));
        recents.recordVisit(p, std::nullopt);
    }
    // No "NumberOfRecents" is stored yet, so the menu falls back to ten entries, newest first:
    // serials 11 down to 2. Serials 1 and 0 drop out of the menu but stay in the stored list.
    std::vector<KLDRecentPrinter> menu = recents.menuEntries();
    ASSERT_EQ(menu.size(), 10u);
    EXPECT_EQ(menu.front().address, "usb://V/Q?serial=11");
    EXPECT_EQ(menu.back().address, "usb://V/Q?serial=2");
    EXPECT_EQ(recents.entries().size(), 12u);

    // The limit may also shrink below what the menu already shows. The first argument of
    // menuNeedsRebuild is the number wanted and the second the number shown, so 3 wanted against
    // 10 shown calls for a rebuild.
    SetNumber(defaults, "NumberOfRecents", 3);
    EXPECT_EQ(recents.menuEntries().size(), 3u);
    EXPECT_TRUE(recents.menuNeedsRebuild(3, 10));
    SetNumber(defaults, "NumberOfRecents", 20);
    EXPECT_EQ(recents.menuEntries().size(), 12u);
    EXPECT_EQ(recents.entries().size(), 12u);
    EXPECT_TRUE(recents.menuNeedsRebuild(20, 3));    // entries not shown yet
    EXPECT_FALSE(recents.menuNeedsRebuild(20, 12));  // all shown, more asked for
}

TEST(RecentsTest, StoredEntriesOfOtherShapesStillRead)
{
    test::MemoryDefaults defaults;
    // Four elements, two of them readable: a dictionary without an address and a plain string are
    // no entries. "Newer" has an integer as its time, which must read like a real, and an integer
    // as its queue ID, which must be left out without losing the entry.
    const char* text =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><plist version=\"1.0\"><array>"
        "<dict><key>name</key><string>Old</string><key>address</key><string>usb://V/Q?serial=1</string>"
        "<key>lastVisit</key><real>787654321.5</real></dict>"
        "<dict><key>name</key><string>No address</string></dict>"
        "<string>not an entry</string>"
        "<dict><key>name</key><string>Newer</string><key>address</key><string>usb://V/Q?serial=2</string>"
        "<key>lastVisit</key><integer>787654400</integer><key>QID</key><integer>7</integer></dict>"
        "</array></plist>";
    TRVCFOwner<CFDataRef> data(CFDataCreate(nullptr, reinterpret_cast<const UInt8*>(text), strlen(text)));
    TRVCFOwner<CFPropertyListRef> list(
        CFPropertyListCreateWithData(nullptr, data, kCFPropertyListImmutable, nullptr, nullptr));
    // A 32-bit float, as older builds stored "lastVisit".
    TRVCFOwner<CFMutableArrayRef> array(CFArrayCreateMutableCopy(nullptr, 0, static_cast<CFArrayRef>(list.get())));
    // Floats of this size lie 64 apart, so 787654000 is rounded to the nearest multiple of 64,
    // which is 787654016. That is the value expected back below.
    const float visit = 787654000.0f;
    TRVCFOwner<CFNumberRef> number(CFNumberCreate(nullptr, kCFNumberFloat32Type, &visit));
    // The parsed list is immutable, so both the array and its first dictionary are copied before
    // the time can be replaced. The float takes the place of the 787654321.5 in the text.
    TRVCFOwner<CFMutableDictionaryRef> entry(
        CFDictionaryCreateMutableCopy(nullptr, 0, static_cast<CFDictionaryRef>(CFArrayGetValueAtIndex(array, 0))));
    CFDictionarySetValue(entry, CFSTR("lastVisit"), number);
    CFArraySetValueAtIndex(array, 0, entry);
    defaults.setValue(array, CFSTR("Recent Printers"));
    SetNumber(defaults, "NumberOfRecents", 10);

    KLDRecentPrinters recents(defaults, [] { return 787654500.0; });
    // "Newer" at 787654400 comes before "Old" at 787654016, although it is stored after it.
    std::vector<KLDRecentPrinter> menu = recents.menuEntries();
    ASSERT_EQ(menu.size(), 2u);
    EXPECT_EQ(menu[0].name, "Newer");
    EXPECT_EQ(menu[0].queueID, std::nullopt);   // not a string
    EXPECT_EQ(menu[1].lastVisit, 787654016.0);  // the float's value

    // A visit rewrites its entry and keeps the others, unreadable ones included.
    Printer p("usb://V/Q?serial=1", kConnectionUSB, "Q", "1");
    recents.recordVisit(p, std::nullopt);
    // The store is read directly because entries() leaves out the two unreadable elements: the
    // count stays at four, so the visit to serial 1 replaced its entry and neither added one nor
    // dropped the others.
    TRVCFOwner<CFPropertyListRef> stored(defaults.copyValue(CFSTR("Recent Printers")));
    EXPECT_EQ(CFArrayGetCount(static_cast<CFArrayRef>(stored.get())), 4);
    EXPECT_EQ(recents.entries()[0].lastVisit, 787654500.0);
}

TEST(RecentsTest, TitlesAndReconnection)
{
    // The title is made of the public name, the connection's short name and the hardware address,
    // written with colons and without the query. With a connection type of 0 and no public name,
    // just the model name is left.
    Printer bt("bluetooth://00-11-22-33-44-55?vendor=V&product=P", kConnectionBluetooth);
    EXPECT_EQ(KLDRecentPrinters::menuTitle(bt, std::string("Mine")), "Mine BT 00:11:22:33:44:55");
    Printer other("x://y", 0);
    EXPECT_EQ(KLDRecentPrinters::menuTitle(other, std::nullopt), "Quenby");

    KLDRecentPrinter entry;
    entry.address = "usb://V/Q?serial=1";
    entry.publicName = "Disc";
    entry.queueID = "disc";
    entry.systemDeviceURI = "usb://V/Q?serial=1";
    // Both look-ups ignore the queue they are asked about and answer a fixed device URI. The queue
    // ID is kept when that URI equals the entry's systemDeviceURI, as with serial 1, and dropped
    // when it differs, as with serial 9; the address and public name stay either way.
    const auto moved = [](const std::string&) -> std::optional<std::string> { return "usb://V/Q?serial=9"; };
    const auto same = [](const std::string&) -> std::optional<std::string> { return "usb://V/Q?serial=1"; };
    EXPECT_EQ(KLDRecentPrinters::selectionForEntry(entry, same).queueID, "disc");
    const KLDPrinterSelection s = KLDRecentPrinters::selectionForEntry(entry, moved);
    EXPECT_EQ(s.queueID, std::nullopt);  // the queue now serves another device
    EXPECT_EQ(s.address, "usb://V/Q?serial=1");
    EXPECT_EQ(s.publicName, "Disc");
}

}  // namespace
}  // namespace kldclassic
