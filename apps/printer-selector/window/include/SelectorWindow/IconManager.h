// The pictures of printers in the details pane: the model database's icon
// file for the model, else the picture the model's installed printer driver
// gives for it, else the generic printer picture. A model's picture, once
// found, is kept for the life of the process.
#ifndef SELECTORWINDOW_ICONMANAGER_H
#define SELECTORWINDOW_ICONMANAGER_H

#include <PrinterSelector/ModelCatalog.h>

#include <QImage>

#include <map>
#include <string>

namespace selector {

class IconManager {
public:
    // `printersFolder`: where icon files and printer drivers lie.
    IconManager(ModelCatalog& catalog, std::string printersFolder);
    // The application's: the process's model database and the local
    // printers folder (made when missing).
    static IconManager& defaultManager();

    QImage iconForPrinterAddress(tolvast::PrinterAddress* address);

private:
    QImage iconFromPrinterModelDB(const ModelFacts& facts) const;
    QImage iconFromDriver(const ModelFacts& facts, const std::string& model) const;

    ModelCatalog& catalog_;
    std::string printersFolder_;
    QImage generic_;
    std::map<std::string, QImage> images_;
};

}  // namespace selector

#endif
