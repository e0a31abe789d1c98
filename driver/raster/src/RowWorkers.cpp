/*
 * Shares a span of rows between the calling thread and helper threads that are kept for later
 * calls. Run finishes the work before it returns; Post lets the helpers begin while the caller
 * goes on, and Wait joins in and completes it. Runs of rows are claimed under mutex_, which is
 * released while the work executes. One call is under way at a time, so a Post needs its Wait
 * before the next Post or Run.
 */
#include <raster/RowWorkers.h>

#include <sched.h>

#include <algorithm>
#include <system_error>

// Counts the processors this thread may run on, which can be fewer than the machine has.
// hardware_concurrency may return 0, hence the floor of 1.
unsigned RowWorkers::UsableProcessors()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    if (::sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0)
        return static_cast<unsigned>(CPU_COUNT(&set));
    return std::max(1u, std::thread::hardware_concurrency());
}

unsigned RowWorkers::ThreadsFor(unsigned threads)
{
    if (threads != 0)
        return std::min(threads, kMaxThreads);
    unsigned const processors = UsableProcessors();
    return processors <= 1 ? 1 : std::min(processors, kMaxThreads);
}

RowWorkers::RowWorkers(unsigned threads) : threads_(ThreadsFor(threads)) {}

RowWorkers::~RowWorkers()
{
    // Rows posted and not waited for: the runs not begun are dropped, the
    // ones under way end before their work goes.
    {
        std::unique_lock<std::mutex> lock(mutex_);
        if (job_ != nullptr) {
            next_ = rows_;
            done_.wait(lock, [this] { return busy_ == 0; });
            job_ = nullptr;
        }
        stopping_ = true;
    }
    work_.notify_all();
    for (std::thread& helper : helpers_)
        helper.join();
}

void RowWorkers::Start()
{
    if (!helpers_.empty())
        return;
    // No call is under way: the helpers wait for the next one. A helper the
    // system will not start (its threads or address space used up) leaves
    // its runs to the threads there are: the caller takes runs until none
    // is left.
    std::uint64_t const generation = generation_;
    try {
        // Starts at 1 because the caller is one of threads_. The generation from before Begin lets
        // a helper that gets going late still notice the call.
        for (unsigned i = 1; i < threads_; ++i)
            helpers_.emplace_back([this, generation] { Serve(generation); });
    } catch (std::system_error const&) {
    }
}

void RowWorkers::Run(std::uint64_t rows, std::function<void(std::uint64_t, std::uint64_t)> const& work,
                     std::uint64_t minimumRows)
{
    if (rows == 0)
        return;
    minimumRows = std::max<std::uint64_t>(1, minimumRows);
    // Rows too few to share are done here, without a hand-over.
    if (threads_ == 1 || rows < 2 * minimumRows) {
        work(0, rows);
        return;
    }
    // An even share for each thread, rounded up: on 4 threads, 100 rows give runs of 25, and 10
    // rows with a minimum of 4 give 4, 4 and 2.
    Begin(rows, &work, std::max(minimumRows, (rows + threads_ - 1) / threads_));
    Finish();
}

void RowWorkers::Post(std::uint64_t rows, std::function<void(std::uint64_t, std::uint64_t)> work,
                      std::uint64_t minimumRows)
{
    if (rows == 0)
        return;
    minimumRows = std::max<std::uint64_t>(1, minimumRows);
    posted_ = std::move(work);
    if (threads_ == 1 || rows < 2 * minimumRows) {
        // Too little to share: kept until Wait, which does it on the calling thread.
        postedRows_ = rows;
        return;
    }
    // Runs of the minimum size, not even shares, so that Wait can take over whatever the helpers
    // have not claimed.
    Begin(rows, &posted_, minimumRows);
}

void RowWorkers::Wait()
{
    if (postedRows_ != 0) {
        std::uint64_t const rows = postedRows_;
        // Cleared before the work is called, so an exception from it leaves nothing posted.
        postedRows_ = 0;
        auto const work = std::move(posted_);
        posted_ = nullptr;
        work(0, rows);
        return;
    }
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (job_ == nullptr)
            return;
    }
    // The helpers are done with posted_ once Finish returns or raises.
    struct Clear {
        std::function<void(std::uint64_t, std::uint64_t)>& work;
        ~Clear() { work = nullptr; }
    } const clear{posted_};
    Finish();
}

void RowWorkers::Begin(std::uint64_t rows, std::function<void(std::uint64_t, std::uint64_t)> const* work,
                       std::uint64_t runRows)
{
    Start();
    std::lock_guard<std::mutex> lock(mutex_);
    job_ = work;
    rows_ = rows;
    runRows_ = runRows;
    next_ = 0;
    busy_ = 0;
    failure_ = nullptr;
    ++generation_;
    work_.notify_all();
}

void RowWorkers::Finish()
{
    std::unique_lock<std::mutex> lock(mutex_);
    TakeRuns(lock);
    // Helpers may still be inside their last runs, using work that the caller owns.
    done_.wait(lock, [this] { return next_ >= rows_ && busy_ == 0; });
    job_ = nullptr;
    std::exception_ptr const failure = failure_;
    failure_ = nullptr;
    lock.unlock();
    if (failure)
        std::rethrow_exception(failure);
}

void RowWorkers::TakeRuns(std::unique_lock<std::mutex>& lock)
{
    while (job_ != nullptr && next_ < rows_) {
        std::uint64_t const first = next_;
        std::uint64_t const end = std::min(rows_, first + runRows_);
        next_ = end;
        ++busy_;
        auto const* const job = job_;
        lock.unlock();
        std::exception_ptr failure;
        try {
            (*job)(first, end);
        } catch (...) {
            failure = std::current_exception();
        }
        lock.lock();
        // The first failure is kept for Finish to rethrow; the remaining runs are still done.
        if (failure && !failure_)
            failure_ = failure;
        --busy_;
    }
    // Whoever ends the last run wakes the caller, the one thread that waits on done_.
    if (next_ >= rows_ && busy_ == 0)
        done_.notify_one();
}

void RowWorkers::Serve(std::uint64_t seen)
{
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        // Comparing generations keeps a helper from waking again for a call it has already served.
        work_.wait(lock, [&] { return stopping_ || generation_ != seen; });
        if (stopping_)
            return;
        seen = generation_;
        TakeRuns(lock);
    }
}
