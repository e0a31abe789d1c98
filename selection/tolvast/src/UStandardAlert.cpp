/*
 * Builds an alert request from texts, a type and button settings, and hands it to the installed
 * sink, or to standard error when there is none. The button settings live in params_ and last
 * between calls: the two Make functions prepare them for a later Alert, while OKAlert and
 * OKCancelAlert set their own first. The sink is shared by every alert object and guarded by a
 * lock.
 */
#include <Tolvast/UStandardAlert.h>

#include <cstdio>
#include <mutex>

namespace tolvast {

namespace {

std::mutex gSinkLock;
AlertSink gSink;

// The first byte is the length; 0 means an empty text, which asks for the platform's own caption.
AlertButtonText TextOrPlatform(const Str255& text) {
  return text[0] == 0 ? AlertButtonText::Platform() : AlertButtonText::Own(Str255Text(text));
}

// Standard error: the beep, the texts, and the default button as the answer.
int ShowOnStandardError(const AlertRequest& request) {
  static const char* const kTypes[] = {"stop", "note", "caution", "plain"};
  // A type outside 0 to 3 shows as "stop" instead of reading past the table, whose order must
  // follow the AlertType values.
  const char* type = request.type >= 0 && request.type <= 3 ? kTypes[request.type] : "stop";
  // A failed write answers -1, so it can't pass for a button.
  if (std::fprintf(stderr, "\a[%s] %s\n%s\n", type, request.message.c_str(), request.explanation.c_str()) < 0)
    return -1;
  return request.params.defaultButton;
}

}  // namespace

// An empty sink brings back the display on standard error.
void SetAlertSink(AlertSink sink) {
  std::lock_guard<std::mutex> hold(gSinkLock);
  gSink = std::move(sink);
}

void UStandardAlert::MakeOKButtonDefault(const Str255& okText, const Str255& cancelText) {
  params_.defaultButton = kAlertOK;
  params_.cancelButton = kAlertCancel;
  params_.defaultText = TextOrPlatform(okText);
  params_.cancelText = TextOrPlatform(cancelText);
}

// The text slots go by role, not by button: here cancelText holds the OK caption and defaultText
// the Cancel caption.
void UStandardAlert::MakeCancelButtonDefault(const Str255& okText, const Str255& cancelText) {
  params_.defaultButton = kAlertCancel;
  params_.cancelButton = kAlertOK;
  params_.defaultText = TextOrPlatform(cancelText);
  params_.cancelText = TextOrPlatform(okText);
}

int UStandardAlert::Alert(const Str255& message, const Str255& explanation, AlertType type) {
  AlertSink sink;
  {
    std::lock_guard<std::mutex> hold(gSinkLock);
    // Copied under the lock but called after its release: a sink that raises an alert or calls
    // SetAlertSink would otherwise block on the lock. A sink just replaced may thus still get a
    // call already under way.
    sink = gSink;
  }
  AlertRequest request{type, Str255Text(message), Str255Text(explanation), params_};
  return sink ? sink(request) : ShowOnStandardError(request);
}

int UStandardAlert::OKAlert(const Str255& message, const Str255& explanation, AlertType type) {
  params_.defaultButton = kAlertOK;
  params_.defaultText = AlertButtonText::Platform();
  // A default-made text is of kind kNone, meaning no second button; cancelButton keeps whatever
  // value it had.
  params_.cancelText = AlertButtonText{};
  params_.helpButton = false;
  return Alert(message, explanation, type);
}

int UStandardAlert::OKAlert(const char* message, const char* explanation, AlertType type) {
  // A null pointer is shown as an empty text.
  return OKAlert(MakeStr255(message ? message : ""), MakeStr255(explanation ? explanation : ""), type);
}

int UStandardAlert::OKAlert(CFStringRef message, CFStringRef explanation, AlertType type) {
  return OKAlert(MakeStr255(message), MakeStr255(explanation), type);
}

int UStandardAlert::OKCancelAlert(const Str255& message, const Str255& explanation, AlertType type) {
  // Cancel is the default, so with no sink the question is answered with Cancel.
  params_.defaultButton = kAlertCancel;
  params_.cancelButton = kAlertOK;
  params_.defaultText = AlertButtonText::Platform();
  params_.cancelText = AlertButtonText::Platform();
  params_.helpButton = false;
  return Alert(message, explanation, type);
}

int UStandardAlert::OKCancelAlert(const char* message, const char* explanation, AlertType type) {
  return OKCancelAlert(MakeStr255(message ? message : ""), MakeStr255(explanation ? explanation : ""), type);
}

int UStandardAlert::OKCancelAlert(CFStringRef message, CFStringRef explanation, AlertType type) {
  return OKCancelAlert(MakeStr255(message), MakeStr255(explanation), type);
}

}  // namespace tolvast
