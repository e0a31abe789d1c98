// Launch events: the printer they select and the task action they run,
// and the start condition.
#include <CoreFoundation/CoreFoundation.h>
#include <CoreFoundation/TRVCFOwner.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "PlistDictionary.h"
#include "UtilityClassic/KLDLaunchEvent.h"
#include "UtilityClassic/KLDStartupSpace.h"

namespace kldclassic {
namespace {

// Checks how a launch event becomes a printer selection and a task action, with fixed answers
// standing in for the print system. Lookups supplies those answers and Describe flattens a
// selection into one string, so the first test can compare a whole table of events as text. The
// later tests record which addresses are looked up, match actions against a parsed property list,
// and probe the free space limit.
KLDLaunchLookups Lookups()
{
    KLDLaunchLookups lookups;
    lookups.systemURIWithQueueID = [](const std::string& queue) -> std::optional<std::string> {
        if (queue == "disc")
            return "usb://Varnholt/Quenby?serial=A1";
        // Other queues have no device URI, which is why the "gone" event ends without a selection.
        return std::nullopt;
    };
    // Two queues share this URI and "disc2" comes first, so the row that gives just the URI shows
    // that the first queue listed is taken.
    lookups.queueIDsForSystemURI = [](const std::string& uri) {
        return uri == "usb://Varnholt/Quenby?serial=A1" ? std::vector<std::string>{"disc2", "disc"}
                                                        : std::vector<std::string>{};
    };
    lookups.printerNameForQueueID = [](const std::string& queue) -> std::optional<std::string> {
        return queue == "disc" ? "Disc Printer" : queue;
    };
    lookups.networkDeviceAddress = [](const std::string& ip) -> std::optional<std::string> {
        if (ip == "10.0.0.5")
            return "usb://Acme/Jet%205?serial=S1";  // a device the library knows
        return std::nullopt;
    };
    return lookups;
}

// Absent names and queue IDs read "-", and " | queue" is added only when the selection came from a
// print queue. A queue found through its URI therefore ends in "disc2 | disc2", with no suffix.
std::string Describe(const std::optional<KLDPrinterSelection>& s)
{
    if (!s)
        return "none";
    return s->address + " | " + s->publicName.value_or("-") + " | " + s->queueID.value_or("-") +
        (s->fromPrintQueue ? " | queue" : "");
}

TEST(LaunchTest, TheEventsPrinterByPrecedence)
{
    // The initializers give queue, device URI, address string and action, in that order. The first
    // row sets all four and the queue wins; the third shows the URI winning over the address
    // string. Reserved characters are percent-encoded, so "A&B" becomes "A%26B", and an IPv6
    // address gains brackets with its "%" written as "%25".
    const struct {
        KLDLaunchEvent event;
        const char* expected;
    } cases[] = {
        {{"disc", "usb://other", "USB;MDL:X;", "align&left"},
         "usb://Varnholt/Quenby?serial=A1 | Disc Printer | disc | queue"},
        {{"gone", std::nullopt, std::nullopt, std::nullopt}, "none"},  // a queue without a device URI
        {{std::nullopt, "usb://Varnholt/Quenby?serial=A1", "USB;MDL:X;", std::nullopt},
         "usb://Varnholt/Quenby?serial=A1 | disc2 | disc2"},
        {{std::nullopt, "usb://Acme/Jet%205?serial=S9", std::nullopt, std::nullopt},
         "usb://Acme/Jet%205?serial=S9 | - | -"},
        {{std::nullopt, std::nullopt, "USB;MANUFACTURER:Acme Inc;MDL:Disc Printer 1;SN:AB 12;QID:disc;Name:Mine;",
          std::nullopt},
         "usb://Acme%20Inc/Disc%20Printer%201?serial=AB%2012 | Mine | disc"},
        {{std::nullopt, std::nullopt, "USB;MANUFACTURER:A&B;MDL:X?Y/Z;SN:1#2;", std::nullopt},
         "usb://A%26B/X%3FY%2FZ?serial=1%232 | - | -"},
        {{std::nullopt, std::nullopt, "TCP;IP:10.0.0.7;MDL:Disc Printer;ZCFName:Desk;Name:Other;", std::nullopt},
         "socket://10.0.0.7?vendor=qv&product=Disc%20Printer | Desk | -"},
        {{std::nullopt, std::nullopt, "TCP;IP:10.0.0.5;MDL:Jet 5;", std::nullopt},
         "usb://Acme/Jet%205?serial=S1 | - | -"},
        {{std::nullopt, std::nullopt, "ZCF;IP:10.0.0.7;MDL:P;", std::nullopt},
         "socket://10.0.0.7?vendor=qv&product=P | - | -"},
        {{std::nullopt, std::nullopt, "BLT;ADDR:00:11:22;MANUFACTURER:V;MDL:P;", std::nullopt},
         "bluetooth://00:11:22?vendor=V&product=P | - | -"},
        {{std::nullopt, std::nullopt, "TCP;IP:fe80::7%en0;MDL:P;", std::nullopt},
         "socket://[fe80::7%25en0]?vendor=qv&product=P | - | -"},
        {{std::nullopt, std::nullopt, "FW;GUID:1;", std::nullopt}, "none"},
        {{std::nullopt, std::nullopt, std::nullopt, "align"}, "none"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Describe(PrinterSelectionForEvent(c.event, Lookups())), c.expected);

    // A print queue's event runs no action; the others run theirs.
    EXPECT_EQ(ActionOfEvent({"disc", std::nullopt, std::nullopt, "align&left&2"}), std::nullopt);
    // The action comes back whole, still joined by "&"; TaskSelectionForAction does the splitting.
    EXPECT_EQ(ActionOfEvent({std::nullopt, "usb://x", std::nullopt, "align&left&2"}), "align&left&2");
}

TEST(LaunchTest, ANetworkAddressThatNamesNoHostSelectsNothingAndIsNotLookedUp)
{
    std::vector<std::string> asked;
    KLDLaunchLookups lookups = Lookups();
    // This lookup answers for whatever address it is given, so an empty selection below cannot be
    // due to an unknown device.
    lookups.networkDeviceAddress = [&asked](const std::string& ip) -> std::optional<std::string> {
        asked.push_back(ip);
        return "usb://Acme/Jet%205?serial=S1";
    };
    // "/", "?" and "@" delimit parts of a URI, so none of these values is a plain host.
    for (const char* address : {"TCP;IP:10.0.0.5/x;", "ZCF;IP:10.0.0.5?vendor=Other;", "TCP;IP:a@10.0.0.5;"})
        EXPECT_EQ(Describe(PrinterSelectionForAddressString(address, lookups)), "none") << address;
    // This must come before the valid address is tried, because that call adds to the same list.
    EXPECT_EQ(asked, std::vector<std::string>{});
    EXPECT_EQ(Describe(PrinterSelectionForAddressString("TCP;IP:10.0.0.5;", lookups)),
              "usb://Acme/Jet%205?serial=S1 | - | -");
    EXPECT_EQ(asked, std::vector<std::string>{"10.0.0.5"});
}

TEST(LaunchTest, AnActionSelectsItsTaskWithTheEntrysInvocation)
{
    // Entries are keyed by the action's first part, and each has a different shape: plug-in with
    // invocation, plug-in alone, invocation alone, and a value that is no dictionary.
    TRVCFOwner<CFDictionaryRef> map(test::PlistDictionary(
        "<key>align</key><dict><key>plugin</key><string>P</string><key>invocation</key><dict>"
        "<key>kInvocationSelectorKey</key><string>S</string><key>kInvocationArgumentsKey</key><array><string>a</string>"
        "</array></dict></dict>"
        "<key>clean</key><dict><key>plugin</key><string>Q</string></dict>"
        "<key>open</key><dict><key>invocation</key><dict><key>kInvocationSelectorKey</key><string>T</string></dict></"
        "dict>"
        "<key>bad</key><string>not a dictionary</string>"));
    ASSERT_TRUE(map);
    // "align" picks the entry, then "left" and "2" are appended after the entry's own argument
    // "a".
    KLDTaskSelection align = TaskSelectionForAction("align&left&2", map);
    EXPECT_EQ(align.bundleName, "P");
    ASSERT_TRUE(align.invocation);
    EXPECT_EQ(align.invocation->selector, "S");
    EXPECT_EQ(align.invocation->arguments, (std::vector<std::string>{"a", "left", "2"}));

    KLDTaskSelection bare = TaskSelectionForAction("align&left&2", nullptr);  // no entry
    EXPECT_EQ(bare.bundleName, "align");
    EXPECT_FALSE(bare.invocation);
    KLDTaskSelection clean = TaskSelectionForAction("clean&x", map);  // a plug-in without invocation
    EXPECT_EQ(clean.bundleName, "Q");
    EXPECT_FALSE(clean.invocation);
    // The "x" is not appended here, unlike the align case, and the bundle name falls back to the
    // action's own.
    KLDTaskSelection open = TaskSelectionForAction("open&x", map);  // no plug-in: the entry's invocation unchanged
    EXPECT_EQ(open.bundleName, "open");
    ASSERT_TRUE(open.invocation);
    EXPECT_EQ(open.invocation->selector, "T");
    EXPECT_TRUE(open.invocation->arguments.empty());
    // An entry of the wrong type falls back to the action's name, just as a missing one does.
    EXPECT_EQ(TaskSelectionForAction("bad", map).bundleName, "bad");
}

TEST(LaunchTest, ExactlyTheMinimumOfFreeSpaceIsEnough)
{
    EXPECT_TRUE(HasEnoughFreeSpace(5'000'000));
    EXPECT_FALSE(HasEnoughFreeSpace(4'999'999));
    EXPECT_TRUE(FreeBytesAt("/").has_value());
    // A path that cannot be queried gives no value instead of zero, so it stays distinct from a
    // full disk.
    EXPECT_FALSE(FreeBytesAt("/no/such/folder").has_value());
}

}  // namespace
}  // namespace kldclassic
