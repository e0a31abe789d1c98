// Selecting the printer the window shows.
#include "UtilityClassic/KLDApplicationController.h"

#include <cctype>
#include <chrono>
#include <string_view>
#include <thread>

#include <LaunchEvent/DeviceURI.h>

namespace kldclassic {

// Decides which printer the window shows and asks the window before taking its printer away. A
// request opens a transport for an address, finds the model's configuration, asks the window when
// there is one, then hands transport and configuration to the host and updates the recent
// printers. The window can agree at once, answer during the question, or answer later through
// replyToPrinterShouldChange(). Until then the pending address and name, or the quit flag, record
// what the answer is for. Quitting and opening Tolvast put the same question to the window.
KLDApplicationController::KLDApplicationController(KLDApplicationHost& host, KLDRecentPrinters& recents)
    : host_(host), recents_(recents)
{
}

namespace {

// An IPv4 or IPv6 address as text (an IPv6 one may be bracketed): nothing
// that could reach into the rest of the printer's URI.
bool IsAddressText(const std::string& text)
{
    if (text.empty() || text.size() > 64)
        return false;
    for (char c : text)
        if (!std::isxdigit(static_cast<unsigned char>(c)) && c != '.' && c != ':' && c != '[' && c != ']')
            return false;
    return true;
}

}  // namespace

void KLDApplicationHost::waitSeconds(double seconds)
{
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
}

void KLDApplicationController::updatePrinterInfo(KLDTransport& transport, const std::optional<std::string>& publicName)
{
    recents_.recordVisit(transport, publicName);
    printerPublicName_ = publicName;
    host_.setPrinterPublicName(publicName);
    host_.fillRecentMenuItems();
}

bool KLDApplicationController::selectPrinterWithAddress(const std::string& address,
                                                        const std::optional<std::string>& publicName,
                                                        const std::optional<std::string>& queueID)
{
    didReceiveConnectEvent_ = true;
    std::unique_ptr<KLDTransport> transport = host_.transportWithDeviceURI(address);
    if (!transport || !transport->deviceIDString())
        return false;
    transport->setPrintQueueID(queueID);

    KLDTransport* shown = host_.hasWindow() ? host_.windowTransport() : nullptr;
    // The address is tested for presence first because two empty optionals compare equal. A
    // different queue on the same address is treated as a change of printer.
    if (currentPrinterAddress_ && currentPrinterAddress_ == transport->deviceAddress() && shown &&
        shown->printQueueID() == queueID) {
        // The printer already shown: its recent entry and public name only.
        host_.activateApplication();
        updatePrinterInfo(*transport, publicName);
        shown->setPrintQueueID(queueID);
        host_.cancelDelayedStart();
        return true;
    }
    // Looked up before the application comes forward or the window is asked, so a model without a
    // configuration leaves both alone.
    CFDictionaryRef configuration = host_.configurationForPrinterModel(transport->modelName().value_or(""));
    if (!configuration)
        return false;
    host_.activateApplication();
    if (!host_.hasWindow()) {
        host_.createWindow();
    } else {
        std::optional<bool> answer;
        if (askWindow(answer)) {
            // Go ahead now: a change still waiting is given up for this one.
            shouldChangeToPrinterUri_.reset();
            shouldChangeToPrinterPublicName_.reset();
        } else {
            // The window answers later; a second change meanwhile replaces this one.
            shouldChangeToPrinterUri_ = address;
            shouldChangeToPrinterPublicName_ = publicName;
            // If the window called back with true during the question, the reply below finds the
            // address just stored and opens it afresh; this transport is dropped on return.
            if (answer)
                replyToPrinterShouldChange(*answer);  // it answered already
            host_.cancelDelayedStart();
            return true;
        }
    }
    currentPrinterAddress_ = transport->deviceAddress();
    // Taken before the move empties the pointer; updatePrinterInfo() needs the host to keep the
    // transport alive after selectPrinter().
    KLDTransport& selected = *transport;
    host_.selectPrinter(std::move(transport), configuration);
    updatePrinterInfo(selected, publicName);
    host_.cancelDelayedStart();
    return true;
}

// True means go ahead, and answer is then empty even if a reply came in. False with an answer
// means the window replied during the call; false without one means the reply is still to come.
bool KLDApplicationController::askWindow(std::optional<bool>& answer)
{
    asking_ = true;
    answerWhileAsking_.reset();
    const bool yes = host_.printerShouldChange();
    asking_ = false;
    answer = yes ? std::nullopt : answerWhileAsking_;
    return yes;
}

void KLDApplicationController::replyToPrinterShouldChange(bool answer)
{
    if (asking_) {
        answerWhileAsking_ = answer;  // settled once printerShouldChange() has returned
        return;
    }
    // A pending quit takes the reply before a pending change of printer; the flag is cleared
    // first, so the next reply is not taken for the quit as well.
    if (shouldTerminate_) {
        shouldTerminate_ = false;
        host_.replyToApplicationShouldTerminate(answer);
        return;
    }
    if (!answer) {
        shouldChangeToPrinterUri_.reset();  // the window keeps its printer
        shouldChangeToPrinterPublicName_.reset();
        return;
    }
    if (!shouldChangeToPrinterUri_) {
        host_.runTolvast();  // the answer to openTolvast
        return;
    }
    // Copied, then cleared before the printer is opened, so no way out below leaves the change
    // waiting for another reply.
    const std::string address = *shouldChangeToPrinterUri_;
    const std::optional<std::string> publicName = shouldChangeToPrinterPublicName_;
    shouldChangeToPrinterUri_.reset();
    shouldChangeToPrinterPublicName_.reset();
    std::unique_ptr<KLDTransport> transport = host_.transportWithDeviceURI(address);
    CFDictionaryRef configuration = transport && transport->deviceIDString()
        ? host_.configurationForPrinterModel(transport->modelName().value_or(""))
        : nullptr;
    if (!configuration) {
        host_.runTolvast();
        return;
    }
    currentPrinterAddress_ = transport->deviceAddress();
    KLDTransport& selected = *transport;
    host_.selectPrinter(std::move(transport), configuration);
    updatePrinterInfo(selected, publicName);
}

// When the window has yet to answer, the result is later and the flag routes its next reply to the
// application.
KLDApplicationController::Termination KLDApplicationController::applicationShouldTerminate()
{
    std::optional<bool> answer;
    if (!host_.hasWindow() || askWindow(answer))
        return Termination::now;
    if (answer)
        return *answer ? Termination::now : Termination::cancel;
    shouldTerminate_ = true;
    return Termination::later;
}

void KLDApplicationController::openTolvast()
{
    std::optional<bool> answer;
    if (host_.hasWindow() && !askWindow(answer)) {
        if (answer)
            replyToPrinterShouldChange(*answer);  // answered at once
        return;                                   // else the window answers later
    }
    host_.runTolvast();
}

bool KLDApplicationController::ipAddressChanged(const std::string& ipAddress)
{
    KLDTransport* shown = host_.hasWindow() ? host_.windowTransport() : nullptr;
    if (!shown || !IsAddressText(ipAddress))
        return false;
    // An mdns address names the printer by service, so it stays as it is when the IP address
    // changes.
    std::string address = shown->deviceAddress().value_or("");
    if (address.rfind("mdns://", 0) != 0) {
        // The network address in the printer's URI, up to its query.
        static constexpr std::string_view kSocket = "socket://";
        address = currentPrinterAddress_.value_or("");
        if (address.rfind(kSocket, 0) != 0)
            return false;
        const std::size_t query = address.find('?', kSocket.size());
        // As the host of a URI (an IPv6 address in brackets, as the device
        // model reads it); one already in brackets as it is.
        address.replace(kSocket.size(), (query == std::string::npos ? address.size() : query) - kSocket.size(),
                        launchevent::URIHostOf(ipAddress).value_or(ipAddress));
    }
    std::unique_ptr<KLDTransport> transport = host_.transportWithDeviceURI(address);
    // The transport is made once; the rounds ask that same object for its device ID, with a wait
    // after a failure. The calling thread is blocked meanwhile.
    for (int tries = 0;; ++tries) {
        if (transport && transport->deviceIDString())
            break;
        host_.waitSeconds(kAddressChangeRetrySeconds);
        if (tries + 1 == kAddressChangeTries)
            return false;
    }
    // A copy, because updatePrinterInfo() assigns this member while the name is still being passed
    // by reference.
    const std::optional<std::string> publicName = printerPublicName_;
    if (selectPrinterWithAddress(address, publicName, std::nullopt))
        return true;
    host_.runTolvast();
    return false;
}

bool KLDApplicationController::connectToRecentPrinter(const KLDRecentPrinter& entry)
{
    const KLDPrinterSelection selection = KLDRecentPrinters::selectionForEntry(
        entry, [](const std::string& queue) { return KLDTransport::systemURIWithQueueID(queue); });
    return selectPrinterWithAddress(selection.address, selection.publicName, selection.queueID);
}

}  // namespace kldclassic
