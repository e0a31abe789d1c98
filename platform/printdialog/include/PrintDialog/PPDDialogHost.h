// The print dialog's own side: it opens the printer's PPD, holds the printer
// as a print-system destination, and marks the choices its panels ask for,
// refusing (with the marks put back) one that conflicts.
#ifndef TRV_PRINTDIALOG_PPDDIALOGHOST_H
#define TRV_PRINTDIALOG_PPDDIALOGHOST_H

#include <cups/cups.h>
#include <cups/ppd.h>

#include <string>

#include "PrintDialog/PDECallback.h"

namespace printdialog {

class PPDDialogHost : public PDECallback {
 public:
  // Opens the PPD (no PPD when it cannot be read) and marks its defaults;
  // `printer` (may be null) is copied.
  PPDDialogHost(const std::string& ppdPath, const cups_dest_t* printer);
  ~PPDDialogHost() override;
  PPDDialogHost(const PPDDialogHost&) = delete;
  PPDDialogHost& operator=(const PPDDialogHost&) = delete;

  ppd_file_t* ppdFile() const override { return ppd_; }
  const cups_dest_t* PMPrinter() const override { return printer_; }
  bool willChangePPDOptionKeyValue(const std::string& keyword, const std::string& choice) override;

 private:
  ppd_file_t* ppd_ = nullptr;
  cups_dest_t* printer_ = nullptr;
};

}  // namespace printdialog

#endif
