// The disc printing settings task in the single-device utility's window:
// the task's page over the window's printer connection. The task's own
// page is made once the window hands it its entry of the model
// configuration; the window's apply button applies its values and follows
// the page's own button's state.
#ifndef TRV_UTILITYCLASSICTASKS_KLDDISCTASK_H
#define TRV_UTILITYCLASSICTASKS_KLDDISCTASK_H

#include <QObject>
#include <QPointer>

#include <memory>

#include "UtilityClassicWindow/KLDTask.h"

namespace disctask {
class KLDDiscPrintingSettingsTaskController;
}

namespace kldclassic {

class KLDDiscTaskConnection;

class KLDDiscTask final : public QObject, public KLDTask {
public:
    static constexpr const char* kBundleName = "DiscPrintingSettingsTask";

    explicit KLDDiscTask(KLDPrinterConnectionProtocol* connection);
    ~KLDDiscTask() override;

    QString bundleName() const override { return QString::fromLatin1(kBundleName); }
    bool checkApplicability(CFDictionaryRef taskDescription) override;
    QString taskName() const override;
    unsigned taskGroup() const override;
    QWidget* taskView() override;
    QWidget* firstKeyView() override;
    QWidget* lastKeyView() override;
    bool isChanged() const override;
    bool isBusy() const override;
    void taskWillBecameActive(QAbstractButton* applyButton) override;
    void taskDidBecameActive() override;
    void taskWillResignActive() override;

    disctask::KLDDiscPrintingSettingsTaskController* page() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::unique_ptr<KLDDiscTaskConnection> connection_;
    QPointer<disctask::KLDDiscPrintingSettingsTaskController> page_;
    QPointer<QAbstractButton> applyButton_;
};

}  // namespace kldclassic

#endif
