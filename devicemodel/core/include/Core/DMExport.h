// What the device-model core exports; everything else stays inside.
#ifndef TRV_DEVICEMODEL_CORE_DMEXPORT_H
#define TRV_DEVICEMODEL_CORE_DMEXPORT_H

#define DM_EXPORT __attribute__((visibility("default")))

#endif
