/*
 * Wraps pthread mutexes and conditions so that a failed creation, lock, signal or wait throws
 * ThreadSafeException. Unlocking and destroying ignore the result and so do not throw on failure.
 */
#include <qvkrip/ResourceMgr.h>

namespace QV::SNMP_Printing {

void AllocateMutex(pthread_mutex_t& mutex) {
  if (pthread_mutex_init(&mutex, nullptr) != 0) throw ThreadSafeException("Can't allocate mutex!");
}
void DeallocateMutex(pthread_mutex_t& mutex) { pthread_mutex_destroy(&mutex); }
void AllocateCondition(pthread_cond_t& condition) {
  if (pthread_cond_init(&condition, nullptr) != 0) throw ThreadSafeException("Can't allocate condition!");
}
void ReleaseCondition(pthread_cond_t& condition) { pthread_cond_destroy(&condition); }

void MutexRsrcMgr::Lock() {
  if (pthread_mutex_lock(&getResource()) != 0) throw ThreadSafeException("Can't lock mutex!");
}
void MutexRsrcMgr::Unlock() { pthread_mutex_unlock(&getResource()); }

void ConditionRsrcMgr::Signal() {
  if (pthread_cond_signal(&getResource()) != 0) throw ThreadSafeException("Can't signal condition!");
}

void ConditionRsrcMgr::Broadcast() {
  if (pthread_cond_broadcast(&getResource()) != 0) throw ThreadSafeException("Can't signal condition!");
}
// The caller must hold mutex, which is released while waiting and held again on return. Wake-ups
// can be spurious, so the awaited state has to be tested in a loop.
void ConditionRsrcMgr::Wait(MutexRsrcMgr& mutex) {
  if (pthread_cond_wait(&getResource(), &mutex.getResource()) != 0)
    throw ThreadSafeException("Error during wait condition!");
}

}  // namespace QV::SNMP_Printing
