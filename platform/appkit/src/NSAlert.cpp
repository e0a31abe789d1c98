#include "AppKit/NSAlert.h"

#include <QAbstractButton>
#include <QMessageBox>
#include <QPushButton>

#include <utility>

namespace appkit {

NSAlert::NSAlert(QString messageText, QString informativeText, QString defaultButton, QString alternateButton,
                 QString otherButton)
    : messageText_(std::move(messageText)),
      informativeText_(std::move(informativeText)),
      defaultButton_(defaultButton.isEmpty() ? QStringLiteral("OK") : std::move(defaultButton)),
      alternateButton_(std::move(alternateButton)),
      otherButton_(std::move(otherButton)) {}

int NSAlert::runModal() const {
  QMessageBox box;
  box.setText(messageText_);
  box.setInformativeText(informativeText_);
  QPushButton* defaultButton = box.addButton(defaultButton_, QMessageBox::AcceptRole);
  QPushButton* alternateButton =
      alternateButton_.isEmpty() ? nullptr : box.addButton(alternateButton_, QMessageBox::RejectRole);
  QPushButton* otherButton =
      otherButton_.isEmpty() ? nullptr : box.addButton(otherButton_, QMessageBox::DestructiveRole);
  box.setDefaultButton(defaultButton);
  box.exec();
  const QAbstractButton* pressed = box.clickedButton();
  if (pressed && pressed == alternateButton) return NSAlertAlternateReturn;
  if (pressed && pressed == otherButton) return NSAlertOtherReturn;
  return NSAlertDefaultReturn;
}

}  // namespace appkit
