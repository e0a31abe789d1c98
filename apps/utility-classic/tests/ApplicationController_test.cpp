// Selecting the printer the window shows: a new window, the same printer
// again, a change the window must consent to, and a quit that waits.
#include <CoreFoundation/CoreFoundation.h>
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "MemoryDefaults.h"
#include "StandInPrinter.h"
#include "UtilityClassic/KLDApplicationController.h"

namespace kldclassic {
namespace {

class Host : public KLDApplicationHost {
public:
    Host() : configuration_(CFDictionaryCreate(nullptr, nullptr, nullptr, 0, nullptr, nullptr)) {}
    ~Host() override { CFRelease(configuration_); }
    std::unique_ptr<KLDTransport> transportWithDeviceURI(const std::string& address) override
    {
        if (address.find("gone") != std::string::npos)
            return nullptr;
        if (address.find("silent") != std::string::npos || silentAddresses.count(address))
            return std::make_unique<test::StandInPrinter>(std::nullopt, address);
        const std::string model = address.find("other") != std::string::npos ? "Other" : "Quenby";
        return std::make_unique<test::StandInPrinter>("MFG:V;MDL:" + model + ";SN:1;", address);
    }
    CFDictionaryRef configurationForPrinterModel(const std::string& model) override
    {
        return model == "Quenby" ? configuration_ : nullptr;
    }
    void activateApplication() override {}
    bool hasWindow() override { return window; }
    void createWindow() override
    {
        window = true;
        ++windowsMade;
    }
    bool printerShouldChange() override
    {
        if (!consent && answerAtOnce)
            answerAtOnce(false);  // a busy task: refused without asking
        return consent;
    }
    void selectPrinter(std::unique_ptr<KLDTransport> transport, CFDictionaryRef) override
    {
        shown = std::move(transport);
        ++selections;
    }
    KLDTransport* windowTransport() override { return shown.get(); }
    void setPrinterPublicName(const std::optional<std::string>& name) override { publicName = name; }
    void cancelDelayedStart() override { ++delayedStartCancelled; }
    void runTolvast() override { ++tolvastRuns; }
    void replyToApplicationShouldTerminate(bool terminate) override { terminateReplies.push_back(terminate); }
    void waitSeconds(double seconds) override { waits.push_back(seconds); }

