// The process's shared name-resolution worker: one thread, counted users.
// Synchronous lookups wait for the worker; background lookups are asked
// for, then taken once answered, shared by every client asking the same.
#ifndef TRV_USBACCESS_ADDRESSHELPER_H
#define TRV_USBACCESS_ADDRESSHELPER_H

#include "NameResolution.h"
#include "WorkerThread.h"

#include <condition_variable>
#include <list>
#include <memory>
#include <mutex>

namespace si {

class AddressHelper : private WorkerThread {
 public:
  // Kind of a name-to-address job; any other kind is an address-to-name job
  // with that name mode.
  static constexpr int kResolveName = 255;

  // The shared worker with one more user (its thread started for the
  // first); null when it cannot be made. Every Acquire is paired with a
  // Release; the last one stops the thread and destroys the worker.
  static AddressHelper* Acquire();
  static void Release();

  // Synchronous lookups: resolved directly without a shared worker, from a
  // finished background job when one matches, else by the worker.
  static std::optional<SocketAddress> ResolveHostName(const char* name);
  static std::optional<std::string> CopyHostName(const SocketAddress* address, int mode);

  // Background lookups: -1 for a null argument, else 0. The output is
  // written only when a finished job already holds the answer.
  int AskForAddress(const char* name, std::optional<SocketAddress>* out);
  int AskForName(const SocketAddress* address, int mode, std::optional<std::string>* out);
  // -1 for a null argument or when no finished job matches; the last client
  // of a job takes its answer and the job goes.
  int TakeAddress(const char* name, std::optional<SocketAddress>* out);
  int TakeName(const SocketAddress* address, int mode, std::optional<std::string>* out);

  AddressHelper() = default;
  ~AddressHelper() override;
  AddressHelper(const AddressHelper&) = delete;
  AddressHelper& operator=(const AddressHelper&) = delete;

 public:
  struct Job {
    std::optional<SocketAddress> address;
    std::optional<std::string> name;
    int kind = kResolveName;
    unsigned clients = 1;
    bool answered = false;  // synchronous jobs: the worker has answered
  };

 private:
  static void Answer(Job& job);
  static bool SameKey(const Job& job, int kind, const char* name, const SocketAddress* address);
  static Job* Find(std::list<Job>& jobs, int kind, const char* name, const SocketAddress* address);
  static Job Lookup(int kind, const char* name, const SocketAddress* address);
  int Ask(int kind, const char* name, const SocketAddress* address, Job** finished);
  int Take(int kind, const char* name, const SocketAddress* address, Job* taken);
  int Run() override;
  void RequestStop() override;

  std::mutex mutex_;  // guards the lists, the count and the stop flag
  std::condition_variable wake_;
  std::condition_variable answered_;
  std::list<Job> pending_;
  std::list<Job> results_;
  std::list<Job*> queue_;  // synchronous jobs, on their callers' stacks
  unsigned references_ = 0;
  bool stop_ = false;
};

}  // namespace si

#endif
