/*
 * Polls a device on a worker thread and shows the result on the main thread. The worker puts each
 * read into a mutex-guarded queue; a main-thread timer empties it, decodes the device ID and
 * rebuilds the status and bars, which the view reads through pointers. The worker works on copies
 * and raw pointers taken at start, so stop() joins it before anything it uses may go away. Status,
 * bars and view belong to the main thread alone and need no lock.
 */
#include "KLDTasks/KLDMonitor.h"

#include <CoreFoundation/CFArray.h>
#include <CoreFoundation/CFBundle.h>
#include <CoreFoundation/CFDictionaryTyped.h>
#include <CoreFoundation/CFNumber.h>
#include <CoreFoundation/CFString.h>
#include <CoreFoundation/TRVCFOwner.h>
#include <DiscPrinterStatus/DMDiscPrinterStatusFactory.h>
#include <KLDCommonLib/KLDDeviceConnection.h>
#include <KLDCommonLib/KLDTransportConnection.h>
#include <devicestate/DeviceStateKeys.h>
#include <devicestate/IDeviceStateParserFactory.h>
#include <trvutils/ADictionary.h>
#include <trvutils/AQVString.h>

#include <QTimer>
#include <QPainter>
#include <QWidget>

#include <algorithm>
#include <charconv>
#include <deque>
#include <exception>
#include <utility>