    bool window = false, consent = true;
    std::function<void(bool)> answerAtOnce;
    int windowsMade = 0, selections = 0, delayedStartCancelled = 0, tolvastRuns = 0;
    std::unique_ptr<KLDTransport> shown;
    std::optional<std::string> publicName;
    std::vector<bool> terminateReplies;
    std::set<std::string> silentAddresses;
    std::vector<double> waits;

private:
    CFDictionaryRef configuration_;
};

// The controller over a host and an empty defaults store.
class ApplicationControllerTest : public ::testing::Test {
protected:
    Host host;
    test::MemoryDefaults defaults;
    KLDRecentPrinters recents{defaults};
    KLDApplicationController controller{host, recents};
};

TEST_F(ApplicationControllerTest, TheSamePrinterOnlyRefreshes)
{
    EXPECT_FALSE(controller.selectPrinterWithAddress("usb://V/silent", std::nullopt, std::nullopt));
    EXPECT_FALSE(controller.selectPrinterWithAddress("usb://V/gone", std::nullopt, std::nullopt));
    EXPECT_FALSE(controller.selectPrinterWithAddress("usb://V/other", std::nullopt, std::nullopt));  // no configuration
    EXPECT_EQ(host.windowsMade, 0);

    EXPECT_TRUE(controller.selectPrinterWithAddress("usb://V/Q", std::string("Disc"), std::string("disc")));
    EXPECT_EQ(host.windowsMade, 1);
    EXPECT_EQ(host.selections, 1);
    EXPECT_EQ(host.shown->printQueueID(), "disc");
    EXPECT_TRUE(controller.selectPrinterWithAddress("usb://V/Q", std::string("Desk"), std::string("disc")));
    EXPECT_EQ(host.selections, 1);  // not re-targeted
    EXPECT_EQ(host.publicName, "Desk");
    EXPECT_EQ(recents.entries().size(), 1u);
    EXPECT_EQ(recents.entries()[0].publicName, "Desk");
    EXPECT_TRUE(controller.selectPrinterWithAddress("usb://V/Q", std::nullopt, std::string("disc2")));
    EXPECT_EQ(host.selections, 2);  // another queue of the same device is shown anew
    EXPECT_EQ(host.delayedStartCancelled, 3);
}

TEST_F(ApplicationControllerTest, AChangeAndAQuitWaitForTheWindowsAnswer)
{
    ASSERT_TRUE(controller.selectPrinterWithAddress("usb://V/Q?serial=1", std::nullopt, std::nullopt));
    host.consent = false;  // a task with unsaved changes asks the user

    EXPECT_TRUE(controller.selectPrinterWithAddress("usb://V/Q?serial=2", std::string("Two"), std::string("q2")));
    EXPECT_TRUE(controller.changeIsWaiting());
    EXPECT_EQ(host.selections, 1);
    controller.replyToPrinterShouldChange(false);  // the user keeps the printer
    EXPECT_FALSE(controller.changeIsWaiting());
    EXPECT_EQ(controller.currentPrinterAddress(), "usb://V/Q?serial=1");

    EXPECT_TRUE(controller.selectPrinterWithAddress("usb://V/Q?serial=2", std::nullopt, std::nullopt));
    EXPECT_TRUE(controller.selectPrinterWithAddress("usb://V/Q?serial=3", std::string("Three"), std::string("q3")));
    controller.replyToPrinterShouldChange(true);  // the later change replaced the first
    EXPECT_EQ(host.selections, 2);
    EXPECT_EQ(controller.currentPrinterAddress(), "usb://V/Q?serial=3");
    EXPECT_EQ(host.shown->printQueueID(), std::nullopt);  // a waiting change carries no queue
    EXPECT_EQ(host.publicName, "Three");

    EXPECT_EQ(controller.applicationShouldTerminate(), KLDApplicationController::Termination::later);
    EXPECT_TRUE(host.terminateReplies.empty());
    controller.replyToPrinterShouldChange(true);
    EXPECT_EQ(host.terminateReplies, std::vector<bool>{true});
    EXPECT_EQ(host.tolvastRuns, 0);

    controller.openTolvast();  // waits for the answer too
    EXPECT_EQ(host.tolvastRuns, 0);
    controller.replyToPrinterShouldChange(true);
    EXPECT_EQ(host.tolvastRuns, 1);
    host.consent = true;
    EXPECT_EQ(controller.applicationShouldTerminate(), KLDApplicationController::Termination::now);
}

TEST_F(ApplicationControllerTest, ARefusalAnsweredAtOnceHoldsNothingBack)
{
    ASSERT_TRUE(controller.selectPrinterWithAddress("usb://V/Q?serial=1", std::nullopt, std::nullopt));
    host.consent = false;
    host.answerAtOnce = [this](bool answer) { controller.replyToPrinterShouldChange(answer); };
    EXPECT_TRUE(controller.selectPrinterWithAddress("usb://V/Q?serial=2", std::nullopt, std::nullopt));
    EXPECT_FALSE(controller.changeIsWaiting());  // refused, settled
    EXPECT_EQ(controller.applicationShouldTerminate(), KLDApplicationController::Termination::cancel);
    EXPECT_TRUE(host.terminateReplies.empty());
    host.consent = true;
    EXPECT_TRUE(controller.selectPrinterWithAddress("usb://V/Q?serial=3", std::nullopt, std::nullopt));
    EXPECT_EQ(controller.currentPrinterAddress(), "usb://V/Q?serial=3");  // not held behind the refused change
}

// A task changed the printer's network address: the window follows the
// printer to the new address in its URI once the printer answers there,
// under the name it had; a printer silent there is asked three times 5 s
// apart and nothing changes; an address text that is no IP address, or no
// window, changes nothing.
TEST_F(ApplicationControllerTest, TheWindowFollowsThePrinterToItsNewNetworkAddress)
{
    EXPECT_FALSE(controller.ipAddressChanged("10.0.0.9")) << "no window";
    const std::string before = "socket://10.0.0.7?vendor=qv&product=Quenby";
    ASSERT_TRUE(controller.selectPrinterWithAddress(before, std::string("Front desk"), std::string("q1")));
    EXPECT_FALSE(controller.ipAddressChanged("10.0.0.9/x?vendor=other"));
    EXPECT_FALSE(controller.ipAddressChanged(""));
    EXPECT_EQ(controller.currentPrinterAddress(), before);
    EXPECT_TRUE(host.waits.empty());

    host.silentAddresses.insert("socket://10.0.0.8?vendor=qv&product=Quenby");
    EXPECT_FALSE(controller.ipAddressChanged("10.0.0.8"));
    EXPECT_EQ(host.waits, (std::vector<double>{5.0, 5.0, 5.0}));
    EXPECT_EQ(controller.currentPrinterAddress(), before);
    EXPECT_EQ(host.tolvastRuns, 0);

    host.waits.clear();
    EXPECT_TRUE(controller.ipAddressChanged("10.0.0.9"));
    EXPECT_TRUE(host.waits.empty());
    EXPECT_EQ(controller.currentPrinterAddress(), std::string("socket://10.0.0.9?vendor=qv&product=Quenby"));
    EXPECT_EQ(host.shown->deviceAddress(), std::string("socket://10.0.0.9?vendor=qv&product=Quenby"));
    EXPECT_EQ(host.shown->printQueueID(), std::nullopt);
    EXPECT_EQ(host.publicName, std::string("Front desk"));

    // An IPv6 address stands in brackets, as given or not.
    for (const char* ip : {"fe80::7", "[fe80::7]"}) {
        EXPECT_TRUE(controller.ipAddressChanged(ip)) << ip;
        EXPECT_EQ(controller.currentPrinterAddress(), std::string("socket://[fe80::7]?vendor=qv&product=Quenby")) << ip;
    }

    // A printer found by its Bonjour name keeps its address.
    ASSERT_TRUE(
        controller.selectPrinterWithAddress("mdns://Disc._pdl-datastream._tcp.local.", std::nullopt, std::nullopt));
    EXPECT_TRUE(controller.ipAddressChanged("10.0.0.10"));
    EXPECT_EQ(controller.currentPrinterAddress(), std::string("mdns://Disc._pdl-datastream._tcp.local."));
}

}  // namespace
}  // namespace kldclassic
