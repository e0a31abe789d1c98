// The base of a window's task: whether it holds unsaved changes and
// whether it is working with the device (a quit then waits for neither).
#ifndef TRV_QVUTILITY_KLDTASKCONTROLLER_H
#define TRV_QVUTILITY_KLDTASKCONTROLLER_H

#include "KLDBaseViewController.h"

class KLDTaskController : public KLDBaseViewController {
public:
    virtual bool isChanged() const { return false; }
    virtual bool isBusy() const { return false; }
};

#endif
