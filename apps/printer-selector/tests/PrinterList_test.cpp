/*
 * Drives the printer list as the selector does: print queues arrive as CoreFoundation
 * dictionaries, saved printers come from the store, and discovery reports then mark rows as
 * available or lost. The tests share a fixture whose catalogue and store live in memory, so they
 * can change a model or a saved entry and see what the table shows. They cover the order of the
 * rows, filtering, deleting, updating a saved entry, and matching a report to its row. The last
 * test goes through SelectorModel, which adds the discovery threads and the choice of the first
 * selected row.
 */
#include <PrinterSelector/PrinterList.h>
#include <PrinterSelector/SelectorModel.h>

#include <Tolvast/RendezvousPrinterAddress.h>
#include <Tolvast/TCPIPPrinterAddress.h>
#include <Tolvast/USBPrinterAddress.h>

#include <CoreFoundation/CFArray.h>
#include <CoreFoundation/CFNumber.h>
#include <CoreFoundation/CFString.h>
#include <CoreFoundation/TRVCFOwner.h>

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "Fakes.h"
#include "TextDictionaries.h"

namespace {

using selector::test::Dict;
using selector::test::FakeCatalog;
using selector::test::MemoryStore;
using selector::test::Printer;
using selector::test::Queues;
using selector::test::Texts;

class PrinterListTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // "Disc 1" passes both filter rules, "Disc 2" is of family 4 but has no module strings,
        // and "Other" fails on its family.
        catalog.models["Disc 1"] = selector::test::Facts(4, true, false, true);
        catalog.models["Disc 2"] = selector::test::Facts(4, true, false, false);
        catalog.models["Other"] = selector::test::Facts(1, true, false, false);
    }
    // Queue rows get "/q" so that a queue and a saved printer of the same name can be told apart
    // in the expected lists.
    std::vector<std::string> Names()
    {
        std::vector<std::string> names;
        for (const auto& row : list.Table())
            names.push_back(row->address->GetPrinterNameDisplayString().value_or("?") + (row->isQueue ? "/q" : ""));
        return names;
    }
    // The list is constructed from the catalogue and the store, so both are declared before it and
    // destroyed after it.
    FakeCatalog catalog;
    MemoryStore store;
    selector::PrinterList list{catalog, store};
};

TEST_F(PrinterListTest, QueuesByProtocolThenSavedPrinters)
{
    // Only the first and last entries become rows. The missing one and the one that does not parse
    // are skipped without ending the load.
    store.entries = {std::string("USB;MDL:Disc 1;MANUFACTURER:V;SN:S9;Name:Saved USB;"), std::nullopt,
                     std::string("garbage"), std::string("TCP;MDL:Disc 1;Display Name:Disc 1;IP:10.0.0.7;Name:Net;")};
    // Three of the eight become rows: the USB one, whose protocol is matched in either case, the
    // Bonjour one and the socket one. The others fail on a model that is not in the catalogue, a
    // protocol that is not taken, or a missing protocol or model.
    auto queues = Queues({
        {{"protocol", "USB"}, {"name", "Upper"}, {"model_name", "Disc 1"}, {"serial", "S1"}, {"QID", "q1"}},
        {{"protocol", "mdns"},
         {"name", "Bonjour"},
         {"model_name", "Disc 1"},
         {"address", "Front Desk._pdl-datastream._tcp.local."},
         {"uri", "mdns://x"}},
        {{"protocol", "socket"}, {"name", "Net"}, {"model_name", "Disc 1"}, {"address", "10.0.0.7"}},
        {{"protocol", "usb"}, {"name", "Unknown"}, {"model_name", "Nope"}},
        {{"protocol", "parallel"}, {"name", "Odd"}, {"model_name", "Disc 1"}},
        {{"protocol", "pap"}, {"name", "AT"}, {"address", "Lab"}},
        {{"name", "No protocol"}},
        {{"protocol", "ipp"}},  // no model: not supported
    });
    // Items that are not dictionaries are passed over as well.
    TRVCFOwner<CFMutableArrayRef> mixed(CFArrayCreateMutableCopy(nullptr, 0, queues.get()));
    int number = 3;
    TRVCFOwner<CFNumberRef> n(CFNumberCreate(nullptr, kCFNumberIntType, &number));
    CFArrayAppendValue(mixed.get(), n.get());
    list.AddQueues(mixed.get());
    // Queues come first, in the order given, then saved printers. "Net" appears twice: a saved
    // printer stays listed even when a queue has the same address, 10.0.0.7.
    EXPECT_EQ(Names(), (std::vector<std::string>{"Upper/q", "Bonjour/q", "Net/q", "Saved USB", "Net"}));
    // The cast is unchecked and relies on row 1 being the "mdns" queue.
    auto* bonjour = static_cast<tolvast::RendezvousPrinterAddress*>(list.Table()[1]->address.get());
    // The service suffix is cut from the address, leaving the name that discovery reports use.
    EXPECT_EQ(bonjour->GetPrinterRendezvousNameString(), "Front Desk");
    EXPECT_EQ(list.Table()[0]->address->queueId(), "q1");
    EXPECT_EQ(list.Table()[0]->icon, 1);
    // A later list adds its queues, not the saved printers again.
    list.AddQueues(Queues({}).get());
    EXPECT_EQ(list.Table().size(), 5u);
}

