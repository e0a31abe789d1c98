// The button row the add windows end with: Cancel, then Add as the default
// button.
#ifndef TRV_KLDWIDGETS_KLDADDBUTTONROW_H
#define TRV_KLDWIDGETS_KLDADDBUTTONROW_H

#include <functional>

class QDialog;
class QHBoxLayout;
class QPushButton;

namespace kld {

// Appends Cancel and Add to `row` (whose buttons belong to `window`);
// Cancel runs `cancel`, Add runs `add`. Answers the Add button.
QPushButton* KLDAppendCancelAndAddButtons(QDialog* window, QHBoxLayout* row, std::function<void()> cancel,
                                          std::function<void()> add);

}  // namespace kld

#endif
