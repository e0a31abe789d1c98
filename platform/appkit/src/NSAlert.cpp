/*
 * Shows an alert as a message box, either modally or as a sheet on a window, and reports which
 * button ended it. Each button carries its return code as a property, and both ways read the code
 * back from the clicked button. The box gets copies of the texts and style, so the alert object
 * need not outlive a sheet it began.
 */
#include "AppKit/NSAlert.h"

#include <QAbstractButton>
#include <QMessageBox>
#include <QPushButton>

#include <utility>

#include "AppKit/BundleResources.h"
#include "AppKit/Sheet.h"

namespace appkit {

namespace {
constexpr const char* kCodeProperty = "appkitAlertCode";

int CodeOf(const QMessageBox& box) {
  const QAbstractButton* pressed = box.clickedButton();
  // A box that ended without a clicked button reports the default code.
  return pressed ? pressed->property(kCodeProperty).toInt() : NSAlertDefaultReturn;
}
}  // namespace

// Only the default button has a fallback title; an empty alternate or other title means the box
// goes without that button.
NSAlert::NSAlert(QString messageText, QString informativeText, QString defaultButton, QString alternateButton,
                 QString otherButton)
    : messageText_(std::move(messageText)),
      informativeText_(std::move(informativeText)),
      defaultButton_(defaultButton.isEmpty() ? QStringLiteral("OK") : std::move(defaultButton)),
      alternateButton_(std::move(alternateButton)),
      otherButton_(std::move(otherButton)) {}

QMessageBox* NSAlert::makeBox(QWidget* parent) const {
  auto* box = new QMessageBox(parent);
  box->setWindowTitle(ApplicationName());
  box->setText(messageText_);
  box->setInformativeText(informativeText_);
  box->setIcon(style_ == NSCriticalAlertStyle        ? QMessageBox::Critical
               : style_ == NSInformationalAlertStyle ? QMessageBox::Information
                                                     : QMessageBox::Warning);
  // Qt arranges buttons by role as the platform does, so a button's position says nothing about
  // its code.
  QPushButton* defaultButton = box->addButton(defaultButton_, QMessageBox::AcceptRole);
  defaultButton->setProperty(kCodeProperty, NSAlertDefaultReturn);
  if (!alternateButton_.isEmpty())
    box->addButton(alternateButton_, QMessageBox::RejectRole)->setProperty(kCodeProperty, NSAlertAlternateReturn);
  if (!otherButton_.isEmpty())
    box->addButton(otherButton_, QMessageBox::DestructiveRole)->setProperty(kCodeProperty, NSAlertOtherReturn);
  box->setDefaultButton(defaultButton);
  return box;
}

NSAlert::~NSAlert() = default;

void NSAlert::setAlertStyle(NSAlertStyle style) { style_ = style; }

int NSAlert::runModal() const {
  QMessageBox* box = makeBox(nullptr);
  // The result of exec() is not used, since for custom buttons it is no code of ours; the clicked
  // button tells instead.
  box->exec();
  const int code = CodeOf(*box);
  delete box;
  return code;
}

void NSAlert::beginSheetModalForWindow(QWidget* window, std::function<void(int)> didEnd) const {
  // Made without a parent, because BeginSheet makes it the window's child.
  QMessageBox* box = makeBox(nullptr);
  // A button pressed ends the sheet instead of closing the box.
  QObject::connect(box, &QMessageBox::buttonClicked, box, [box](QAbstractButton*) {
    EndSheet(box, CodeOf(*box));
    // Deferred, as the box is still emitting this signal.
    box->deleteLater();
  });
  QObject::connect(box, &QDialog::finished, box, [box](int) {
    // Covers a box closed by other means than a button. The signal also follows a button press,
    // when the sheet has already been ended, so the check keeps the end from being reported twice.
    if (AttachedSheet(box->parentWidget()) == box) EndSheet(box, CodeOf(*box));
  });
  BeginSheet(box, window, std::move(didEnd));
}

}  // namespace appkit
