// The web links of the windows' toolbar items: support, supplies,
// registration and recycling. The application's links (the bundle's
// "SupportLinks.plist", a dictionary from the link keys below to texts)
// hold when no device is given; a device's model configuration may give
// its own under "SupportLinks", which then hold for that device. A link
// is a "file" URL, a whole "http" address or a path on the device's web
// server (KLDWebLinks.h).
#ifndef TRV_QVUTILITY_KLDSUPPORTLINKSMANAGER_H
#define TRV_QVUTILITY_KLDSUPPORTLINKSMANAGER_H

#include <CoreFoundation/CFBundle.h>
#include <CoreFoundation/CFDictionary.h>
#include <CoreFoundation/TRVCFOwner.h>

#include <QString>

namespace kld::utility {

inline constexpr const char* kKLDSupportURLKey = "kKLDSupportURLKey";
inline constexpr const char* kKLDOrderURLKey = "kKLDOrderURLKey";
inline constexpr const char* kKLDRegisterURLKey = "kKLDRegisterURLKey";
inline constexpr const char* kKLDRecycleURLKey = "kKLDRecycleURLKey";

class KLDSupportLinksManager {
public:
    // `links`: the application's (retained; null: none).
    explicit KLDSupportLinksManager(CFDictionaryRef links = nullptr);
    // The bundle's "SupportLinks.plist" (at most 64 KiB holding a
    // dictionary), or none with a log line when it is there but unusable.
    static CFDictionaryRef CopyApplicationLinks(CFBundleRef bundle);

    // The link of `key` for the device whose model configuration is given
    // (null: no device); empty when there is none.
    QString linkForKey(const char* key, CFDictionaryRef modelConfiguration = nullptr) const;

private:
    TRVCFOwner<CFDictionaryRef> links_;
};

}  // namespace kld::utility

#endif
