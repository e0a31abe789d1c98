// Private: the Parent chains of model-database files being built. Trees
// are built under one process-wide lock, child file first; a chain that
// comes back to a file on it, or runs past any real chain, gives no tree
// for any file on it.
#ifndef TRV_DEVICEMODEL_CORE_DMPARENTCHAIN_H
#define TRV_DEVICEMODEL_CORE_DMPARENTCHAIN_H

#include <Core/DMModelDatabase.h>

#include <mutex>

namespace dmcore {
std::recursive_mutex& ModelBuildLock();
// Puts the handler on the calling thread's chain; false, with a log line,
// when it is already on it or the chain is too long (the chain is broken).
bool EnterParentChain(const ADMModelInfoHandler* handler, CFStringRef table);
// A parent built before on a broken chain breaks this one too.
void MarkParentChainBroken();
// Takes the handler off the chain; true when the chain is broken.
bool LeaveParentChain();
}  // namespace dmcore

#endif
