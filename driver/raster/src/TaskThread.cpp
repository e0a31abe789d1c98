/*
 * Runs one task at a time on a thread of its own, started by the first Post and joined by the
 * destructor. Wait blocks until the task ends and rethrows its exception; it belongs between two
 * Posts, since task_ and failure_ hold one entry each.
 */
#include <raster/TaskThread.h>

#include <system_error>
#include <utility>

TaskThread::~TaskThread()
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    if (thread_.joinable())
        thread_.join();
}

void TaskThread::Post(std::function<void()> task)
{
    posted_ = true;
    if (!thread_.joinable()) {
        try {
            thread_ = std::thread([this] { Serve(); });
        } catch (std::system_error const&) {
            try {
                // With no thread to be had, the task runs here, and its exception still surfaces
                // in Wait.
                task();
            } catch (...) {
                failure_ = std::current_exception();
            }
            return;
        }
    }
    {
        std::lock_guard<std::mutex> lock(mutex_);
        task_ = std::move(task);
        running_ = true;
    }
    changed_.notify_all();
}

void TaskThread::Wait()
{
    if (!posted_)
        return;
    posted_ = false;
    std::exception_ptr failure;
    {
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait(lock, [this] { return !running_; });
        failure = std::exchange(failure_, nullptr);
    }
    if (failure)
        std::rethrow_exception(failure);
}

void TaskThread::Serve()
{
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        changed_.wait(lock, [this] { return stopping_ || running_; });
        // Testing running_ rather than stopping_ means that a task posted just before destruction
        // still runs.
        if (!running_)
            return;  // stopping, nothing posted
        std::function<void()> task = std::move(task_);
        lock.unlock();
        std::exception_ptr failure;
        try {
            task();
        } catch (...) {
            failure = std::current_exception();
        }
        lock.lock();
        failure_ = failure;
        running_ = false;
        changed_.notify_all();
        if (stopping_)
            return;
    }
}
