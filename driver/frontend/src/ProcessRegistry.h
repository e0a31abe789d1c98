// The registry of running processes that relayed signals reach; guarded by
// GetProcessRegistryLock().
#ifndef FRONTEND_PROCESSREGISTRY_H
#define FRONTEND_PROCESSREGISTRY_H

#include <cstddef>

class AProcess;

void AddToProcessRegistry(AProcess* process);
void RemoveFromProcessRegistry(AProcess* process);
// The first registered process whose HasPID answers true, or null.
AProcess* FindRegisteredProcess(int pid);
void ReserveProcessRegistry(std::size_t count);

#endif