namespace kld {

namespace {

OBJC_REGISTER_CLASS(gKLDMonitor, {"KLDMonitor", nullptr, nullptr, {}, {}});

// The text of the key in the application's strings table; the key when it
// has none.
QString LocalizedString(const char* key)
{
    TRVCFOwner<CFStringRef> name(CFStringCreateWithCString(nullptr, key, kCFStringEncodingUTF8));
    CFBundleRef bundle = CFBundleGetMainBundle();
    // Both branches yield a reference the owner has to give back, hence the retain when the key
    // itself stands in for the text.
    TRVCFOwner<CFStringRef> text(bundle ? CFBundleCopyLocalizedString(bundle, name, name, nullptr)
                                        : static_cast<CFStringRef>(CFRetain(name)));
    char buffer[512];
    // A text that does not fit the 512 bytes, terminator included, fails here and the key is shown
    // instead.
    if (!text || !CFStringGetCString(text, buffer, sizeof buffer, kCFStringEncodingUTF8))
        return QString::fromUtf8(key);
    return QString::fromUtf8(buffer);
}

constexpr double kMinimumInterval = 0.01;
// How often the main thread looks for reads, at most.
constexpr double kCollectInterval = 0.05;
// With eight reads waiting, a ninth pushes out the oldest, so the queue stays bounded while the
// main thread is held up.
constexpr std::size_t kMaxWaitingResults = 8;
constexpr double kMaximumInterval = 3600;

TRVCFOwner<CFStringRef> Key(const char* key)
{
    return TRVCFOwner<CFStringRef>(CFStringCreateWithCString(nullptr, key, kCFStringEncodingUTF8));
}

CFTypeRef Value(CFDictionaryRef d, const char* key)
{
    return d ? CFDictionaryGetValue(d, Key(key)) : nullptr;
}

// A missing key or a value that is no number reads as 0, so callers that must tell absence from
// zero test with Value() first.
long long Number(CFDictionaryRef d, const char* key)
{
    long long number = 0;
    if (const CFNumberRef value = CFDictionaryGetNumber(d, Key(key)))
        CFNumberGetValue(value, kCFNumberLongLongType, &number);
    return number;
}

// An item that is no dictionary becomes a null entry instead of being left out, because the
// decoder matches two lists by position. The records are borrowed from the dictionary and stay
// valid only as long as it does.
std::vector<CFDictionaryRef> Records(CFDictionaryRef d, const char* key)
{
    std::vector<CFDictionaryRef> records;
    const CFArrayRef list = CFDictionaryGetArray(d, Key(key));
    if (!list)
        return records;
    for (CFIndex i = 0; i < CFArrayGetCount(list); ++i) {
        CFTypeRef item = CFArrayGetValueAtIndex(list, i);
        records.push_back(item && CFGetTypeID(item) == CFDictionaryGetTypeID() ? static_cast<CFDictionaryRef>(item)
                                                                               : nullptr);
    }
    return records;
}

// The model's supplies through the device model's capabilities provider,
// asked with the window's transport's service info.
class TransportSupplies : public KLDModelSuppliesSource {
public:
    explicit TransportSupplies(std::shared_ptr<KLDTransport> transport) : transport_(std::move(transport)) {}
    std::vector<int> modelSupplies(const std::optional<std::string>& deviceID, int& error) override
    {
        std::vector<int> kinds;
        for (const DMModelSupply& supply : DMModelSupplies(transport_->serviceInfo(), deviceID, error)) {
            int kind = -1;  // a number it is not: a kind no record has
            const char* end = supply.selectability.data() + supply.selectability.size();
            // The whole text has to be a number: "12a" stops at the "a" and gives -1. Empty or
            // overflowing text leaves the initial -1 untouched, since from_chars writes nothing on
            // failure.
            if (std::from_chars(supply.selectability.data(), end, kind).ptr != end)
                kind = -1;
            kinds.push_back(kind);
        }
        return kinds;
    }

private:
    std::shared_ptr<KLDTransport> transport_;
};

// The model's supplies as bars, each filled from the status record of its
// kind; none while the status is unknown.
std::vector<KLDMonitorBar> Bars(const KLDMonitorStatus& status, const std::vector<int>& kinds)
{
    std::vector<KLDMonitorBar> bars;
    if (!status.known)
        return bars;
    for (int kind : kinds) {
        KLDMonitorBar bar;
        bar.kind = kind;
        for (const KLDMonitorStatus::Supply& supply : status.supplies) {
            // With two records of one kind the first one fills the bar and later ones are ignored.
            if (supply.kind == kind && !bar.reported) {
                bar.reported = true;
                bar.color = supply.color;
                bar.percent = supply.percent;
            }
        }
        bars.push_back(bar);
    }
    return bars;
}

// The strip: the state in words, then one bar per supply of the model.
class MonitorView : public QWidget {
public:
    static constexpr int kHeight = 44;
    // The pointers refer to the monitor's own members, so a repaint shows the current values
    // without any copying; the monitor must therefore outlive the view.
    MonitorView(const KLDMonitorStatus* status, const std::vector<KLDMonitorBar>* bars) : status_(status), bars_(bars)
    {
        setMinimumHeight(kHeight);
        resize(554, kHeight);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), Qt::white);
        painter.setPen(Qt::black);
        painter.drawText(QRect(12, 0, width() / 2 - 12, height()), Qt::AlignVCenter | Qt::AlignLeft,
                         KLDDeviceStateText(*status_));
        const int barWidth = 60, barHeight = 14, gap = 12;
        // Right-aligns the row with a margin of 12, adding back the gap that the last bar does not
        // need. Two bars in a width of 554 start at 554 - 12 - 144 + 12 = 410 and end at 542.
        int x = width() - 12 - static_cast<int>(bars_->size()) * (barWidth + gap) + gap;
        for (const KLDMonitorBar& supply : *bars_) {
            const QRect bar(x, (height() - barHeight) / 2, barWidth, barHeight);
            painter.setPen(QColor(128, 128, 128));
            painter.setBrush(Qt::NoBrush);
            // A one-pixel outline is drawn one pixel wider and higher than its rectangle, so the
            // rectangle shrinks by one to stay inside the bar.
            painter.drawRect(bar.adjusted(0, 0, -1, -1));
            if (!supply.reported) {
                x += barWidth + gap;
                continue;
            }
            // The level lies inside the outline, which leaves 58 of the 60 pixels: 50 percent
            // fills 29.
            const int filled = (barWidth - 2) * std::clamp(supply.percent, 0, 100) / 100;
            const QRect level(bar.x() + 1, bar.y() + 1, filled, barHeight - 2);
            if (supply.color == 0) {
                painter.fillRect(level, Qt::black);
            } else {
                // Tri-colour: cyan, magenta and yellow stripes.
                const int third = (barHeight - 2) / 3;
                painter.fillRect(QRect(level.x(), level.y(), filled, third), QColor(0, 174, 239));
                painter.fillRect(QRect(level.x(), level.y() + third, filled, third), QColor(236, 0, 140));
                // The last stripe takes whatever height the division left over; with 12 inner
                // pixels all three are 4 high.
                painter.fillRect(QRect(level.x(), level.y() + 2 * third, filled, barHeight - 2 - 2 * third),
                                 QColor(255, 242, 0));
            }
            x += barWidth + gap;
        }
    }

private:
    const KLDMonitorStatus* status_;
    const std::vector<KLDMonitorBar>* bars_;
};

}  // namespace

