// PreFilterErrorRelay: the pre-filter programs' standard error, passed on
// line by line to the job's own, with the last line in which the rasterizer
// said why it could not read the document kept for the job's error message.
#ifndef RASTERJOB_PREFILTERERRORRELAY_H
#define RASTERJOB_PREFILTERERRORRELAY_H

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

class PreFilterErrorRelay {
public:
    // Lines go on to `target`; -1 when no pipe or thread can be had, and
    // WriteEnd() is `target` itself.
    explicit PreFilterErrorRelay(int target);
    // The lines of a pipe whose write ends the programs already hold (it
    // takes `readEnd` over).
    PreFilterErrorRelay(int target, int readEnd);
    ~PreFilterErrorRelay();
    PreFilterErrorRelay(PreFilterErrorRelay const&) = delete;
    PreFilterErrorRelay& operator=(PreFilterErrorRelay const&) = delete;

    // The descriptor the programs get as standard error.
    int WriteEnd() const { return writeEnd_ >= 0 ? writeEnd_ : target_; }
    // The programs are started: the relay's own copy of the write end goes.
    void Started();
    // Waits at most `milliseconds` for every program's copy to close and
    // every line to be passed on.
    void Drain(int milliseconds);
    // The rasterizer's last reason, without its prefix; empty when it gave none.
    std::string Reason() const;

    // The reason a line gives, or empty ("poppler/error: X", "ERROR: X").
    static std::string ReasonOf(std::string const& line);

private:
    void Run();
    void Line(std::string const& line);

    int target_;
    int readEnd_ = -1;
    int writeEnd_ = -1;
    std::atomic<bool> stop_{false};
    mutable std::mutex lock_;
    std::condition_variable ended_;
    bool done_ = false;
    std::string reason_;
    std::thread thread_;
};

#endif