// The scheduler names a Bonjour queue's device dnssd://: the same row, with
// the same service name, as the mdns:// spelling, for each service suffix.
// A name with spaces or other letters than ASCII is percent-escaped there;
// the service's own name is the one without escapes.
TEST_F(PrinterListTest, BonjourQueuesInEitherSpelling)
{
    const struct {
        const char* address;  // as the print-queue view answers it: the URI's host
        const char* uri;
        // The default serves the last six cases, which differ only in scheme and suffix. The cases
        // above it give escaped names: "%C3%89" is one letter in two UTF-8 bytes, and "%25"
        // becomes a plain percent sign.
        const char* service = "Desk";
    } cases[] = {
        {"Plain%20Disc._pdl-datastream._tcp.local", "dnssd://Plain%20Disc._pdl-datastream._tcp.local/?uuid=1",
         "Plain Disc"},
        {"Imprimante%20%C3%89t%C3%A9%20%5B2%5D._ipp._tcp.local",
         "dnssd://Imprimante%20%C3%89t%C3%A9%20%5B2%5D._ipp._tcp.local/", "Imprimante \xc3\x89t\xc3\xa9 [2]"},
        {"Plain%20Disc._pdl-datastream._tcp.local.", "mdns://Plain%20Disc._pdl-datastream._tcp.local./", "Plain Disc"},
        {"100%25%20Disc._pdl-datastream._tcp.local", "dnssd://100%25%20Disc._pdl-datastream._tcp.local/", "100% Disc"},
        {"Desk._pdl-datastream._tcp.local.", "mdns://Desk._pdl-datastream._tcp.local./"},
        {"Desk._ipp._tcp.local.", "mdns://Desk._ipp._tcp.local./"},
        {"Desk._printer._tcp.local.", "mdns://Desk._printer._tcp.local./"},
        {"Desk._pdl-datastream._tcp.local", "dnssd://Desk._pdl-datastream._tcp.local/?uuid=1"},
        {"Desk._ipp._tcp.local", "dnssd://Desk._ipp._tcp.local/?uuid=1"},
        {"Desk._printer._tcp.local", "dnssd://Desk._printer._tcp.local/"},
    };
    for (const auto& c : cases) {
        // Each case gets a list of its own, so its row is the only one and always has index 0.
        selector::PrinterList one{catalog, store};
        one.AddQueues(Queues({{{"protocol", "mdns"},
                               {"name", "Bonjour"},
                               {"model_name", "Disc 1"},
                               {"address", c.address},
                               {"uri", c.uri}}})
                          .get());
        // Stops here if the queue was refused, as the lines below read row 0.
        ASSERT_EQ(one.Table().size(), 1u) << c.uri;
        auto* bonjour = static_cast<tolvast::RendezvousPrinterAddress*>(one.Table()[0]->address.get());
        EXPECT_EQ(bonjour->GetPrinterRendezvousNameString(), c.service) << c.uri;
        // Its loss, reported under the same URI, reaches the row.
        one.PrinterLost(Printer({{"DeviceURI", c.uri}}));
        // A loss keeps the row and sets its availability. A row that no report reached holds
        // nullopt, which is not equal to false, so a URI that failed to match would show here.
        EXPECT_EQ(one.Table()[0]->availability, false) << c.uri;
    }
}

