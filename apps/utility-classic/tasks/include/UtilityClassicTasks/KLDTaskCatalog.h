// The tasks the single-device utility can make by plug-in name: a catalog
// of makers, one per name, that serves as the window's task loader. The
// program fills it with the tasks it is built with.
#ifndef TRV_UTILITYCLASSICTASKS_KLDTASKCATALOG_H
#define TRV_UTILITYCLASSICTASKS_KLDTASKCATALOG_H

#include <QString>

#include <functional>
#include <map>
#include <memory>

#include "UtilityClassicWindow/KLDTask.h"

namespace kldclassic {

class KLDTaskCatalog {
public:
    using Maker = std::function<std::unique_ptr<KLDTask>(KLDPrinterConnectionProtocol* connection)>;

    // A later maker of the same name replaces the earlier one.
    void add(const QString& name, Maker maker) { makers_[name] = std::move(maker); }
    // The task of the name for the connection; null for an unknown name.
    std::unique_ptr<KLDTask> make(const QString& name, KLDPrinterConnectionProtocol* connection) const;
    // The window's loader over this catalog (which must outlive it).
    KLDTaskLoader loader() const;

private:
    std::map<QString, Maker> makers_;
};

// The catalog of the tasks this program is built with: the disc printing
// settings ("DiscPrintingSettingsTask").
KLDTaskCatalog BuiltInTasks();

}  // namespace kldclassic

#endif
