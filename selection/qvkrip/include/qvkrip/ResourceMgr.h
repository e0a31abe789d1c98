// POSIX mutexes and conditions held by value, and a scoped lock over them.
// Failures raise ThreadSafeException.
#ifndef QVKRIP_RESOURCEMGR_H
#define QVKRIP_RESOURCEMGR_H

#include <qvkrip/ThreadSafeException.h>

#include <pthread.h>

#include <cstring>

namespace QV::SNMP_Printing {

// Owns one resource: cleared and allocated at construction, deallocated and
// cleared at destruction.
template <class Resource, void (*Allocate)(Resource&), void (*Deallocate)(Resource&)>
class ResourceMgr {
 public:
  ResourceMgr() {
    std::memset(&resource_, 0, sizeof resource_);
    Allocate(resource_);
  }
  ~ResourceMgr() {
    Deallocate(resource_);
    std::memset(&resource_, 0, sizeof resource_);
  }
  ResourceMgr(const ResourceMgr&) = delete;
  ResourceMgr& operator=(const ResourceMgr&) = delete;
  Resource& getResource() { return resource_; }

 private:
  Resource resource_;
};

void AllocateMutex(pthread_mutex_t& mutex);
void DeallocateMutex(pthread_mutex_t& mutex);
void AllocateCondition(pthread_cond_t& condition);
void ReleaseCondition(pthread_cond_t& condition);

class MutexRsrcMgr : public ResourceMgr<pthread_mutex_t, AllocateMutex, DeallocateMutex> {
 public:
  void Lock();
  void Unlock();
};

class ConditionRsrcMgr : public ResourceMgr<pthread_cond_t, AllocateCondition, ReleaseCondition> {
 public:
  void Signal();
  void Broadcast();
  // Waits, giving up and taking back `mutex`.
  void Wait(MutexRsrcMgr& mutex);
};

// Holds the lock from construction until finished() or destruction; a null
// holder does nothing.
template <class Holder, void (Holder::*Acquire)(), void (Holder::*Free)()>
class StackCalls {
 public:
  explicit StackCalls(Holder* holder) : holder_(holder) {
    if (holder_ != nullptr) (holder_->*Acquire)();
  }
  ~StackCalls() { finished(); }
  StackCalls(const StackCalls&) = delete;
  StackCalls& operator=(const StackCalls&) = delete;
  void finished() {
    if (holder_ != nullptr) (holder_->*Free)();
    holder_ = nullptr;
  }

 private:
  Holder* holder_;
};

using MutexLock = StackCalls<MutexRsrcMgr, &MutexRsrcMgr::Lock, &MutexRsrcMgr::Unlock>;

}  // namespace QV::SNMP_Printing

#endif
