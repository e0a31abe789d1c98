// The device window itself: it tells its controller when it closes, when it
// becomes key and which keys are typed, and keeps its frame on the screen.
#ifndef TRV_QVUTILITY_KLDUTILITYWINDOW_H
#define TRV_QVUTILITY_KLDUTILITYWINDOW_H

#include <QMainWindow>

class QCloseEvent;
class QEvent;
class QKeyEvent;
class QShowEvent;

namespace kld::utility {

class KLDUtilityWindowController;

class KLDUtilityWindow : public QMainWindow {
public:
    explicit KLDUtilityWindow(KLDUtilityWindowController* controller);

protected:
    // The user's close quits the application once the window's controllers
    // allow it; the window closes itself when the quit reviews it.
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    // A frame placed before the window manager decorated the window is
    // placed again once the decoration is known (the window manager tells
    // it some time after the window shows).
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;

private:
    void placeAgain();

    KLDUtilityWindowController* controller_;
};

}  // namespace kld::utility

#endif
