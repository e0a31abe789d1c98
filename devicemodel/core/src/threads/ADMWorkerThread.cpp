// Worker threads: joinable, or detached and waited for through the start
// and end signals of a binary semaphore.
#include <Core/DMLog.h>
#include <Core/DMThreads.h>

#include <CoreFoundation/TRVCFOwner.h>
#include <sched.h>

namespace {
OBJC_REGISTER_CLASS(kADMWorkerThread, {"ADMWorkerThread", nullptr, nullptr, {}, {}});
}  // namespace

ADMWorkerThread::~ADMWorkerThread() {
  if (joinable_) pthread_detach(thread_);
}

void ADMWorkerThread::setRunDetached() {
  runDetached_ = true;
  if (!sync_) sync_.reset(ADMPOSIXMutex::newMutex());
}

int ADMWorkerThread::start() {
  if (running_) return -1;
  pthread_attr_t attributes;
  if (pthread_attr_init(&attributes) != 0) return -1;
  // A joinable thread that ended on its own is joined before the next one.
  if (joinable_) {
    pthread_join(thread_, nullptr);
    joinable_ = false;
  }
  result_ = nullptr;
  shouldStop_ = false;
  running_ = true;
  int error;
  if (runDetached_) {
    sync_->lock();
    startTaken_ = false;
    pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
    error = pthread_create(&thread_, &attributes, ThreadProcedure, this);
    if (error != 0) {
      running_ = false;
      sync_->unlock();
    } else {
      sync_->lock();  // the start signal: the thread has begun
      startTaken_ = true;
    }
  } else {
    error = pthread_create(&thread_, &attributes, ThreadProcedure, this);
    if (error != 0)
      running_ = false;
    else
      joinable_ = true;
  }
  pthread_attr_destroy(&attributes);
  return error;
}

void* ADMWorkerThread::stop() {
  signalForStop();
  if (runDetached_) {
    if (!sync_) return nullptr;
    sync_->lock();  // the end signal
    sync_->unlock();
    return result_;
  }
  if (!joinable_) return nullptr;
  void* exitValue = nullptr;
  pthread_join(thread_, &exitValue);
  joinable_ = false;
  return exitValue;
}

void* ADMWorkerThread::run() {
  throw objc::NSException(objc::NSInvalidArgumentException,
                          std::string("-[") + objc::class_getName(getClass()) + " run]: not implemented");
}

void* ADMWorkerThread::threadEntry() {
  if (runDetached_) {
    sync_->unlock();  // start signal
    void* result = run();
    result_ = result;
    running_ = false;
    GiveEndSignal();
    return result;
  }
  void* result = run();
  result_ = result;
  running_ = false;
  return result;
}

void ADMWorkerThread::GiveEndSignal() {
  // A run that ends at once may end before the starter has taken the start
  // signal; the end signal waits for it, or the two would be one.
  while (!startTaken_)
    sched_yield();
  sync_->unlock();
}

void* ADMWorkerThread::ThreadProcedure(void* self) {
  if (!self) return nullptr;
  auto* worker = static_cast<ADMWorkerThread*>(self);
  try {
    return worker->threadEntry();
  } catch (const objc::NSException& e) {
    if (DMIsLoggingEnabled()) {
      TRVCFOwner<CFStringRef> description(CFStringCreateWithCString(nullptr, e.what(), kCFStringEncodingUTF8));
      DMFLog(CFSTR("errors"), CFSTR("ADMWorkerThread: NSException thrown. %@..."), description.get());
    }
    // A detached worker still gives its end signal, so that stop returns.
    worker->result_ = nullptr;
    worker->running_ = false;
    if (worker->runDetached_) worker->GiveEndSignal();
    return nullptr;
  }
}