// What one poll read: the device ID, and the model's supplies as known so
// far.
struct KLDMonitor::Poll {
    std::optional<std::string> deviceID;
    std::vector<int> modelSupplies;
    int suppliesError = -1;
};

// The worker's side: the stop flag and its condition.
struct KLDMonitor::Shared {
    std::mutex lock;
    std::condition_variable wake;
    bool stop = false;
    std::deque<Poll> results;  // read, not yet shown
};

// Each early return hands back the default status, which is not known and has no supplies. Only
// after the family's parser has produced a printer state is the status marked known and filled.
KLDMonitorStatus KLDDecodeDeviceStatus(const std::string& family, const std::string& deviceID)
{
    KLDMonitorStatus status;
    if (deviceID.size() > kKLDMaxMonitorDeviceIDBytes || deviceID.find(";S:") == std::string::npos)
        return status;
    trvutils::ADictionary decoded;
    try {
        IDeviceStateParserFactory* factory = IDeviceStateParserFactory::Create(trvutils::AQVString(family.c_str()));
        auto parser = factory->CreateParser();
        factory->Release();
        trvutils::AQVString text(deviceID.c_str());
        parser->Parse(text, decoded);
    } catch (const std::exception&) {
        return status;  // an unknown family or a field it cannot read
    }
    CFDictionaryRef values = decoded.Get();
    if (!Value(values, kPrinterStateAttr))
        return status;
    status.known = true;
    status.deviceState = static_cast<int>(Number(values, kPrinterStateAttr));
    // The supplies are the pen records; a family that gives the levels in
    // ink-supply records of the same order lends them to the pens.
    const std::vector<CFDictionaryRef> pens = Records(values, kPenInfoAttr);
    const std::vector<CFDictionaryRef> inks = Records(values, kInkSupplyInfoAttr);
    // The index runs over all pens, skipped ones included, so that it still points at the matching
    // ink record. With pen types 1, 0, 1 and ink levels 40, 0, 70 the third pen gets 70.
    for (std::size_t i = 0; i < pens.size(); ++i) {
        CFDictionaryRef pen = pens[i];
        if (!pen || Number(pen, "type") == 0)
            continue;  // no supply there
        // A level in the pen record itself wins; a pen with neither its own level nor an ink
        // record counts as 0 percent.
        CFDictionaryRef level = Value(pen, kInkSupplyPercentAttr) ? pen : (i < inks.size() ? inks[i] : nullptr);
        const long long percent = level ? Number(level, kInkSupplyPercentAttr) : 0;
        status.supplies.push_back({static_cast<int>(Number(pen, "id")), static_cast<int>(Number(pen, "color")),
                                   static_cast<int>(std::clamp<long long>(percent, 0, 100))});
    }
    return status;
}

QString KLDDeviceStateText(const KLDMonitorStatus& status)
{
    // Tested before known, because a silent device's status is not known either and would
    // otherwise read as an unknown state.
    if (!status.answering)
        return LocalizedString("Not answering");
    if (!status.known)
        return LocalizedString("Unknown state");
    switch (status.deviceState) {
    case 0x00:
        return LocalizedString("Idle");
    case 0x01:
        return LocalizedString("Busy");
    case 0x02:
        return LocalizedString("Printing");
    case 0x03:
        return LocalizedString("Off");
    case 0x12:
        return LocalizedString("Error");
    case 0x1A:
        return LocalizedString("Out of ink");
    default:
        return LocalizedString("Device state %1").arg(status.deviceState);
    }
}

