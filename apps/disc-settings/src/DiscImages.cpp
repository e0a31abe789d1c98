/*
 * Looks a picture up in the bundle first, then among the application's Qt resources.
 */
#include "DiscSettings/DiscImages.h"

#include <AppKit/BundleResources.h>

namespace discsettings {

QImage DiscPreviewImage(const QString& name)
{
    const QImage image = appkit::BundleImage(name);
    return image.isNull() ? QImage(QStringLiteral(":/disc-settings/") + name) : image;
}

}  // namespace discsettings
