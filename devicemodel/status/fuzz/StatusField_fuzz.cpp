// Device-ID bytes through the status field reader: a refusal has its
// reason; a reading has two supplies of known colours and levels in range.
#include <DiscPrinterStatus/DMDiscPrinterStatus.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  DMDiscPrinterStatus status;
  std::string error;
  const std::string id(reinterpret_cast<const char*>(data), size);
  if (!DMReadDiscPrinterStatus(id, status, error)) {
    if (error.empty() || !status.supplies.empty()) std::abort();
    return 0;
  }
  if (!error.empty() || status.supplies.size() != 2 || status.printerState < 0 || status.printerState > 255) {
    std::abort();
  }
  for (const DMDiscPrinterSupply& supply : status.supplies) {
    if (supply.percent < 0 || supply.percent > 100 || supply.state < 0 || supply.state > 3) std::abort();
    if (supply.color != "kPenColorK" && supply.color != "kPenColorCMY") std::abort();
  }
  return 0;
}
