/*
 * Finds a bundle's files, images and localized texts through CFBundle and hands them back as Qt
 * values. A null bundle stands for the main one throughout, and a lookup that finds nothing gives
 * an empty or fallback value, not an error. The image lookup goes through the path lookup and
 * keeps what it decoded in a cache that lasts as long as the process.
 */
#include "AppKit/BundleResources.h"

#include <QGuiApplication>

#include <CoreFoundation/CFURL.h>
#include <CoreFoundation/TRVCFOwner.h>

#include <QImageReader>

#include <climits>
#include <map>
#include <utility>

#include "AppKit/CFQtString.h"

namespace appkit {

namespace {

CFBundleRef Chosen(CFBundleRef bundle) { return bundle ? bundle : CFBundleGetMainBundle(); }

QString PathOf(CFURLRef url) {
  if (!url) return {};
  char path[PATH_MAX];
  if (!CFURLGetFileSystemRepresentation(url, true, reinterpret_cast<UInt8*>(path), sizeof path)) return {};
  return QString::fromUtf8(path);
}

// Images are read at most this large (the image plug-ins allocate what
// the file declares).
constexpr int kMaxImageMegabytes = 64;

}  // namespace

QString PathForResource(const QString& name, const QString& type, CFBundleRef bundle) {
  CFBundleRef chosen = Chosen(bundle);
  if (!chosen || name.isEmpty()) return {};
  TRVCFOwner<CFStringRef> cfName(CreateCFString(name));
  TRVCFOwner<CFStringRef> cfType(type.isEmpty() ? nullptr : CreateCFString(type));
  // An empty type reaches CFBundle as null, which means no type at all, not a type that is empty.
  TRVCFOwner<CFURLRef> url(CFBundleCopyResourceURL(chosen, cfName, cfType, nullptr));
  return PathOf(url);
}

QImage BundleImage(const QString& name, CFBundleRef bundle) {
  CFBundleRef chosen = Chosen(bundle);
  if (!chosen) return {};
  static std::map<std::pair<CFBundleRef, QString>, QImage> cache;
  auto key = std::make_pair(chosen, name);
  if (auto found = cache.find(key); found != cache.end()) return found->second;
  QString path = PathForResource(name, {}, chosen);
  // The name is tried as it stands first, so "logo.png" is found at once; a bare "logo" then goes
  // through these types in order, and the first path found wins.
  for (const char* type : {"tiff", "tif", "png", "icns"}) {
    if (!path.isEmpty()) break;
    path = PathForResource(name, QString::fromLatin1(type), chosen);
  }
  QImage image;
  if (!path.isEmpty()) {
    // This limit is a static setting of QImageReader, so it also holds for readers used elsewhere
    // afterwards; an image above it reads as null.
    QImageReader::setAllocationLimit(kMaxImageMegabytes);
    QImageReader reader(path);
    image = reader.read();
  }
  // Only decoded images are kept: a missing or unreadable one is looked up afresh on each call.
  if (!image.isNull()) cache.emplace(key, image);
  return image;
}

QString ApplicationName() {
  CFBundleRef bundle = CFBundleGetMainBundle();
  const void* name = bundle ? CFBundleGetValueForInfoDictionaryKey(bundle, CFSTR("CFBundleName")) : nullptr;
  // A property list value can be of several types, so the type is checked before the cast. A
  // missing, non-string or empty name falls through to Qt's display name.
  if (name && CFGetTypeID(name) == CFStringGetTypeID() && CFStringGetLength(static_cast<CFStringRef>(name)) > 0)
    return ToQString(static_cast<CFStringRef>(name));
  return QGuiApplication::applicationDisplayName();
}

QString LocalizedString(const QString& key, const QString& table, CFBundleRef bundle) {
  CFBundleRef chosen = Chosen(bundle);
  if (!chosen) return key;
  TRVCFOwner<CFStringRef> cfKey(CreateCFString(key));
  TRVCFOwner<CFStringRef> cfTable(table.isEmpty() ? nullptr : CreateCFString(table));
  TRVCFOwner<CFStringRef> text(CFBundleCopyLocalizedString(chosen, cfKey, nullptr, cfTable));
  return text ? ToQString(text) : key;
}

}  // namespace appkit
