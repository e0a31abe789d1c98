/*
 * Reads the disc margins and diameters from the printer and stores them back. The members top_ and
 * left_ are tenths of a millimetre relative to the configured base margins, while the printer
 * holds base plus margin in device units, so both directions convert and shift. Diameters travel
 * unchanged. Each of the two tasks builds its own printer object on the current connection and
 * ends in one fireTask call with kDone or kFailed.
 */
#include "DiscTask/KLDDiscPrintingToolThread.h"

#include "DiscTask/KLDVarnholtPrinter.h"

namespace disctask {

namespace {

QVariant ConfigValue(const QVariantMap& config, std::initializer_list<const char*> path)
{
    QVariant value = config;
    for (const char* key : path) {
        // A step into anything but a map ends the walk with an invalid QVariant, so a missing
        // branch and a wrongly typed one look the same to the callers.
        if (value.typeId() != QMetaType::QVariantMap)
            return {};
        value = value.toMap().value(QString::fromLatin1(key));
    }
    return value;
}

}  // namespace

bool HasConfigValue(const QVariantMap& config, std::initializer_list<const char*> path)
{
    return ConfigValue(config, path).isValid();
}

int ConfigInteger(const QVariantMap& config, std::initializer_list<const char*> path, int fallback)
{
    const QVariant value = ConfigValue(config, path);
    bool ok = false;
    const int integer = value.toInt(&ok);
    // toInt reports failure for an invalid value as well, so a missing path and a non-numeric
    // entry both give the fallback.
    return ok ? integer : fallback;
}

int KLDDiscPrintingToolThread::topBaseMargin() const
{
    return ConfigInteger(taskConfig(), {"Margins", "topMargin", "base"});
}

int KLDDiscPrintingToolThread::leftBaseMargin() const
{
    return ConfigInteger(taskConfig(), {"Margins", "leftMargin", "base"});
}

void KLDDiscPrintingToolThread::beginSettingsRetrieving()
{
    KLDPrinterConnection* connection = printerConnection();
    // Without a connection the serial is empty and the model unknown; the inquiry then fails and
    // the task ends as kFailed.
    auto printer = KLDVarnholtPrinter::printerWithSerialNumber(connection ? connection->serialNumber() : "");
    printer->setConnection(connection);
    const QVariantMap& config = taskConfig();
    int top = KLDVarnholtPrinter::converToDeviceUnits(topBaseMargin() +
                                                      ConfigInteger(config, {"Margins", "topMargin", "default"}));
    int left = KLDVarnholtPrinter::converToDeviceUnits(leftBaseMargin() +
                                                       ConfigInteger(config, {"Margins", "leftMargin", "default"}));
    bool done = printer->retriveOffsetsTop(&top, &left);
    if (done) {
        // With a base of 100, a reading of 992 device units converts to 105 and leaves a margin of
        // 5.
        top_ = KLDVarnholtPrinter::converTo10mm(top) - topBaseMargin();
        left_ = KLDVarnholtPrinter::converTo10mm(left) - leftBaseMargin();
        int inner = ConfigInteger(config, {"Diameters", "Inner", "default"});
        int outer = ConfigInteger(config, {"Diameters", "Outer", "default"});
        done = printer->retriveDiametersInner(&inner, &outer);
        // inner_ and outer_ change only when both diameters were read; top_ and left_ are already
        // set by then.
        if (done) {
            inner_ = inner;
            outer_ = outer;
        }
    }
    fireTask(kRetrieveTask, done ? kDone : kFailed);
}

void KLDDiscPrintingToolThread::beginSettingsApplying()
{
    // The reverse of the retrieval: a margin of 5 on a base of 100 is 105 tenths, sent as 992.
    const int top = KLDVarnholtPrinter::converToDeviceUnits(top_ + topBaseMargin());
    const int left = KLDVarnholtPrinter::converToDeviceUnits(left_ + leftBaseMargin());
    KLDPrinterConnection* connection = printerConnection();
    auto printer = KLDVarnholtPrinter::printerWithSerialNumber(connection ? connection->serialNumber() : "");
    printer->setConnection(connection);
    // The diameters are sent only after the printer has confirmed the offsets.
    const bool done = printer->storeOffsetsTop(top, left) && printer->storeDiametersInner(inner_, outer_);
    fireTask(kApplyTask, done ? kDone : kFailed);
}

}  // namespace disctask
