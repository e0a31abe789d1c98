/*
 * Turns Qt's window events into calls on the controller, its unhide keys and its owner. A close
 * takes two passes: the first is refused and handed to the controller as a request, and the
 * second, made once the controller is closing, goes through and is reported to the owner. After
 * each show the frame is placed again on timers.
 */
#include "KLDUtilityWindow.h"

#include <AppKit/Geometry.h>

#include <QCloseEvent>
#include <QEvent>
#include <QKeyEvent>
#include <QShowEvent>
#include <QTimer>

#include "KLDUnhideKeys.h"
#include "KLDUtilityWindowController.h"
#include "KLDWindowPlacement.h"

namespace kld::utility {

namespace {

// A modifier pressed or let go changes the flags; it is no key typed.
bool IsModifierKey(int key)
{
    return key == Qt::Key_Alt || key == Qt::Key_Shift || key == Qt::Key_Control || key == Qt::Key_Meta ||
        key == Qt::Key_AltGr;
}

}  // namespace

KLDUtilityWindow::KLDUtilityWindow(KLDUtilityWindowController* controller) : controller_(controller)
{
    // The controller deletes the window in its destructor, so closing must not do it.
    setAttribute(Qt::WA_DeleteOnClose, false);
}

void KLDUtilityWindow::closeEvent(QCloseEvent* event)
{
    if (!controller_->isClosing()) {
        event->ignore();
        controller_->windowShouldClose();
        return;
    }
    QMainWindow::closeEvent(event);
    if (event->isAccepted() && controller_->owner())
        controller_->owner()->utilityWindowWillClose(controller_);
}

void KLDUtilityWindow::changeEvent(QEvent* event)
{
    QMainWindow::changeEvent(event);
    // The event comes for losing activation as well as gaining it, hence the check.
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && controller_->owner())
        controller_->owner()->utilityWindowDidBecomeKey(controller_);
}

void KLDUtilityWindow::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    // Several tries, as the time of decoration is unknown. The window is the timers' context, so
    // pending ones lapse when it is destroyed.
    for (int ms : {50, 200, 500, 1000})
        QTimer::singleShot(ms, this, [this] { placeAgain(); });
}

void KLDUtilityWindow::placeAgain()
{
    // Frame and content geometry differ once the decoration is known. The check comes before the
    // take, because taking clears the stored point and an early try would use it up.
    if (isVisible() && frameGeometry() != geometry())
        if (const std::optional<appkit::Point> topLeft = controller_->takePendingTopLeft())
            appkit::SetFrameTopLeftPoint(this, *topLeft);
    if (isVisible())
        KLDKeepWindowOnScreen(this);
}

void KLDUtilityWindow::keyPressEvent(QKeyEvent* event)
{
    if (IsModifierKey(event->key())) {
        controller_->keys().flagsChanged(event->modifiers());
    } else {
        QString characters = event->text();
        // The key's own character, not what a modifier made of it.
        if (event->key() >= Qt::Key_Space && event->key() <= Qt::Key_AsciiTilde)
            characters = QChar(event->key()).toLower();
        // Qt's timestamp is in milliseconds, the sequence's in seconds: 2500 becomes 2.5.
        controller_->keys().keyDown({event->modifiers(), characters, static_cast<double>(event->timestamp()) / 1000.0});
    }
    QMainWindow::keyPressEvent(event);
}

void KLDUtilityWindow::keyReleaseEvent(QKeyEvent* event)
{
    if (IsModifierKey(event->key()))
        controller_->keys().flagsChanged(event->modifiers());
    QMainWindow::keyReleaseEvent(event);
}

}  // namespace kld::utility