KLDMonitor* KLDMonitor::monitorWithConfig(CFDictionaryRef description, objc::Object* connection)
{
    // The cast also turns a null connection into a null reader, so one test covers both a missing
    // and an unsuitable connection.
    auto* reader = dynamic_cast<KLDDeviceConnection*>(connection);
    if (!reader || !description || CFGetTypeID(description) != CFDictionaryGetTypeID())
        return nullptr;
    const CFStringRef family = CFDictionaryGetString(description, Key("DeviceStateFamily"));
    char name[256];
    if (!family || !CFStringGetCString(family, name, sizeof name, kCFStringEncodingUTF8))
        return nullptr;
    auto* monitor = new KLDMonitor;
    monitor->family_ = name;
    // The reader, and the supplies source when the connection is one, are the same object seen
    // through other types, so this one retain keeps them all alive.
    monitor->connection_ = connection->retain();
    monitor->reader_ = reader;
    // A connection that can answer for its supplies itself takes precedence over the transport
    // route. With neither, the source stays null, the supplies error stays -1 and no bars are
    // shown.
    if (auto* own = dynamic_cast<KLDModelSuppliesSource*>(connection)) {
        monitor->supplies_ = own;
    } else if (auto* transport = dynamic_cast<KLDTransportConnection*>(connection)) {
        monitor->ownSupplies_ = std::make_unique<TransportSupplies>(transport->transport());
        monitor->supplies_ = monitor->ownSupplies_.get();
    }
    if (const CFNumberRef interval = CFDictionaryGetNumber(description, Key("PollInterval"))) {
        double seconds = 0;
        CFNumberGetValue(interval, kCFNumberDoubleType, &seconds);
        // NaN would pass through the clamp unchanged, so it keeps the default of 3 seconds
        // instead. Other values are limited: 0 becomes 0.01 and 7200 becomes 3600.
        if (seconds == seconds)  // not NaN
            monitor->interval_ = std::clamp(seconds, kMinimumInterval, kMaximumInterval);
    }
    return monitor;
}

KLDMonitor::~KLDMonitor()
{
    // The order matters: the worker uses the connection and the supplies source, so it is joined
    // first, and the view goes while the status and bars it points to still exist. The guarded
    // pointer is null if a parent widget has already deleted the view.
    stop();
    collector_.reset();
    delete view_.data();
    if (connection_)
        connection_->release();
}

QWidget* KLDMonitor::view()
{
    if (!view_)
        view_ = new MonitorView(&status_, &bars_);
    return view_;
}

