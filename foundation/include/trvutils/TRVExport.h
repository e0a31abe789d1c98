// Symbol visibility of libtrvutils: the library builds with hidden
// visibility; what it exports is marked TRV_EXPORT.
#ifndef TRVUTILS_TRVEXPORT_H
#define TRVUTILS_TRVEXPORT_H

#define TRV_EXPORT __attribute__((visibility("default")))

// The library's namespace, and the short name the driver uses for it.
namespace com_trv_cups_disc_printer_util_1_0_0 {
}
namespace trvutils = com_trv_cups_disc_printer_util_1_0_0;

#endif
