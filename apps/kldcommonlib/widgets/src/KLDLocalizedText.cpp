/*
 * Reads each key as UTF-8 and leaves the lookup to AppKit.
 */
#include "KLDLocalizedText.h"

#include <AppKit/BundleResources.h>

namespace kld {

QString KLDLocalizedText(const char* key)
{
    return appkit::LocalizedString(QString::fromUtf8(key), QStringLiteral("Localizable"));
}

}  // namespace kld
