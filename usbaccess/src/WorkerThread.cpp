#include "WorkerThread.h"

namespace si {
namespace {

constexpr int kWrongState = -21;

}  // namespace

WorkerThread::~WorkerThread() {
  if (Running()) Stop(true);
}

bool WorkerThread::Running() const {
  std::lock_guard<std::mutex> hold(mutex_);
  return running_;
}

bool WorkerThread::OnThread() const {
  std::lock_guard<std::mutex> hold(mutex_);
  return running_ && pthread_equal(thread_, pthread_self()) != 0;
}

int WorkerThread::Start() {
  std::unique_lock<std::mutex> hold(mutex_);
  if (running_) return kWrongState;
  pthread_attr_t attributes;
  if (pthread_attr_init(&attributes) != 0) return kWrongState;
  const bool detached = detached_;
  int made = pthread_attr_setdetachstate(&attributes, detached ? PTHREAD_CREATE_DETACHED : PTHREAD_CREATE_JOINABLE);
  begun_ = false;
  finished_ = false;
  result_ = 0;
  stopRequested_.store(false);
  if (made == 0) made = pthread_create(&thread_, &attributes, Entry, this);
  pthread_attr_destroy(&attributes);
  if (made != 0) return kWrongState;
  running_ = true;
  // A detached start returns once the thread has begun.
  if (detached) signal_.wait(hold, [this] { return begun_; });
  return 0;
}

void* WorkerThread::Entry(void* argument) {
  auto* self = static_cast<WorkerThread*>(argument);
  // Signals go out under the lock: once a waiter may go on (and a joiner of
  // a detached thread may delete the object), this thread touches nothing.
  {
    std::lock_guard<std::mutex> hold(self->mutex_);
    self->begun_ = true;
    self->signal_.notify_all();
  }
  const int result = self->Run();
  std::lock_guard<std::mutex> hold(self->mutex_);
  self->result_ = result;
  self->finished_ = true;
  self->signal_.notify_all();
  return nullptr;
}

int WorkerThread::Join() {
  std::unique_lock<std::mutex> hold(mutex_);
  if (!running_) return 0;
  if (pthread_equal(thread_, pthread_self()) != 0) return 0;  // a thread does not wait on itself
  if (detached_) {
    signal_.wait(hold, [this] { return finished_; });
  } else {
    const pthread_t thread = thread_;
    hold.unlock();
    pthread_join(thread, nullptr);
    hold.lock();
  }
  running_ = false;
  const int result = result_;
  result_ = 0;
  return result;
}

int WorkerThread::Stop(bool wait) {
  RequestStop();
  return wait ? Join() : 0;
}

bool WorkerThread::SetDetached(bool detached) {
  std::lock_guard<std::mutex> hold(mutex_);
  if (!running_) detached_ = detached;
  return detached_;
}

void WorkerThread::RequestStop() { stopRequested_.store(true); }

}  // namespace si
