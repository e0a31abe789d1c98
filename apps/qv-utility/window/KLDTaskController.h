// The task a window shows is a task plug-in's object: its changes and its
// work with the device are what a quit asks it.
#ifndef TRV_QVUTILITY_KLDTASKCONTROLLER_H
#define TRV_QVUTILITY_KLDTASKCONTROLLER_H

#include <KLDTasks/KLDTaskController.h>

#endif
