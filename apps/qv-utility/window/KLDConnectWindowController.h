// The sheet a window shows while it connects to its device again: a
// message, a running progress bar and an abort button.
#ifndef TRV_QVUTILITY_KLDCONNECTWINDOWCONTROLLER_H
#define TRV_QVUTILITY_KLDCONNECTWINDOWCONTROLLER_H

#include <QPointer>
#include <QString>

#include <functional>

class QLabel;
class QProgressBar;
class QPushButton;
class QWidget;

namespace kld::utility {

class KLDConnectWindowController {
public:
    KLDConnectWindowController();
    ~KLDConnectWindowController();
    KLDConnectWindowController(const KLDConnectWindowController&) = delete;
    KLDConnectWindowController& operator=(const KLDConnectWindowController&) = delete;

    QWidget* window() const { return window_; }
    void setMessage(const QString& message);
    QString message() const;
    // The abort button's action (the button's title is "AbortButtonTitle").
    void setAbortAction(std::function<void()> action);
    void setAbortEnabled(bool enabled);
    bool isAbortEnabled() const;

    // Shows it as the sheet of `window` with its progress running.
    void beginSheetForWindow(QWidget* window);
    bool isProgressRunning() const { return running_; }
    // Stops the progress and ends the sheet.
    void endSheet();

private:
    QPointer<QWidget> window_;
    QLabel* message_ = nullptr;
    QProgressBar* progress_ = nullptr;
    QPushButton* abort_ = nullptr;
    std::function<void()> abortAction_;
    bool running_ = false;
    bool shown_ = false;
};

}  // namespace kld::utility

#endif
