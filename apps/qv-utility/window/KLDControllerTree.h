// Controllers made from controller descriptions: "ControllerClass" (the
// class's name), "ControllerParameters" (a dictionary) and "SubControllers"
// (an array of descriptions). A description that is no dictionary, holds a
// wrong type, names a class that is not a controller, or whose controller
// refuses its parameters gives no controller, with a log line, and its
// whole subtree is left out; so is everything deeper than kMaxControllerDepth.
#ifndef TRV_QVUTILITY_KLDCONTROLLERTREE_H
#define TRV_QVUTILITY_KLDCONTROLLERTREE_H

#include <CoreFoundation/CFArray.h>
#include <CoreFoundation/CFBundle.h>
#include <CoreFoundation/CFDictionary.h>

#include <QString>

class QWidget;

namespace kld::utility {

class KLDBaseViewController;

inline constexpr int kMaxControllerDepth = 8;

// A new controller (count 1) of the description at `depth` (the root's is
// 0), its children not yet made; null as said above.
KLDBaseViewController* KLDMakeController(CFTypeRef description, int depth);
// The description's "SubControllers", null when it has none.
CFArrayRef KLDSubControllerDescriptions(CFTypeRef description);
// Installs the children of a controller made from `description` and
// tells it it is installed.
void KLDFinishInstalling(KLDBaseViewController* controller, CFTypeRef description, int depth);

// The "ControllersSchema.plist" resource of the bundle (a file of at most
// 1 MiB holding one description), or of the file; null with a log line when
// it does not load.
CFDictionaryRef KLDCopyControllersSchema(CFBundleRef bundle);
CFDictionaryRef KLDCopyControllersSchemaAtPath(const QString& path);

class KLDControllerWindowHost;

// The window's side: makes the root controller of the first description,
// shows its view filling `content`, installs its subtree and tells it it is
// installed. The root (count 1, the caller's), or null when it cannot be
// made (the window stays empty).
KLDBaseViewController* KLDInstallRootController(CFArrayRef descriptions, QWidget* content,
                                                KLDControllerWindowHost* host);

}  // namespace kld::utility

#endif
