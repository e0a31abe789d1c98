// What a print dialog offers its panels: the PPD it opened (libcups' record,
// owned by the dialog and outliving its panels), its printer, and the
// marking of a PPD choice, which the dialog owns and checks for conflicts.
#ifndef TRV_PRINTDIALOG_PDECALLBACK_H
#define TRV_PRINTDIALOG_PDECALLBACK_H

#include <cups/cups.h>
#include <cups/ppd.h>

#include <string>

namespace printdialog {

class PDECallback {
 public:
  virtual ~PDECallback() = default;
  // The dialog's opened PPD; null when it has none.
  virtual ppd_file_t* ppdFile() const = 0;
  // The dialog's printer as a print-system destination; null for none.
  virtual const cups_dest_t* PMPrinter() const = 0;
  // Asks the dialog to mark `choice` of the option `keyword`; false when it
  // refused (a conflict, whose marks it has put back).
  virtual bool willChangePPDOptionKeyValue(const std::string& keyword, const std::string& choice) = 0;
};

}  // namespace printdialog

#endif
