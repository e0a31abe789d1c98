// A standard alert: a message, an explanation and up to three buttons, shown
// through the process's alert sink (standard error unless the application
// installs one). Every form answers the button hit, -1 when not shown.
#ifndef TOLVAST_USTANDARDALERT_H
#define TOLVAST_USTANDARDALERT_H

#include <CoreFoundation/CFString.h>

#include <Tolvast/ErrorManager.h>

#include <functional>
#include <string>

namespace tolvast {

enum AlertType { kAlertStop = 0, kAlertNote = 1, kAlertCaution = 2, kAlertPlain = 3 };
enum AlertButton { kAlertOK = 1, kAlertCancel = 2 };

// The text of one button: absent (no such button), the platform's own text,
// or a text of the caller's.
struct AlertButtonText {
  enum Kind { kNone, kPlatform, kOwn } kind = kNone;
  std::string text;  // Mac OS Roman, kOwn only
  static AlertButtonText Platform() { return {kPlatform, {}}; }
  static AlertButtonText Own(std::string t) { return {kOwn, std::move(t)}; }
  bool operator==(const AlertButtonText&) const = default;
};

// The parameters of a standard alert.
struct AlertParamRec {
  bool movable = true;
  bool helpButton = false;
  AlertButtonText defaultText = AlertButtonText::Platform();
  AlertButtonText cancelText = AlertButtonText::Platform();
  AlertButtonText otherText;
  short defaultButton = kAlertOK;
  short cancelButton = kAlertCancel;
  unsigned short position = 0;  // the platform's default position
};

// What the sink is asked to show. The texts are Mac OS Roman, at most 255
// bytes each.
struct AlertRequest {
  AlertType type = kAlertStop;
  std::string message;
  std::string explanation;
  AlertParamRec params;
};

// Shows an alert and answers the button hit (1 OK, 2 Cancel), -1 when it
// could not be shown. Installed for the process; none restores standard
// error, which answers the default button.
using AlertSink = std::function<int(const AlertRequest& request)>;
void SetAlertSink(AlertSink sink);

class UStandardAlert {
 public:
  UStandardAlert() = default;

  // Default button OK, cancel button Cancel; an empty text stands for the
  // platform's own.
  void MakeOKButtonDefault(const Str255& okText, const Str255& cancelText);
  // Default button Cancel, cancel button OK.
  void MakeCancelButtonDefault(const Str255& okText, const Str255& cancelText);

  // Beeps and shows the alert with the held parameters.
  int Alert(const Str255& message, const Str255& explanation, AlertType type);
  // One OK button.
  int OKAlert(const Str255& message, const Str255& explanation, AlertType type);
  int OKAlert(const char* message, const char* explanation, AlertType type);
  int OKAlert(CFStringRef message, CFStringRef explanation, AlertType type);
  // OK and Cancel, Cancel the default: 1 OK, 2 Cancel.
  int OKCancelAlert(const Str255& message, const Str255& explanation, AlertType type);
  int OKCancelAlert(const char* message, const char* explanation, AlertType type);
  int OKCancelAlert(CFStringRef message, CFStringRef explanation, AlertType type);

  const AlertParamRec& params() const { return params_; }

 private:
  AlertParamRec params_;
};

}  // namespace tolvast

#endif
