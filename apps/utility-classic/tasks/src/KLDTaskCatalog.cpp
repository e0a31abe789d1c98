/*
 * Maps bundle names to functions that make the tasks; a name not in the map gives null, and
 * BuiltInTasks returns a catalog with the disc task already added.
 */
#include "UtilityClassicTasks/KLDTaskCatalog.h"

#include "UtilityClassicTasks/KLDDiscTask.h"

namespace kldclassic {

std::unique_ptr<KLDTask> KLDTaskCatalog::make(const QString& name, KLDPrinterConnectionProtocol* connection) const
{
    const auto maker = makers_.find(name);
    return maker == makers_.end() ? nullptr : maker->second(connection);
}

KLDTaskLoader KLDTaskCatalog::loader() const
{
    // The loader holds a pointer to this catalog, so the catalog must outlive it and not be moved.
    return [this](const QString& name, KLDPrinterConnectionProtocol* connection) { return make(name, connection); };
}

KLDTaskCatalog BuiltInTasks()
{
    KLDTaskCatalog catalog;
    catalog.add(QString::fromLatin1(KLDDiscTask::kBundleName), [](KLDPrinterConnectionProtocol* connection) {
        return std::unique_ptr<KLDTask>(std::make_unique<KLDDiscTask>(connection));
    });
    return catalog;
}

}  // namespace kldclassic
