// The sheet a task shows while its worker talks to the printer: a title
// and a busy bar.
#ifndef TRV_DISCTASK_KLDPROGRESSPANEL_H
#define TRV_DISCTASK_KLDPROGRESSPANEL_H

#include <QWidget>

class QLabel;

namespace disctask {

class KLDProgressPanel : public QWidget {
public:
    KLDProgressPanel();
    void setTitle(const QString& title);
    QString title() const;
    // Attached to the window (which then owns it) until endSheet.
    void beginSheetModalForWindow(QWidget* window);
    void endSheet();

private:
    QLabel* title_;
};

}  // namespace disctask

#endif
