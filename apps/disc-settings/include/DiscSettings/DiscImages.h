// The ring preview's pictures ("Disc.png", "Pattern.png"): the main
// bundle's, or else the ones built into the disc settings.
#ifndef TRV_DISCSETTINGS_DISCIMAGES_H
#define TRV_DISCSETTINGS_DISCIMAGES_H

#include <QImage>
#include <QString>

namespace discsettings {

QImage DiscPreviewImage(const QString& name);

}  // namespace discsettings

#endif
