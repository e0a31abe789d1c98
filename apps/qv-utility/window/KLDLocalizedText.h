// The texts of the device windows: a text of the application's string table
// ("Localizable", the key itself when the table has none), a format's
// object filled in, and a device's title.
#ifndef TRV_QVUTILITY_KLDLOCALIZEDTEXT_H
#define TRV_QVUTILITY_KLDLOCALIZEDTEXT_H

#include <AppKit/BundleResources.h>
#include <KLDCommonLib/KLDDeviceInfo.h>

#include <QString>

namespace kld::utility {

inline QString KLDLocalized(const char* key)
{
    return appkit::LocalizedString(QString::fromLatin1(key), QStringLiteral("Localizable"));
}

// The format's object conversion replaced by `value`; the format comes
// from a string table and is never handed to printf.
inline QString KLDWithObject(const QString& format, const QString& value)
{
    QString text = format;
    const qsizetype at = text.indexOf(QStringLiteral("%@"));
    if (at >= 0)
        text.replace(at, 2, value);
    return text;
}

// A device's name, its URI when it has none.
inline QString KLDDeviceTitle(const KLDDeviceInfo& device)
{
    return QString::fromStdString(device.name().empty() ? device.uri() : device.name());
}

}  // namespace kld::utility

#endif
