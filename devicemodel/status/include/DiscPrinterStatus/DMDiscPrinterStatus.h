// The disc printer's status field: its state and its two ink supplies, read
// from the "S:" field of its IEEE 1284 device ID (layout: data/README.md,
// "The disc printer's status field"). The reader looks at no more than the
// first kDMDiscPrinterMaxDeviceIDBytes bytes and refuses anything that does
// not follow the layout exactly.
#ifndef TRV_DEVICEMODEL_STATUS_DMDISCPRINTERSTATUS_H
#define TRV_DEVICEMODEL_STATUS_DMDISCPRINTERSTATUS_H

#include <Core/DMExport.h>

#include <cstddef>
#include <string>
#include <vector>

inline constexpr std::size_t kDMDiscPrinterMaxDeviceIDBytes = 4096;

// One ink supply.
struct DMDiscPrinterSupply {
  std::string color;  // "kPenColorK" or "kPenColorCMY"
  int id = 0;         // the cartridge kind (16 black, 24 colour): its selectability number
  int state = 0;      // 0 in order, 1 to 3 a cartridge problem
  int percent = 0;    // level, 0 to 100
};

struct DMDiscPrinterStatus {
  int printerState = 0;  // the driver's printer-state number
  std::vector<DMDiscPrinterSupply> supplies;
};

// Reads the status field of a device ID. False, with `error` set, when
// there is none or it does not follow the layout.
DM_EXPORT bool DMReadDiscPrinterStatus(const std::string& deviceID, DMDiscPrinterStatus& out, std::string& error);

#endif
