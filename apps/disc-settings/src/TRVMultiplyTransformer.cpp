#include "DiscSettings/TRVMultiplyTransformer.h"

#include <QString>

#include <optional>

namespace discsettings {

namespace {

// The value's float value: a number's, or a text's leading number (0 when
// it has none); none for none or any other value.
std::optional<float> FloatValue(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Float:
    case QMetaType::Double:
    case QMetaType::Bool:
        return value.toFloat();
    case QMetaType::QString: {
        // The longest leading part that reads as a number, as a text's
        // float value is.
        const QString text = value.toString().trimmed();
        for (qsizetype length = text.size(); length > 0; --length) {
            bool ok = false;
            const float number = text.left(length).toFloat(&ok);
            if (ok)
                return number;
        }
        return 0.0f;
    }
    default:
        return std::nullopt;
    }
}

}  // namespace

std::shared_ptr<TRVMultiplyTransformer> TRVMultiplyTransformer::transformerWithCoefficient(float coefficient)
{
    return std::make_shared<TRVMultiplyTransformer>(coefficient);
}

QVariant TRVMultiplyTransformer::transformedValue(const QVariant& value) const
{
    const std::optional<float> number = FloatValue(value);
    return number ? QVariant(*number * coefficient_) : QVariant();
}

QVariant TRVMultiplyTransformer::reverseTransformedValue(const QVariant& value) const
{
    const std::optional<float> number = FloatValue(value);
    return number ? QVariant(*number / coefficient_) : QVariant();
}

}  // namespace discsettings
