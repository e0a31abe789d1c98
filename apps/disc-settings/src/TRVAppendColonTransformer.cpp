/*
 * Appends a fixed suffix to string values; a value of another type gives an invalid variant.
 */
#include "DiscSettings/TRVAppendColonTransformer.h"

#include <QString>

namespace discsettings {

QVariant TRVAppendColonTransformer::transformedValue(const QVariant& value) const
{
    if (value.typeId() != QMetaType::QString)
        return {};
    return QVariant(value.toString() + QLatin1String(kStringToAppend));
}

}  // namespace discsettings
