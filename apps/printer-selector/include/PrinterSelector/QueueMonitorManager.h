// One print-queue monitor per print queue, keyed by queue name, and a poll of
// their states: each monitor posts "GLWQueueStateChanged" with its queue's
// name when the state it sees differs from the last one. Used from one
// thread; the window does not make one (it follows the queue list only).
#ifndef PRINTERSELECTOR_QUEUEMONITORMANAGER_H
#define PRINTERSELECTOR_QUEUEMONITORMANAGER_H

#include <Tolvast/LocalMacSystem.h>

#include <CoreFoundation/CFDictionary.h>

#include <map>
#include <memory>
#include <string>

namespace selector {

class PrintQueueMonitorManager {
public:
    // Queue name to queue information dictionary: the monitors of names
    // not in it go, a monitor for each new name is made and asked for its
    // state at once (its first notice may follow). Names that are no text
    // and values that are no dictionary are passed over. Always true.
    bool updateQueueMonitorList(CFDictionaryRef queues);
    // Asks every monitor for its queue's state.
    void run();
    // The monitor of that queue, or null.
    tolvast::PrintQueueMonitor* queueForName(const std::string& name) const;
    std::size_t count() const { return monitors_.size(); }

private:
    void removeDefunctQueueMonitors(CFDictionaryRef queues);
    void addNewQueueMonitors(CFDictionaryRef queues);

    std::map<std::string, std::unique_ptr<tolvast::PrintQueueMonitor>> monitors_;
};

}  // namespace selector

#endif
