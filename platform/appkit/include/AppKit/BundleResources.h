// A bundle's images and string tables (the main bundle's when `bundle` is
// null): images by name with or without their extension (TIFF and ICNS
// through Qt's image plug-ins), loaded once; texts from "<table>.strings"
// of the preferred localisation, the key when there is none.
#ifndef TRV_APPKIT_BUNDLERESOURCES_H
#define TRV_APPKIT_BUNDLERESOURCES_H

#include <CoreFoundation/CFBundle.h>

#include <QImage>
#include <QString>

namespace appkit {

// A null image when the bundle has no readable image of the name.
QImage BundleImage(const QString& name, CFBundleRef bundle = nullptr);
QString LocalizedString(const QString& key, const QString& table = {}, CFBundleRef bundle = nullptr);
// The application's name: the main bundle's "CFBundleName", else the
// program's display name (outside a bundle). Windows and alerts without a
// title of their own carry it.
QString ApplicationName();
// The path of a resource, empty when absent.
QString PathForResource(const QString& name, const QString& type, CFBundleRef bundle = nullptr);

}  // namespace appkit

#endif
