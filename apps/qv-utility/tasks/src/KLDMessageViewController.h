// The task area's message in the window's controller tree.
#ifndef TRV_QVUTILITY_TASKS_KLDMESSAGEVIEWCONTROLLER_H
#define TRV_QVUTILITY_TASKS_KLDMESSAGEVIEWCONTROLLER_H

#include <QString>

#include "KLDBaseViewController.h"
#include "KLDMessageView.h"

namespace kld::utility {

class KLDMessageViewController : public KLDBaseViewController {
public:
    // {"Message": the text}.
    bool initWithParameters(CFDictionaryRef parameters) override;
    void setStatusText(const QString& text);
    KLDMessageView* messageView() const { return static_cast<KLDMessageView*>(view()); }

protected:
    QWidget* loadView() override;
};

}  // namespace kld::utility

#endif
