// A text of the application's string table ("Localizable"), the key itself
// when the table has none.
#ifndef TRV_QVUTILITY_KLDLOCALIZEDTEXT_H
#define TRV_QVUTILITY_KLDLOCALIZEDTEXT_H

#include <AppKit/BundleResources.h>

#include <QString>

namespace kld::utility {

inline QString KLDLocalized(const char* key)
{
    return appkit::LocalizedString(QString::fromLatin1(key), QStringLiteral("Localizable"));
}

}  // namespace kld::utility

#endif
