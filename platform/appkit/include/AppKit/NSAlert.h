// An alert of up to three buttons, run modally or as a sheet on a window,
// answering which button was pressed.
#ifndef TRV_APPKIT_NSALERT_H
#define TRV_APPKIT_NSALERT_H

#include <QString>

#include <functional>

class QMessageBox;
class QWidget;

namespace appkit {

enum : int {
  NSAlertDefaultReturn = 1,
  NSAlertAlternateReturn = 0,
  NSAlertOtherReturn = -1,
};

enum NSAlertStyle { NSWarningAlertStyle = 0, NSInformationalAlertStyle = 1, NSCriticalAlertStyle = 2 };

class NSAlert {
 public:
  // The default button's title is "OK" when empty; an empty alternate or
  // other title leaves that button out.
  NSAlert(QString messageText, QString informativeText, QString defaultButton, QString alternateButton = {},
          QString otherButton = {});
  ~NSAlert();
  void setAlertStyle(NSAlertStyle style);
  // Runs the alert modally; the code of the button pressed (the default
  // button's when the alert is closed otherwise).
  int runModal() const;
  // Shows the alert as the window's sheet (Sheet.h); `didEnd` gets the
  // code of the button pressed.
  void beginSheetModalForWindow(QWidget* window, std::function<void(int returnCode)> didEnd) const;

 private:
  QMessageBox* makeBox(QWidget* parent) const;
  QString messageText_;
  QString informativeText_;
  QString defaultButton_;
  QString alternateButton_;
  QString otherButton_;
  NSAlertStyle style_ = NSWarningAlertStyle;
};

}  // namespace appkit

#endif
