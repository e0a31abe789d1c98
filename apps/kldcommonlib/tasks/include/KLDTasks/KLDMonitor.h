// The status strip of a device window: reads the device ID of the window's
// connection on a worker thread every "PollInterval" seconds of the monitor
// description, decodes its status field with the device-state family the
// description names ("DeviceStateFamily"), and shows the state in words and
// one bar per ink supply of the device's model in its colour, filled to its
// level. Which supplies the model takes is asked with the poll's device ID
// (KLDModelSuppliesSource) until the answer comes; one device read serves
// both. A device that does not answer is reported once per start
// (onUnreachable, on the main thread); the polling goes on until stop().
#ifndef TRV_KLDTASKS_KLDMONITOR_H
#define TRV_KLDTASKS_KLDMONITOR_H

#include <CoreFoundation/CFDictionary.h>
#include <KLDCommonLib/KLDExport.h>
#include <objcruntime/Runtime.h>

#include <QPointer>
#include <QTimer>
#include <QString>

#include <condition_variable>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

class QWidget;

namespace kld {

class KLDDeviceConnection;

// What one status field says.
struct KLDMonitorStatus {
    struct Supply {
        int kind = 0;     // the cartridge kind (the record's "id")
        int color = 0;    // the family's colour code: 0 black, 7 tri-colour
        int percent = 0;  // 0 to 100
    };
    bool known = false;     // false: no status field the family reads
    bool answering = true;  // false: the device gave no ID at the last read
    int deviceState = 0;
    std::vector<Supply> supplies;
};

// Decodes the status field of a device ID with the family; unknown for no
// field, a field the family refuses, an unknown family or an ID longer than
// kKLDMaxMonitorDeviceIDBytes.
inline constexpr std::size_t kKLDMaxMonitorDeviceIDBytes = 4096;
KLD_EXPORT KLDMonitorStatus KLDDecodeDeviceStatus(const std::string& family, const std::string& deviceID);
// The words of a device state.
KLD_EXPORT QString KLDDeviceStateText(const KLDMonitorStatus& status);

// Which supplies the device's model takes, in the order the strip shows
// them, each as the cartridge kind of its status record (its selectability
// number). Asked on the polling thread with the device ID the poll read
// (none: the device gave none). A window's transport is asked through the
// device model's capabilities provider; a connection of another kind
// answers when it implements this too.
class KLDModelSuppliesSource {
public:
    virtual ~KLDModelSuppliesSource() = default;
    // The kinds with `error` 0, or none with `error` 1 (the model's
    // information has none) or 2 (the device gave no region).
    virtual std::vector<int> modelSupplies(const std::optional<std::string>& deviceID, int& error) = 0;
};

// A bar of the strip: a supply of the model, filled as the status record of
// its kind says; an empty outline when the status field has none.
struct KLDMonitorBar {
    int kind = 0;
    bool reported = false;
    int color = 0;
    int percent = 0;
};

class KLD_EXPORT KLDMonitor : public objc::Object {
public:
    // A monitor (count 1) for the description and the connection (a
    // KLDDeviceConnection), or null when either is unusable.
    static KLDMonitor* monitorWithConfig(CFDictionaryRef description, objc::Object* connection);
    ~KLDMonitor() override;

    void start();
    // Returns once the worker has stopped reading.
    void stop();
    bool isStarted() const { return started_; }
    // Shows the state until the next status read after a start.
    void setDeviceState(int state);
    QWidget* view();

    const KLDMonitorStatus& status() const { return status_; }
    // The bars shown while the status is known.
    const std::vector<KLDMonitorBar>& bars() const { return bars_; }
    // The last answer about the model's supplies: -1 not asked yet, else
    // as KLDModelSuppliesSource gives it.
    int suppliesError() const { return suppliesError_; }
    double pollInterval() const { return interval_; }
    void setOnUnreachable(std::function<void()> handler) { onUnreachable_ = std::move(handler); }
    // Polls that delivered a result on the main thread so far.
    int deliveries() const { return deliveries_; }

private:
    struct Poll;
    struct Shared;
    KLDMonitor() = default;
    void collect();
    void deliver(Poll poll);
    void show(const KLDMonitorStatus& status);

    objc::Object* connection_ = nullptr;  // retained
    KLDDeviceConnection* reader_ = nullptr;
    KLDModelSuppliesSource* supplies_ = nullptr;  // the connection, or ownSupplies_
    std::unique_ptr<KLDModelSuppliesSource> ownSupplies_;
    std::string family_;
    double interval_ = 3;
    std::shared_ptr<Shared> shared_;
    std::thread worker_;
    bool started_ = false;
    bool reportedUnreachable_ = false;
    KLDMonitorStatus status_;
    std::vector<int> modelSupplies_;
    int suppliesError_ = -1;
    std::vector<KLDMonitorBar> bars_;
    QPointer<QWidget> view_;
    std::unique_ptr<QTimer> collector_;  // takes the worker's reads on the main thread
    std::function<void()> onUnreachable_;
    int deliveries_ = 0;
};

}  // namespace kld

#endif
