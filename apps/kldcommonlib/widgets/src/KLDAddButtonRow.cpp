/*
 * Builds the Cancel and Add pair in one place and hands back Add, so that a window can enable or
 * disable it later.
 */
#include "KLDAddButtonRow.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QPushButton>

#include <utility>

#include "KLDLocalizedText.h"

namespace kld {

QPushButton* KLDAppendCancelAndAddButtons(QDialog* window, QHBoxLayout* row, std::function<void()> cancel,
                                          std::function<void()> add)
{
    auto* cancelButton = new QPushButton(KLDLocalizedText("Cancel"), window);
    auto* addButton = new QPushButton(KLDLocalizedText("AddDeviceButtonTitle"), window);
    addButton->setDefault(true);
    row->addWidget(cancelButton);
    row->addWidget(addButton);
    // With the window as context object, neither callback can run once it is destroyed.
    QObject::connect(cancelButton, &QPushButton::clicked, window, std::move(cancel));
    QObject::connect(addButton, &QPushButton::clicked, window, std::move(add));
    return addButton;
}

}  // namespace kld
