// A few threads that share the rows of a band: each step whose rows do not
// depend on one another (a colour conversion, the W channel) is split into
// runs of rows, the calling thread taking one run and the helpers the
// others, and the call returns once every run is done. The rows come out as
// they would from one thread, whatever the number of threads. A caller
// with other work meanwhile posts the rows (Post) and takes what the
// helpers have not begun when it waits for them (Wait). The helpers
// start with the first call that has rows enough to share (or before it,
// through Start) and stop, through a flag and a condition, when the workers
// are destroyed.
#ifndef RASTER_ROWWORKERS_H
#define RASTER_ROWWORKERS_H

#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

class RowWorkers {
public:
    // At most this many threads share a band, the caller's included.
    static constexpr unsigned kMaxThreads = 4;

    // `threads` threads in all, the caller's included, at most kMaxThreads;
    // 0: as many as the processors the process may run on allow, from 2 to
    // kMaxThreads (1 on a single processor).
    explicit RowWorkers(unsigned threads = 0);
    ~RowWorkers();
    RowWorkers(RowWorkers const&) = delete;
    RowWorkers& operator=(RowWorkers const&) = delete;

    unsigned GetThreads() const { return threads_; }
    // The threads the workers made for `threads` have.
    static unsigned ThreadsFor(unsigned threads);
    // The processors the calling thread may run on (its affinity), at least 1.
    static unsigned UsableProcessors();

    // Runs work(first, end) over rows [0, rows) in runs of at least
    // minimumRows rows (fewer for the last), on up to GetThreads() threads,
    // and returns when all are done. The first exception a run raises is
    // raised here, once every run has ended. Not reentrant: one caller at a
    // time.
    void Run(std::uint64_t rows, std::function<void(std::uint64_t, std::uint64_t)> const& work,
             std::uint64_t minimumRows = 8);
    // Hands rows [0, rows) to the helpers in runs of minimumRows rows (at
    // least 1; fewer for the last) and returns at once; Wait takes the runs
    // no helper has begun and returns when all are done. `work` is copied.
    // One call of Post or Run at a time: each Post is waited for before the
    // next call (the destructor drops the runs of one left that have not
    // begun and waits for the others). With one thread, or rows too few to
    // share, Wait does every run.
    void Post(std::uint64_t rows, std::function<void(std::uint64_t, std::uint64_t)> work,
              std::uint64_t minimumRows = 8);
    // Waits for the posted rows as Run does for its own, raising the first
    // exception a run raised; nothing posted returns at once.
    void Wait();
    // Starts the helpers now, when they have not started: a caller that
    // waits for its rows anyway (a page header read before the page is
    // rendered) keeps their start off the path of its first rows. Not
    // during a call of Run. Helpers the system will not start are done
    // without: their rows go to the threads there are.
    void Start();

private:
    // A helper's loop: waits for a call after generation `seen`.
    void Serve(std::uint64_t seen);
    // Takes runs of the current call until none is left.
    void TakeRuns(std::unique_lock<std::mutex>& lock);
    // Hands a call's rows to the helpers, in runs of runRows rows.
    void Begin(std::uint64_t rows, std::function<void(std::uint64_t, std::uint64_t)> const* work,
               std::uint64_t runRows);
    // Takes the runs left of the current call, waits for the others, and
    // raises the first exception.
    void Finish();

    unsigned const threads_;
    std::vector<std::thread> helpers_;
    std::mutex mutex_;
    std::condition_variable work_;
    std::condition_variable done_;
    bool stopping_ = false;
    // The current call: its work, runs and how far they are.
    std::function<void(std::uint64_t, std::uint64_t)> const* job_ = nullptr;
    std::uint64_t generation_ = 0;
    std::uint64_t rows_ = 0;
    std::uint64_t runRows_ = 0;
    std::uint64_t next_ = 0;
    unsigned busy_ = 0;
    std::exception_ptr failure_;
    // Posted rows: handed to the helpers (job_ points at posted_) or, when
    // not shared, left for Wait (postedRows_ rows).
    std::function<void(std::uint64_t, std::uint64_t)> posted_;
    std::uint64_t postedRows_ = 0;
};

#endif
