// The printer's state as a task needs it, from the status field ("S:") of
// its device ID: the driver's printer-state number in characters 14 and 15
// (data/README.md). Checkers are made by the class name a task's
// configuration gives.
#ifndef TRV_DISCTASK_KLDDEVICESTATECHECKER_H
#define TRV_DISCTASK_KLDDEVICESTATECHECKER_H

#include <QString>
#include <QVariantList>

#include <functional>
#include <memory>
#include <optional>

#include "DiscTask/KLDPrinterConnection.h"

namespace disctask {

class KLDDeviceStateChecker {
public:
    // The class this library offers under its name.
    static constexpr const char* kStatusFieldCheckerName = "KLDStatusFieldStateChecker";
    // Null for a name no checker class has.
    static std::unique_ptr<KLDDeviceStateChecker> checkerWithClassName(const QString& name,
                                                                       KLDPrinterConnection* connection);
    explicit KLDDeviceStateChecker(KLDPrinterConnection* connection) : connection_(connection) {}
    virtual ~KLDDeviceStateChecker() = default;

    // Asks the printer; true when its state could be read (the state is
    // unknown otherwise).
    virtual bool updateStateInfo();
    bool isIdle() const { return state_ == 0x00; }
    // Busy (01) or printing (02).
    bool cannotPrintByBusyState() const { return state_ == 0x01 || state_ == 0x02; }
    // Any other state but idle.
    bool cannotPrintByErrorState() const { return state_ && !isIdle() && !cannotPrintByBusyState(); }
    // Out of ink (1A): it stops printing, not the printer's answers.
    bool isOutOfInk() const { return state_ == 0x1A; }
    // The printer takes part in the settings exchange: idle, or out of ink.
    bool exchangesSettings() const { return isIdle() || isOutOfInk(); }
    // The disc printer reports no open cover.
    bool isDoorOpen() const { return false; }
    // The state read last; none when it was not read.
    std::optional<int> printerState() const { return state_; }

    // The printer-state number of a device ID's status field; none without
    // one.
    static std::optional<int> StatusFieldState(const std::string& deviceID);

private:
    KLDPrinterConnection* connection_;
    std::optional<int> state_;
};

// What a state check refuses: the alert's title and message.
struct KLDDeviceStateAnswer {
    QString title;
    QString message;
};

class KLDDeviceStateTool {
public:
    // Reads the state with a checker of the class; `states` lists the
    // refused ones, each a dictionary of "state" (the two hexadecimal
    // digits), "title" and "message" (keys of the bundle's "Localizable"
    // table, looked up by `localize`). None when the state is not refused
    // or cannot be read; an answer lacks a text its entry lacks.
    static std::optional<KLDDeviceStateAnswer>
    checkDeviceStateWithCheckerClass(const QString& name, KLDPrinterConnection* connection, const QVariantList& states,
                                     const std::function<QString(const QString&)>& localize);
};

}  // namespace disctask

#endif