// A Bonjour printer's IP string names its service only before a service
// suffix; a plain address names none.
TEST(ServiceNameInIPString, UpToTheFirstSuffixTried)
{
    // The fifth case contains two suffixes and is cut at "_ipp", the later one in the text, so the
    // order in which suffixes are tried decides, not their position. The last case has a suffix
    // with nothing before it and gives an empty name, which is not the same as none.
    const struct {
        std::optional<std::string> ip;
        std::optional<std::string> service;
    } cases[] = {
        {std::nullopt, std::nullopt},
        {"192.168.1.20", std::nullopt},
        {"Plain%20Disc._ipp._tcp.local.", "Plain Disc"},
        {"Desk._pdl-datastream._tcp", "Desk"},
        {"A._printer._tcp.local._ipp._tcp.local.", "A._printer._tcp.local"},
        {"._printer._tcp.local", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(selector::ServiceNameInIPString(c.ip), c.service) << c.ip.value_or("(none)");
}

// The print system answers its queues keyed by name: listed in name order.
TEST_F(PrinterListTest, QueuesKeyedByNameComeInNameOrder)
{
    TRVCFOwner<CFMutableDictionaryRef> byName(
        CFDictionaryCreateMutable(nullptr, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks));
    // Deliberately not in name order. A CFDictionary promises no order of its own, so the list has
    // to sort the queues itself.
    const Texts queues[] = {
        {{"protocol", "socket"}, {"name", "Zeta"}, {"model_name", "Disc 1"}, {"address", "10.0.0.9"}},
        {{"protocol", "usb"}, {"name", "Alpha"}, {"model_name", "Disc 1"}, {"serial", "S1"}},
        {{"protocol", "socket"}, {"name", "Mid"}, {"model_name", "Disc 1"}, {"address", "10.0.0.8"}},
    };
    for (const Texts& queue : queues) {
        TRVCFOwner<CFStringRef> key(
            CFStringCreateWithCString(nullptr, queue.at("name").c_str(), kCFStringEncodingUTF8));
        // The dictionary made by Dict is released at the end of this statement. The value
        // callbacks chosen above retain it, which keeps it alive inside the outer one.
        CFDictionarySetValue(byName.get(), key.get(), Dict(queue).get());
    }
    list.AddQueues(byName.get());
    EXPECT_EQ(Names(), (std::vector<std::string>{"Alpha/q", "Mid/q", "Zeta/q"}));
}

TEST_F(PrinterListTest, DeletingASavedRowKeepsTheQueueRowOfThePrinter)
{
    // The saved entry and the queue below share serial S1 and model, so they are one printer in
    // two rows; deletion must go by row, not by printer.
    store.entries = {std::string("USB;MDL:Disc 1;MANUFACTURER:V;SN:S1;Name:Saved;")};
    list.AddQueues(Queues({{{"protocol", "usb"}, {"name", "Q"}, {"model_name", "Disc 1"}, {"serial", "S1"}}}).get());
    ASSERT_EQ(Names(), (std::vector<std::string>{"Q/q", "Saved"}));
    // The last row goes: nothing is selected after it.
    EXPECT_EQ(list.Delete(1), std::nullopt);
    EXPECT_EQ(Names(), (std::vector<std::string>{"Q/q"}));
    // Deleting a saved row removes its entry from the store as well.
    EXPECT_TRUE(store.entries.empty());

    // Another row goes: the row that took its place is selected.
    list.AddSavedPrinter(std::make_unique<tolvast::USBPrinterAddress>("A", "V", "Disc 1", "S2"));
    list.AddSavedPrinter(std::make_unique<tolvast::USBPrinterAddress>("B", "V", "Disc 1", "S3"));
    // The rows are now Q/q, A and B. Removing index 1 takes A away and moves B to index 1, which
    // is the value returned.
    EXPECT_EQ(list.Delete(1), 1u);
    EXPECT_EQ(Names(), (std::vector<std::string>{"Q/q", "B"}));
}

TEST_F(PrinterListTest, FilterKeepsFamilyFourAndAsksForModuleStrings)
{
    // One entry for each of the three models, so each filter rule below takes away a row that can
    // be named.
    store.entries = {std::string("TCP;MDL:Disc 1;Display Name:D1;IP:10.0.0.1;Name:One;"),
                     std::string("TCP;MDL:Disc 2;Display Name:D2;IP:10.0.0.2;Name:Two;"),
                     std::string("TCP;MDL:Other;Display Name:O;IP:10.0.0.3;Name:Three;")};
    list.AddQueues(nullptr);  // the saved printers come with the first list
    list.SetFilter("x");
    list.Refilter();
    // With any of these filter texts "Three" is dropped, since its model is of family 1.
    EXPECT_EQ(Names(), (std::vector<std::string>{"One", "Two"}));
    list.SetFilter("ColorStart.html;action:colour");
    list.Refilter();
    // This filter text also asks for module strings; "Disc 2" has none, so "Two" goes.
    EXPECT_EQ(Names(), (std::vector<std::string>{"One"}));
    // A model without a "General" dictionary passes the module rule.
    catalog.models["Disc 2"].hasGeneral = false;
    // The catalogue is asked again on each pass, so changing the model is enough to bring "Two"
    // back.
    list.Refilter();
    EXPECT_EQ(Names(), (std::vector<std::string>{"One", "Two"}));
    // Without a database every row passes.
    catalog.opened = false;
    list.Refilter();
    // "Three" returns too: rows that a filter hides are kept by the list and can be shown again by
    // a later pass.
    EXPECT_EQ(Names().size(), 3u);
}

TEST_F(PrinterListTest, UpdateReplacesTheSavedEntryOfThatPrinter)
{
    // The entry of "Two" stands after one that is filtered out and one that
    // does not parse: counting table rows would overwrite another entry.
    store.entries = {std::string("TCP;MDL:Other;Display Name:O;IP:10.0.0.3;Name:Hidden;"), std::string("bad"),
                     std::string("TCP;MDL:Disc 1;Display Name:D1;IP:10.0.0.1;Name:One;"),
                     std::string("TCP;MDL:Disc 1;Display Name:D1;IP:10.0.0.2;Name:Two;")};
    // Set before the first list arrives, and applied to it without a call to Refilter.
    list.SetFilter("x");
    list.AddQueues(nullptr);  // the saved printers come with the first list
    ASSERT_EQ(Names(), (std::vector<std::string>{"One", "Two"}));
    tolvast::TCPIPPrinterAddress again;
    again.SetPrinterInfo("Renamed", "Disc 1", "10.0.0.2");
    EXPECT_TRUE(list.UpdatePrinterAddress(&again));
    EXPECT_EQ(Names(), (std::vector<std::string>{"One", "Renamed"}));
    // Still four entries: the old one was overwritten in place, not removed and added again.
    ASSERT_EQ(store.entries.size(), 4u);
    EXPECT_EQ(store.entries[0], "TCP;MDL:Other;Display Name:O;IP:10.0.0.3;Name:Hidden;");
    EXPECT_EQ(store.entries[1], "bad");
    EXPECT_EQ(store.entries[2], "TCP;MDL:Disc 1;Display Name:D1;IP:10.0.0.1;Name:One;");
    // Only the new name is looked for, so the rest of the rewritten entry is not fixed by this
    // test.
    EXPECT_NE(store.entries[3]->find("Name:Renamed;"), std::string::npos) << *store.entries[3];
}

TEST_F(PrinterListTest, DiscoveryReportsMarkTheMatchingRows)
{
    // The order of these three additions fixes the row numbers that the expected values below
    // refer to.
    list.AddSavedPrinter(std::make_unique<tolvast::USBPrinterAddress>("U", "V", "Disc 1", "S1"));
    auto net = std::make_unique<tolvast::TCPIPPrinterAddress>();
    net->SetPrinterInfo("N", "Disc 1", "10.0.0.9");
    list.AddSavedPrinter(std::move(net));
    auto bonjour = std::make_unique<tolvast::RendezvousPrinterAddress>();
    // Added without a URI; the last check of this test depends on that.
    bonjour->SetPrinterInfo("B", "Disc 1", "10.0.0.8", "Desk", "local.", std::nullopt);
    list.AddSavedPrinter(std::move(bonjour));
    const auto& rows = list.Table();

    // The cases run on the same rows one after another, so the expected values are the state after
    // this report and all earlier ones. Moving, adding or removing a case changes what the later
    // ones must expect. nullopt means that no report has matched the row yet, true that it was
    // found, and false that it was lost.
    struct Case {
        const char* what;
        Texts report;
        bool found;
        std::vector<std::optional<bool>> expected;  // USB, TCP/IP, Bonjour
    };
    // The USB match uses the serial in the URI's query and the "Model" key; the URI's own path,
    // "D", need not agree. The sweep's loss turns only the TCP/IP row to false, as the Bonjour row
    // was false already and has another IP address. A "QVWendrel" report marks the row of its
    // URI's host when found, but the loss with the same host leaves the rows as they were.
    const std::vector<Case> cases{
        {"USB query with two = marks nothing",
         {{"ConnectionType", "USB"}, {"Model", "Disc 1"}, {"DeviceURI", "usb://V/Disc%201?serial=S1=x"}},
         true,
         {std::nullopt, std::nullopt, std::nullopt}},
        {"USB by serial and model",
         {{"ConnectionType", "USB"}, {"Model", "Disc 1"}, {"DeviceURI", "usb://V/D?serial=S1"}},
         true,
         {true, std::nullopt, std::nullopt}},
        {"sweep find by IP",
         {{"ConnectionType", "Wendrel"}, {"IPAddress", "10.0.0.9"}, {"DeviceURI", "x"}},
         true,
         {true, true, std::nullopt}},
        {"Bonjour find by service name",
         {{"ConnectionType", "Rendezvous"},
          {"Model", "Disc 1"},
          {"UserFriendlyName", "Desk"},
          {"DeviceURI", "mdns://Desk._pdl-datastream._tcp.local./"}},
         true,
         {true, true, true}},
        {"mdns loss without a service suffix changes nothing",
         {{"ConnectionType", "Rendezvous"}, {"DeviceURI", "mdns://Desk/"}},
         false,
         {true, true, true}},
        {"mdns loss with the suffix",
         {{"DeviceURI", "mdns://Desk._pdl-datastream._tcp.local./"}},
         false,
         {true, true, false}},
        {"sweep loss by IP", {{"ConnectionType", "Wendrel"}, {"IPAddress", "10.0.0.9"}}, false, {true, false, false}},
        {"QVWendrel loss changes nothing",
         {{"ConnectionType", "QVWendrel"}, {"DeviceURI", "wendrel://10.0.0.9/"}},
         false,
         {true, false, false}},
        {"QVWendrel find by the URI's host",
         {{"ConnectionType", "QVWendrel"}, {"DeviceURI", "wendrel://10.0.0.9/p"}},
         true,
         {true, true, false}},
        {"a dictionary without keys matches nothing", {}, true, {true, true, false}},
    };
    for (const Case& c : cases) {
        if (c.found)
            list.PrinterFound(Printer(c.report));
        else
            list.PrinterLost(Printer(c.report));
        // Checks all rows after each report, so a report that also touched a wrong row fails at
        // the case that caused it.
        for (std::size_t i = 0; i < rows.size(); ++i)
            EXPECT_EQ(rows[i]->availability, c.expected[i]) << c.what << ", row " << i;
    }
    // The row had no URI when it was added, so this one was taken over from a report.
    EXPECT_EQ(static_cast<tolvast::RendezvousPrinterAddress*>(rows[2]->address.get())->GetPrinterURI(),
              "mdns://Desk._pdl-datastream._tcp.local./");
}

TEST_F(PrinterListTest, FirstQueueListStartsTheThreadsOnce)
{
    selector::DiscoveryThreads::Options options;
    options.browse = false;
    selector::SelectorModel model(catalog, store, options, [](bool, const selector::PrinterDict&) {});
    // Filled after the model was built: the saved printers are read when a list arrives, not on
    // construction.
    store.entries = {std::string("USB;MDL:Disc 1;MANUFACTURER:V;SN:S1;Name:Saved;")};
    // No list on the first arrival: the threads start, nothing is listed.
    auto arrival = model.QueueListArrived(nullptr);
    EXPECT_TRUE(arrival.first);
    EXPECT_TRUE(model.Threads().Started());
    EXPECT_TRUE(model.List().Table().empty());
    // This is the first real list but the second arrival, so the flag is false. The saved printer
    // still appears, because the earlier arrival without a list did not use up the one loading of
    // saved printers.
    arrival = model.QueueListArrived(Queues({}).get());
    EXPECT_FALSE(arrival.first);
    EXPECT_EQ(model.List().Table().size(), 1u);

    // The last launched printer is chosen on the first arrival.
    selector::SelectorModel second(catalog, store, options, [](bool, const selector::PrinterDict&) {});
    // This text has neither the manufacturer nor the name of the saved entry, so the two cannot be
    // matched as whole texts. With no queues, the saved printer is row 0.
    store.last = "USB;MDL:Disc 1;SN:S1;";
    arrival = second.QueueListArrived(Queues({}).get());
    EXPECT_EQ(arrival.selectRow, 0u);
    // A queue request waiting for the list is handed back instead.
    selector::SelectorModel third(catalog, store, options, [](bool, const selector::PrinterDict&) {});
    // Must be set before the list arrives. The last launched printer is still in the store, so the
    // empty row below shows that the waiting request takes precedence over it.
    third.SetPendingQueueLaunch("disc-queue");
    arrival = third.QueueListArrived(Queues({}).get());
    EXPECT_EQ(arrival.queueLaunch, "disc-queue");
    EXPECT_FALSE(arrival.selectRow.has_value());
}

}  // namespace
