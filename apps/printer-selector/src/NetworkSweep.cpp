/*
 * Finds printers by asking the hosts of the local network for their device ID over SNMP, and
 * reports them to a FoundPrinterList. SweptHosts chooses the addresses; each pass first asks the
 * known printers again and then spreads the remaining hosts over several threads. Both steps put
 * their question through Ask and hand a usable answer to Answered, which decides whether the
 * printer is new, unchanged or replaced. The worker threads share known_, guarded by lock_, and
 * the timeout, which grows as slow printers answer.
 */
#include "PrinterSelector/NetworkSweep.h"

#include <Tolvast/TCPIPPrinterAddress.h>

#include <LaunchEvent/LaunchEvent.h>

#include <CoreFoundation/CFString.h>
#include <CoreFoundation/TRVCFOwner.h>

#include <CFStringText.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>
#include <utility>

namespace selector {

namespace {

using Clock = std::chrono::steady_clock;

// The key of a sweep's printer: one per address.
std::string DeviceURIOf(const std::string& host)
{
    return "snmp://" + host + "/";
}

}  // namespace

DeviceIDQuery SnmpDeviceIDQuery()
{
    return [](const std::string& host, int timeout) {
        return tolvast::TCPIPPrinterAddress::SnmpGet(host.c_str(), kDeviceIDObject, timeout);
    };
}

std::optional<std::string> DeviceIDText(const std::optional<std::string>& answer)
{
    if (!answer)
        return std::nullopt;
    // A printer's text ends at its first NUL, as some pad their answer.
    const std::string bytes = answer->substr(0, answer->find('\0'));
    // The limit applies to the raw bytes; text converted from Mac Roman below can come out longer
    // in UTF-8.
    if (bytes.empty() || bytes.size() > kMaxDeviceIDBytes)
        return std::nullopt;
    if (launchevent::IsUTF8(bytes))
        return bytes;
    TRVCFOwner<CFStringRef> text(CFStringCreateWithBytes(nullptr, reinterpret_cast<const UInt8*>(bytes.data()),
                                                         static_cast<CFIndex>(bytes.size()), kCFStringEncodingMacRoman,
                                                         false));
    std::string utf8;
    if (!text.get() || !cftext::UTF8(text.get(), utf8) || utf8.empty())
        return std::nullopt;
    return utf8;
}

bool UsableDeviceID(const std::optional<std::string>& answer)
{
    return DeviceIDText(answer).has_value();
}

std::vector<std::string> SweptHosts(const LocalNetwork& network, std::size_t bound)
{
    std::vector<std::string> hosts;
    // Computed in 64 bits because a mask of 0 gives 2^32 addresses, which would wrap to 0 in 32.
    const std::uint64_t size = static_cast<std::uint64_t>(~network.mask) + 1;
    // Fewer than four addresses is a /31 or /32, which has no other hosts to ask.
    if (size < 4 || bound == 0)
        return hosts;
    const std::uint32_t first = network.address & network.mask;
    const std::uint32_t broadcast = first | ~network.mask;
    std::uint32_t from = first;
    std::uint64_t count = size;
    if (size > bound) {
        // The block of `bound` addresses (a power of two at most) that holds
        // this computer's.
        std::uint64_t block = 1;
        while (block * 2 <= bound)
            block *= 2;
        from = network.address & ~static_cast<std::uint32_t>(block - 1);
        count = block;
    }
    for (std::uint64_t i = 0; i < count; ++i) {
        const std::uint32_t address = from + static_cast<std::uint32_t>(i);
        // In a cut-down block the network and broadcast addresses are often not among the
        // candidates, so they are compared by value rather than by position.
        if (address == first || address == broadcast || address == network.address)
            continue;
        hosts.push_back(DottedAddress(address));
    }
    return hosts;
}

NetworkSweep::NetworkSweep(std::vector<std::string> hosts, FoundPrinterList& found, DeviceIDQuery query, SweepPace pace)
    : hosts_(std::move(hosts)), found_(found), query_(std::move(query)), pace_(pace), timeout_(pace.firstTimeout)
{
}

std::size_t NetworkSweep::KnownCount()
{
    std::lock_guard<std::mutex> hold(lock_);
    return known_.size();
}

std::optional<std::string> NetworkSweep::Ask(const std::string& host)
{
    const int timeout = timeout_;
    const Clock::time_point asked = Clock::now();
    std::optional<std::string> answer;
    try {
        answer = query_(host, timeout);
    } catch (...) {
        // A query that throws counts as no answer. Let out of a worker thread, the exception would
        // end the program.
        answer.reset();
    }
    std::optional<std::string> text = DeviceIDText(answer);
    if (text) {
        // Three times the slowest answer, so that a printer as slow is not
        // missed next time.
        const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - asked).count();
        // The timeout counts in units of 10 ms: an answer after 405 ms gives 405 * 3 / 10 = 121.5,
        // rounded up to 122, unless longestTimeout is lower.
        const int wanted = std::min(pace_.longestTimeout, static_cast<int>(std::ceil(took * 3 / 10.0)));
        int now = timeout_;
        // Other threads may raise the timeout meanwhile. A failed exchange reloads now, so the
        // loop ends once the stored value is large enough and never lowers it.
        while (wanted > now && !timeout_.compare_exchange_weak(now, wanted)) {
        }
    }
    return text;
}