void KLDMonitor::start()
{
    if (started_)
        return;
    started_ = true;
    reportedUnreachable_ = false;
    // Every start gets a fresh mailbox, with the stop flag down and no reads left from an earlier
    // run.
    shared_ = std::make_shared<Shared>();
    std::shared_ptr<Shared> shared = shared_;
    KLDDeviceConnection* reader = reader_;
    KLDModelSuppliesSource* supplies = supplies_;
    // This reference is the worker's own; the worker releases it after its loop, whichever way the
    // loop ends.
    objc::Object* connection = connection_->retain();
    const double interval = interval_;
    worker_ = std::thread([shared, reader, supplies, connection, interval] {
        // The model's supplies are asked with each poll's answer until they
        // are known; they do not change.
        std::vector<int> modelSupplies;
        int suppliesError = -1;
        std::unique_lock<std::mutex> lock(shared->lock);
        while (!shared->stop) {
            // The device is read without the lock, so the main thread can empty the mailbox while
            // a slow read is under way.
            lock.unlock();
            Poll poll;
            poll.deviceID = reader->deviceIDString();
            // A failed answer is asked for again at the next poll; once the error is 0 the stored
            // kinds are reused until the worker ends.
            if (supplies && suppliesError != 0) {
                int error = 1;
                std::vector<int> kinds = supplies->modelSupplies(poll.deviceID, error);
                suppliesError = error;
                if (error == 0)
                    modelSupplies = std::move(kinds);
            }
            poll.modelSupplies = modelSupplies;
            poll.suppliesError = suppliesError;
            lock.lock();
            // A stop may have been requested during the read, and that read is then thrown away.
            if (shared->stop)
                break;
            // The main thread takes it from the mailbox; a strip that does
            // not keep up sees the latest reads only.
            shared->results.push_back(std::move(poll));
            if (shared->results.size() > kMaxWaitingResults)
                shared->results.pop_front();
            // The pause begins after the read, so a poll's period is the read time plus the
            // interval. The stop flag ends the wait early, and a spurious wake-up does not.
            shared->wake.wait_for(lock, std::chrono::duration<double>(interval), [&] { return shared->stop; });
        }
        connection->release();
    });
    // The main thread's side: no object crosses threads but the mailbox.
    if (!collector_) {
        collector_ = std::make_unique<QTimer>();
        QObject::connect(collector_.get(), &QTimer::timeout, collector_.get(), [this] { collect(); });
    }
    // The timer runs in milliseconds: an interval of 3 seconds is looked at every 50 ms, one of
    // 0.01 seconds every 10 ms.
    collector_->start(static_cast<int>(std::min(interval_, kCollectInterval) * 1000));
}

void KLDMonitor::collect()
{
    std::deque<Poll> results;
    if (shared_) {
        std::lock_guard<std::mutex> guard(shared_->lock);
        // The swap keeps the lock short and lets delivery run without it. An unreachable handler
        // may then call stop(), which takes the same non-recursive mutex, without a deadlock.
        results.swap(shared_->results);
    }
    for (auto& result : results)
        deliver(std::move(result));
}

void KLDMonitor::stop()
{
    if (!started_)
        return;
    started_ = false;
    {
        std::lock_guard<std::mutex> guard(shared_->lock);
        // Set under the lock so that the worker cannot miss it between testing the flag and going
        // to sleep.
        shared_->stop = true;
    }
    shared_->wake.notify_all();
    // Blocks the caller until a device read in progress returns, since only the wait between polls
    // can be interrupted.
    worker_.join();
    shared_.reset();  // reads not yet shown are dropped
    if (collector_)
        collector_->stop();
}

void KLDMonitor::setDeviceState(int state)
{
    // Changes only the state; the supplies and bars keep their last values until the next
    // delivered read replaces the whole status.
    status_.known = true;
    status_.deviceState = state;
    if (view_)
        view_->update();
}

void KLDMonitor::deliver(Poll poll)
{
    // Reads already taken from the mailbox can still arrive after a handler has stopped the
    // monitor; they are dropped here.
    if (!started_)
        return;
    ++deliveries_;
    suppliesError_ = poll.suppliesError;
    // Has to be stored before show() runs, which builds the bars from it.
    modelSupplies_ = std::move(poll.modelSupplies);
    const std::optional<std::string>& deviceID = poll.deviceID;
    if (!deviceID) {
        // What the device said before is not shown as its state now.
        KLDMonitorStatus silent;
        silent.answering = false;
        show(silent);
        if (!reportedUnreachable_) {
            // Set before the handler runs, so that a restart from inside the handler keeps the
            // flag it has just cleared.
            reportedUnreachable_ = true;
            if (onUnreachable_)
                onUnreachable_();
        }
        return;
    }
    // An answer arms the report again: the reads fail, fail, answer, fail call the handler twice.
    reportedUnreachable_ = false;
    show(KLDDecodeDeviceStatus(family_, *deviceID));
}

void KLDMonitor::show(const KLDMonitorStatus& status)
{
    status_ = status;
    bars_ = Bars(status_, modelSupplies_);
    if (view_)
        view_->update();
}

}  // namespace kld
