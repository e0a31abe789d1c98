/*
 * Runs queued work one piece at a time on a worker thread and reports results to a delegate on the
 * thread that created the controller. perform() queues work for run(); fireTask() hands a result
 * to taskDidEnd(), which posts it to the event loop. mutex_ guards the queue and the stopping
 * flag.
 */
#include "DiscTask/KLDToolThread.h"

#include <QMetaObject>
#include <QObject>

#include <utility>

namespace disctask {

void KLDToolThread::fireTask(int task, int returnCode)
{
    if (controller_)
        controller_->taskDidEnd(task, returnCode);
}

KLDToolThreadController::KLDToolThreadController(std::unique_ptr<KLDToolThread> worker)
    : worker_(std::move(worker)), mainThread_(std::make_unique<QObject>())
{
    // Set before the thread starts, so the first piece of work can already report through it.
    worker_->controller_ = this;
    thread_ = std::thread([this] { run(); });
}

KLDToolThreadController::~KLDToolThreadController()
{
    // Joins first, because run() uses the members that are about to be destroyed.
    stopThread();
    if (endPanel_)
        endPanel_();
}

void KLDToolThreadController::perform(std::function<void()> work)
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (stopping_)
            return;
        work_.push_back(std::move(work));
    }
    wake_.notify_one();
}

void KLDToolThreadController::stopThread()
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
        // Waiting work is discarded, but a piece already running finishes before the join returns.
        work_.clear();
    }
    wake_.notify_one();
    if (thread_.joinable())
        thread_.join();
}

void KLDToolThreadController::run()
{
    for (;;) {
        std::function<void()> work;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            wake_.wait(lock, [this] { return stopping_ || !work_.empty(); });
            if (stopping_)
                return;
            work = std::move(work_.front());
            work_.pop_front();
        }
        // Called without the mutex, so work may itself call perform().
        work();
    }
}

void KLDToolThreadController::taskDidEnd(int task, int returnCode)
{
    // Queued to the main thread's object: dropped when the controller went
    // first.
    QMetaObject::invokeMethod(
        mainThread_.get(),
        [this, task, returnCode] {
            if (delegate_)
                delegate_->toolThreadTask(task, returnCode, this);
        },
        Qt::QueuedConnection);
}

}  // namespace disctask
