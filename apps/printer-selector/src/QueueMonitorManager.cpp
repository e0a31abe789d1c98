/*
 * Keeps one monitor per print queue, keyed by queue name, in step with the latest dictionary of
 * queues. An update first drops monitors whose queue is gone, then makes monitors for new names
 * and checks their state; run() checks the state of those already held.
 */
#include "PrinterSelector/QueueMonitorManager.h"

#include <CoreFoundation/CFString.h>

#include <CFStringText.h>

#include <vector>

namespace selector {

namespace {

// The queues of the dictionary by name: text keys with dictionary values.
std::map<std::string, CFDictionaryRef> QueuesByName(CFDictionaryRef queues)
{
    // The dictionaries in this map are borrowed, not retained, so it must not outlive `queues`.
    std::map<std::string, CFDictionaryRef> named;
    if (!queues || CFGetTypeID(queues) != CFDictionaryGetTypeID())
        return named;
    const CFIndex count = CFDictionaryGetCount(queues);
    std::vector<const void*> keys(static_cast<std::size_t>(count)), values(static_cast<std::size_t>(count));
    CFDictionaryGetKeysAndValues(queues, keys.data(), values.data());
    for (std::size_t i = 0; i < keys.size(); ++i) {
        if (!keys[i] || CFGetTypeID(keys[i]) != CFStringGetTypeID() || !values[i] ||
            CFGetTypeID(values[i]) != CFDictionaryGetTypeID())
            continue;
        std::string name;
        if (cftext::CString(static_cast<CFStringRef>(keys[i]), name))
            named.emplace(std::move(name), static_cast<CFDictionaryRef>(values[i]));
    }
    return named;
}

}  // namespace

bool PrintQueueMonitorManager::updateQueueMonitorList(CFDictionaryRef queues)
{
    // A null or non-dictionary argument counts as an empty list, so it removes every monitor.
    removeDefunctQueueMonitors(queues);
    addNewQueueMonitors(queues);
    return true;
}

void PrintQueueMonitorManager::removeDefunctQueueMonitors(CFDictionaryRef queues)
{
    const std::map<std::string, CFDictionaryRef> named = QueuesByName(queues);
    for (auto it = monitors_.begin(); it != monitors_.end();) {
        if (named.count(it->first) == 0)
            it = monitors_.erase(it);
        else
            ++it;
    }
}

void PrintQueueMonitorManager::addNewQueueMonitors(CFDictionaryRef queues)
{
    for (const auto& [name, info] : QueuesByName(queues)) {
        // A known queue keeps its monitor; the newer info dictionary is not handed to it.
        if (monitors_.count(name) != 0)
            continue;
        auto monitor = std::make_unique<tolvast::PrintQueueMonitor>(info);
        tolvast::PrintQueueMonitor* made = monitor.get();
        monitors_.emplace(name, std::move(monitor));
        // Runs after the insertion, so the monitor can already be found by name during its first
        // check.
        made->checkQueueState();
    }
}

void PrintQueueMonitorManager::run()
{
    for (auto& [name, monitor] : monitors_)
        monitor->checkQueueState();
}

tolvast::PrintQueueMonitor* PrintQueueMonitorManager::queueForName(const std::string& name) const
{
    // The manager keeps ownership: the pointer dangles once an update removes that queue.
    const auto it = monitors_.find(name);
    return it == monitors_.end() ? nullptr : it->second.get();
}

}  // namespace selector
