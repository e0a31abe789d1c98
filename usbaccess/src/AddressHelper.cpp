/*
 * Resolves names to socket addresses and back on one shared thread. Lookup puts a pointer to its
 * own Job in queue_ and blocks until Run has filled it; Ask puts a Job in pending_, which Run
 * answers and moves to results_, where Take collects it. The network lock covers the shared
 * pointer, and mutex_ covers the lists, the user count and the stop flag. Where both are held, the
 * network lock is taken first.
 */
#include "AddressHelper.h"

#include "Locks.h"

#include <chrono>
#include <new>

namespace si {
namespace {

AddressHelper* gSharedAddressHelper = nullptr;  // guarded by the network mutex, AddressHelperLock()

}  // namespace

AddressHelper* AddressHelper::Acquire() {
  LockHolder network(AddressHelperLock());
  if (!network.Held()) return nullptr;
  if (!gSharedAddressHelper) gSharedAddressHelper = new (std::nothrow) AddressHelper;
  if (!gSharedAddressHelper) return nullptr;
  std::lock_guard<std::mutex> hold(gSharedAddressHelper->mutex_);
  // Only the step from 0 to 1 starts the thread. stop_ has to be false by then, because Run ends
  // at once when it is set and queue_ is empty.
  if (gSharedAddressHelper->references_++ == 0) {
    gSharedAddressHelper->stop_ = false;
    if (gSharedAddressHelper->Start() != 0) {
      --gSharedAddressHelper->references_;
      return nullptr;
    }
  }
  return gSharedAddressHelper;
}

void AddressHelper::Release() {
  LockHolder network(AddressHelperLock());
  if (!gSharedAddressHelper) return;
  {
    // This hold ends with its block, before the delete, because the mutex is a member of the
    // object and RequestStop locks it as well.
    std::lock_guard<std::mutex> hold(gSharedAddressHelper->mutex_);
    if (gSharedAddressHelper->references_ > 0) --gSharedAddressHelper->references_;
    if (gSharedAddressHelper->references_ > 0) return;
  }
  delete gSharedAddressHelper;
  gSharedAddressHelper = nullptr;
}

AddressHelper::~AddressHelper() { Stop(true); }

void AddressHelper::RequestStop() {
  WorkerThread::RequestStop();
  {
    // The flag changes under mutex_, so Run cannot read the old value and begin its wait after the
    // notify has already passed.
    std::lock_guard<std::mutex> hold(mutex_);
    stop_ = true;
  }
  wake_.notify_all();
}

void AddressHelper::Answer(Job& job) {
  if (job.kind == kResolveName) {
    job.address = ResolveName(job.name ? job.name->c_str() : nullptr);
  } else if (job.address) {
    job.name = NameOfAddress(*job.address, job.kind);
  }
}

// The kind is part of the key, so one address asked for in two modes makes two jobs. `name` must
// not be null for kResolveName, nor `address` for the other kinds.
bool AddressHelper::SameKey(const Job& job, int kind, const char* name, const SocketAddress* address) {
  if (kind == kResolveName) return job.kind == kResolveName && job.name && *job.name == name;
  return job.kind == kind && job.address && *job.address == *address;
}

AddressHelper::Job* AddressHelper::Find(std::list<Job>& jobs, int kind, const char* name,
                                        const SocketAddress* address) {
  for (Job& job : jobs) {
    if (SameKey(job, kind, name, address)) return &job;
  }
  return nullptr;
}

namespace {

AddressHelper::Job NewJob(int kind, const char* name, const SocketAddress* address) {
  AddressHelper::Job job;
  job.kind = kind;
  if (name) job.name = std::string(name);
  if (address) job.address = *address;
  return job;
}

}  // namespace

AddressHelper::Job AddressHelper::Lookup(int kind, const char* name, const SocketAddress* address) {
  Job job = NewJob(kind, name, address);
  Lock& network = AddressHelperLock();
  if (network.Acquire() != 0) return job;
  if (!gSharedAddressHelper) {
    // Without a shared worker the calling thread resolves the job itself and keeps the network
    // lock until it is done.
    Answer(job);
    network.Release();
    return job;
  }
  AddressHelper* helper = gSharedAddressHelper;
  std::unique_lock<std::mutex> hold(helper->mutex_);
  if (Job* finished = Find(helper->results_, kind, name, address)) {
    // This is a copy: the finished job and its client count stay as they are for Take.
    job = *finished;
    network.Release();
    return job;
  }
  // The queue holds the address of a local variable, so this function must not return before Run
  // has set `answered`.
  helper->queue_.push_back(&job);
  helper->wake_.notify_all();
  // Neither lock is held while the worker answers.
  network.Release();
  // Synchronous callers share answered_, so each one tests its own job after a wake-up.
  helper->answered_.wait(hold, [&job] { return job.answered; });
  return job;
}

std::optional<SocketAddress> AddressHelper::ResolveHostName(const char* name) {
  if (!name) return std::nullopt;
  return Lookup(kResolveName, name, nullptr).address;
}

std::optional<std::string> AddressHelper::CopyHostName(const SocketAddress* address, int mode) {
  // A mode of 255 would turn this into a name lookup with a null name.
  if (!address || mode == kResolveName) return std::nullopt;
  return Lookup(mode, nullptr, address).name;
}

int AddressHelper::Ask(int kind, const char* name, const SocketAddress* address, Job** finished) {
  std::lock_guard<std::mutex> hold(mutex_);
  if (Job* done = Find(results_, kind, name, address)) {
    *finished = done;
    return 0;
  }
  if (Job* waiting = Find(pending_, kind, name, address)) {
    // A waiting job counts the extra client so that Take can tell when the last one has come; a
    // finished job is returned above without being counted.
    ++waiting->clients;
    return 0;
  }
  try {
    pending_.push_back(NewJob(kind, name, address));
  } catch (const std::bad_alloc&) {
    return -1;
  }
  wake_.notify_all();
  return 0;
}

int AddressHelper::AskForAddress(const char* name, std::optional<SocketAddress>* out) {
  if (!name || !out) return -1;
  Job* finished = nullptr;
  if (Ask(kResolveName, name, nullptr, &finished) != 0) return -1;
  std::lock_guard<std::mutex> hold(mutex_);
  if (finished && finished->address) *out = finished->address;
  return 0;
}

int AddressHelper::AskForName(const SocketAddress* address, int mode, std::optional<std::string>* out) {
  if (!address || !out || mode == kResolveName) return -1;
  Job* finished = nullptr;
  if (Ask(mode, nullptr, address, &finished) != 0) return -1;
  std::lock_guard<std::mutex> hold(mutex_);
  if (finished && finished->name) *out = finished->name;
  return 0;
}

int AddressHelper::Take(int kind, const char* name, const SocketAddress* address, Job* taken) {
  std::lock_guard<std::mutex> hold(mutex_);
  for (auto job = results_.begin(); job != results_.end(); ++job) {
    if (!SameKey(*job, kind, name, address)) continue;
    // With two clients, the first call lowers the count to 1 and gets a copy; the second moves the
    // answer out and erases the job.
    if (job->clients > 1) {
      --job->clients;
      *taken = *job;
    } else {
      *taken = std::move(*job);
      results_.erase(job);
    }
    return 0;
  }
  return -1;
}

int AddressHelper::TakeAddress(const char* name, std::optional<SocketAddress>* out) {
  if (!name || !out) return -1;
  Job taken;
  if (Take(kResolveName, name, nullptr, &taken) != 0) return -1;
  *out = std::move(taken.address);
  return 0;
}

int AddressHelper::TakeName(const SocketAddress* address, int mode, std::optional<std::string>* out) {
  if (!address || !out || mode == kResolveName) return -1;
  Job taken;
  if (Take(mode, nullptr, address, &taken) != 0) return -1;
  *out = std::move(taken.name);
  return 0;
}

int AddressHelper::Run() {
  std::unique_lock<std::mutex> hold(mutex_);
  // Synchronous jobs already queued are answered even after stop_ is set, since their callers are
  // blocked in Lookup. Pending jobs are not.
  while (!stop_ || !queue_.empty()) {
    bool worked = false;
    while (!queue_.empty()) {
      Job* job = queue_.front();
      queue_.pop_front();
      hold.unlock();
      Answer(*job);
      hold.lock();
      job->answered = true;
      answered_.notify_all();
      worked = true;
    }
    // One pending job is answered per pass, so synchronous callers wait for at most one background
    // job before queue_ is looked at again.
    if (!stop_ && !pending_.empty()) {
      // The original stays at the front of pending_ while its copy is answered, so Ask still finds
      // it. Other threads only append to this list, so the front is the same job after relocking.
      Job job = pending_.front();
      hold.unlock();
      Answer(job);
      hold.lock();
      // Clients that asked meanwhile were counted on the pending copy.
      job.clients = pending_.front().clients;
      pending_.pop_front();
      results_.push_back(std::move(job));
      worked = true;
    }
    // After any work the lists are checked again without waiting, because jobs may have arrived
    // while the mutex was free.
    if (!worked && !stop_) wake_.wait_for(hold, std::chrono::milliseconds(1));
  }
  return 0;
}

}  // namespace si
