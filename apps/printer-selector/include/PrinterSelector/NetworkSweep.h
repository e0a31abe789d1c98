// The network sweep: asks the hosts of the local network for the printer
// device-ID object and reports finds and losses to the found list.
//
// A sweep asks every host of the network that is not a printer found
// already, at a pace (at most `hostsPerSecond` new questions a second, at
// most `questionsAtOnce` waiting at once), so that the network does not
// carry a storm of address look-ups; the discovery thread sweeps once at
// start and then seldom. A host that answered nothing, or nothing usable,
// is asked again only at the next sweep. The printers found are re-checked
// more often, one question each; a printer is lost only when it has not
// answered `missesToLose` re-checks in a row, and found again when it
// answers a later one. Every address that answers is a printer of its own,
// whatever device ID it shares with others.
//
// Each question waits as long as printers on this network answer: the wait
// starts at `firstTimeout` and grows to three times the slowest answer
// seen, at most `longestTimeout` (hundredths of a second, per try; the
// query tries twice).
#ifndef PRINTERSELECTOR_NETWORKSWEEP_H
#define PRINTERSELECTOR_NETWORKSWEEP_H

#include "PrinterSelector/FoundPrinters.h"
#include "PrinterSelector/LocalAddress.h"

#include <atomic>
#include <cstddef>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace selector {

inline constexpr char kDeviceIDObject[] = "1.3.6.1.4.1.11.2.3.9.1.1.7.0";
// A device ID longer than this is not a printer's answer and is left out.
inline constexpr std::size_t kMaxDeviceIDBytes = 4096;
// The most addresses a sweep asks: a /22 network. Of a wider network, the
// /22 block that holds this computer's address is swept.
inline constexpr std::size_t kMaxSweptHosts = 1024;

// One GET of the device-ID object; `timeout` in hundredths of a second.
// The answer's bytes as the printer sent them.
using DeviceIDQuery = std::function<std::optional<std::string>(const std::string& host, int timeout)>;
// The query through the selection framework's SNMP (its community setting).
DeviceIDQuery SnmpDeviceIDQuery();
// The text of a device-ID answer, read as the printer browser reads SNMP
// texts: UTF-8 when the bytes are UTF-8, else Mac OS Roman. Nothing for no
// answer, an empty one or one longer than kMaxDeviceIDBytes.
std::optional<std::string> DeviceIDText(const std::optional<std::string>& answer);
bool UsableDeviceID(const std::optional<std::string>& answer);

// The hosts a sweep asks on the network, in address order: every address
// of the network but its own address, the network's and its broadcast
// address; of a network of more than kMaxSweptHosts addresses, only those
// of the block of that size that holds the address. None for a /31 or /32.
std::vector<std::string> SweptHosts(const LocalNetwork& network, std::size_t bound = kMaxSweptHosts);

struct SweepPace {
    double hostsPerSecond = 50;
    std::size_t questionsAtOnce = 64;
    int firstTimeout = 50;
    int longestTimeout = 200;
    int missesToLose = 3;
};

class NetworkSweep {
public:
    NetworkSweep(std::vector<std::string> hosts, FoundPrinterList& found, DeviceIDQuery query, SweepPace pace = {});
    // Asks the printers found again (at once, one question each).
    void Recheck(const std::function<bool()>& keepGoing = {});
    // Asks every other host, at the pace. `keepGoing` is asked before each
    // question; false ends the sweep (the questions under way end first).
    void Sweep(const std::function<bool()>& keepGoing = {});
    // A re-check, then a sweep.
    void RunPass(const std::function<bool()>& keepGoing = {});

    std::size_t KnownCount();
    // The wait of one try now, in hundredths of a second.
    int Timeout() const { return timeout_; }

private:
    struct Known {
        std::string deviceID;
        PrinterDict printer;
        int misses = 0;
    };
    // One question: the device ID's text, the wait it took noted.
    std::optional<std::string> Ask(const std::string& host);
    void Answered(const std::string& host, const std::string& deviceID);

    std::vector<std::string> hosts_;
    FoundPrinterList& found_;
    DeviceIDQuery query_;
    SweepPace pace_;
    std::atomic<int> timeout_;
    std::mutex lock_;                     // known_
    std::map<std::string, Known> known_;  // by host
};

}  // namespace selector

#endif