void NetworkSweep::Answered(const std::string& host, const std::string& deviceID)
{
    std::optional<PrinterDict> printer = PrinterDict::FromTexts(
        {{"DeviceURI", DeviceURIOf(host)}, {"DeviceID", deviceID}, {"ConnectionType", "Wendrel"}, {"IPAddress", host}});
    if (!printer)
        return;
    std::optional<PrinterDict> replaced;
    {
        std::lock_guard<std::mutex> hold(lock_);
        auto it = known_.find(host);
        // The same printer again: its misses start over and nothing is announced.
        if (it != known_.end() && it->second.deviceID == deviceID) {
            it->second.misses = 0;
            return;
        }
        if (it != known_.end())
            replaced = it->second.printer;  // another printer at that address
        known_[host] = Known{deviceID, *printer, 0};
    }
    // The removal must come first. Old and new printer share the DeviceURI made from the host, so
    // removing afterwards would erase the new entry as well. Both calls run after lock_ is
    // released.
    if (replaced)
        found_.Removed({*replaced});
    found_.Found({*printer});
}

void NetworkSweep::Recheck(const std::function<bool()>& keepGoing)
{
    // The hosts are copied so that lock_ is not held while the questions wait for their answers.
    std::vector<std::string> hosts;
    {
        std::lock_guard<std::mutex> hold(lock_);
        for (const auto& [host, known] : known_)
            hosts.push_back(host);
    }
    for (const std::string& host : hosts) {
        if (keepGoing && !keepGoing())
            return;
        const std::optional<std::string> text = Ask(host);
        if (text) {
            Answered(host, *text);
            continue;
        }
        std::optional<PrinterDict> lost;
        {
            std::lock_guard<std::mutex> hold(lock_);
            auto it = known_.find(host);
            // Misses have to follow one another, since an answer sets them back to 0. With
            // missesToLose at 3, the third silent recheck in a row loses the printer.
            if (it == known_.end() || ++it->second.misses < pace_.missesToLose)
                continue;
            lost = it->second.printer;
            known_.erase(it);
        }
        found_.Removed({*lost});
    }
}

void NetworkSweep::Sweep(const std::function<bool()>& keepGoing)
{
    std::vector<std::string> hosts;
    {
        std::lock_guard<std::mutex> hold(lock_);
        for (const std::string& host : hosts_) {
            if (known_.count(host) == 0)
                hosts.push_back(host);
        }
    }
    if (hosts.empty())
        return;
    // The questions start one after the other at the pace; each waits on a
    // thread of its own, at most `questionsAtOnce` at once.
    std::mutex order;
    // The counter and the stop flag are shared by all workers and guarded by order.
    std::size_t next = 0;
    bool stopped = false;
    const Clock::time_point started = Clock::now();
    const double perSecond = pace_.hostsPerSecond > 0 ? pace_.hostsPerSecond : 1;
    const auto work = [&] {
        for (;;) {
            std::size_t index;
            {
                std::lock_guard<std::mutex> hold(order);
                if (stopped || next == hosts.size())
                    return;
                index = next++;
            }
            // Due times are counted from the common start, not from the previous question: at 20
            // hosts per second, index 50 is due after 2.5 seconds. A late worker therefore asks at
            // once and the sweep catches up.
            const auto due = started +
                std::chrono::duration_cast<Clock::duration>(
                                 std::chrono::duration<double>(static_cast<double>(index) / perSecond));
            bool go = true;
            for (;;) {
                // Called from several workers at once, so keepGoing must be fit for that.
                go = !keepGoing || keepGoing();
                const Clock::time_point now = Clock::now();
                if (!go || now >= due)
                    break;
                // Sleeping at most 100 ms at a time lets a stop be noticed during a long wait.
                std::this_thread::sleep_for(std::min<Clock::duration>(due - now, std::chrono::milliseconds(100)));
            }
            if (!go) {
                std::lock_guard<std::mutex> hold(order);
                stopped = true;
                return;
            }
            if (const std::optional<std::string> text = Ask(hosts[index]))
                Answered(hosts[index], *text);
        }
    };
    // At least one thread even if questionsAtOnce is 0, and never more than there are hosts or
    // than 256.
    const std::size_t threads =
        std::max<std::size_t>(1, std::min<std::size_t>({pace_.questionsAtOnce, hosts.size(), std::size_t{256}}));
    std::vector<std::thread> workers;
    workers.reserve(threads);
    try {
        for (std::size_t i = 0; i < threads; ++i)
            workers.emplace_back(work);
    } catch (const std::system_error&) {
        // The threads there are do the work.
    }
    // If not even one thread could start, the calling thread does the whole sweep.
    if (workers.empty())
        work();
    // The workers use this function's locals by reference, so it may not return before they have
    // ended.
    for (std::thread& worker : workers)
        worker.join();
}

void NetworkSweep::RunPass(const std::function<bool()>& keepGoing)
{
    // Rechecking first means that a host lost just now is no longer known and is asked once more
    // by the sweep.
    Recheck(keepGoing);
    Sweep(keepGoing);
}

}  // namespace selector
