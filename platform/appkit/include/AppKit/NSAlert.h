// A modal alert of up to three buttons, answering which one was pressed.
#ifndef TRV_APPKIT_NSALERT_H
#define TRV_APPKIT_NSALERT_H

#include <QString>

namespace appkit {

enum : int {
  NSAlertDefaultReturn = 1,
  NSAlertAlternateReturn = 0,
  NSAlertOtherReturn = -1,
};

class NSAlert {
 public:
  // The default button's title is "OK" when empty; an empty alternate or
  // other title leaves that button out.
  NSAlert(QString messageText, QString informativeText, QString defaultButton, QString alternateButton = {},
          QString otherButton = {});
  // Runs the alert modally; the code of the button pressed (the default
  // button's when the alert is closed otherwise).
  int runModal() const;

 private:
  QString messageText_;
  QString informativeText_;
  QString defaultButton_;
  QString alternateButton_;
  QString otherButton_;
};

}  // namespace appkit

#endif
