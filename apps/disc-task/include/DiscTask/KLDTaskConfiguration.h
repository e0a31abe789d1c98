// A task's configuration as the model configuration holds it: property-list
// values as Qt values (dictionaries as maps, arrays as lists), and the
// description of a task plug-in in a model configuration file.
#ifndef TRV_DISCTASK_KLDTASKCONFIGURATION_H
#define TRV_DISCTASK_KLDTASKCONFIGURATION_H

#include <CoreFoundation/CFBase.h>

#include <QString>
#include <QVariant>

namespace disctask {

// Strings, numbers, booleans, dates as text, data as bytes, and nested
// dictionaries and arrays; an invalid value for anything else.
QVariant VariantFromPropertyList(CFTypeRef value);
// The entry of the model's "Plugins" whose "PluginName" is `plugin`, in the
// model configuration file at `path`; empty when there is none.
QVariantMap PluginDescription(const QString& path, const QString& model, const QString& plugin);

}  // namespace disctask

#endif
