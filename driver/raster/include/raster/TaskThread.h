// One thread beside its owner that runs one task at a time: the owner posts
// a task, goes on with its own work and waits for the task before it uses
// what the task wrote. The thread starts with the first task and stops,
// through a flag and a condition, when the object is destroyed (after the
// task under way ends). A thread the system will not start is done without:
// the task runs in the poster's thread.
#ifndef RASTER_TASKTHREAD_H
#define RASTER_TASKTHREAD_H

#include <condition_variable>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>

class TaskThread {
public:
    TaskThread() = default;
    ~TaskThread();
    TaskThread(TaskThread const&) = delete;
    TaskThread& operator=(TaskThread const&) = delete;

    // Runs `task` on the thread; the task posted before must have been
    // waited for.
    void Post(std::function<void()> task);
    // Waits for the task posted last, when one is under way or done and
    // not yet waited for, and raises what it raised. Nothing posted: returns.
    void Wait();
    // A task was posted and not yet waited for.
    bool Posted() const { return posted_; }

private:
    void Serve();

    std::thread thread_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::function<void()> task_;
    bool stopping_ = false;
    bool running_ = false;
    // Owner's side only.
    bool posted_ = false;
    std::exception_ptr failure_;
};

#endif
