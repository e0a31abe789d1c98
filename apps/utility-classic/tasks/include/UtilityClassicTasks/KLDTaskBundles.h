// Where the single-device utility finds its tasks: the model
// configuration's task plug-ins are the bundles "<Name>.plugin" of the
// application's own plug-in folder, else of the folder "Plugins" in the
// folder its Info.plist names under "KLDSupportFilesLocation" (only when it
// names one). Their "CoreCompatibility" is not compared.
#ifndef TRV_UTILITYCLASSICTASKS_KLDTASKBUNDLES_H
#define TRV_UTILITYCLASSICTASKS_KLDTASKBUNDLES_H

#include <CoreFoundation/CFBundle.h>
#include <KLDTasks/KLDTaskPlugins.h>

#include "UtilityClassicWindow/KLDTask.h"

namespace kldclassic {

// The rules for the application bundle given (the main bundle when null).
kld::KLDTaskPluginRules ClassicTaskPluginRules(CFBundleRef application = nullptr);
// The window's loader: a task for each name that has a bundle.
KLDTaskLoader TaskBundleLoader(CFBundleRef application = nullptr);

}  // namespace kldclassic

#endif
