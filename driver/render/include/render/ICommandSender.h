// ICommandSender: takes the renderer's command bytes and page markers and
// writes them to the device in order, on a thread of its own.
//
// A write that fails on the sender's thread is kept: it wakes every waiter,
// and the next Send or Flush raises it (so does a Send waiting for queue
// space). Nothing more is written or reported after it.
#ifndef RENDER_ICOMMANDSENDER_H
#define RENDER_ICOMMANDSENDER_H

#include <cstdint>

class ACommandSectionList;

class ICommandSender {
public:
    virtual ~ICommandSender() = default;

    // Queues the list's bytes (a list without bytes queues nothing). Waits
    // while the device is behind by as much as the sender lets it be, until
    // it has taken more or Cancel. Ignored while cancelled.
    virtual void Send(ACommandSectionList const& list) = 0;
    // Lets everything queued be written, then ends the thread. Nothing
    // sent after Stop or Kill is taken.
    virtual void Stop() = 0;
    // Ends the thread without writing what is queued; does not wait.
    virtual void Kill() = 0;
    // Refuses new commands and markers and wakes waiting producers and
    // drainers, until ClearCancel.
    virtual void Cancel() = 0;
    virtual void ClearCancel() = 0;
    virtual bool IsCancelled() const = 0;
    // Drops queued work; with keepInFlight the batch the thread is working
    // on is still written. Bytes already taken are written either way.
    virtual void Purge(bool keepInFlight) = 0;
    // Whether nothing is queued (bytes being written do not count).
    virtual bool IsIdle() = 0;
    // Whether a purge happened; never cleared.
    virtual bool WasPurged() const = 0;
    // Whether bytes were taken for writing: written, being written, or in
    // the batch a purge kept. Until then a purge leaves the device nothing.
    virtual bool HasTakenBytes() const = 0;
    // A mark: the number of lists queued so far. Lists are taken in the
    // order they were queued and a purge drops the newest, so whether a list
    // queued after the mark was taken for writing tells whether what began
    // there reached the device.
    virtual std::uint64_t GetListMark() const = 0;
    virtual bool HasTakenListsAfter(std::uint64_t mark) const = 0;
    // Makes the lists queued after the mark one whole (a job's or a page's
    // start, a page's end): once any of them is taken, a purge keeps the
    // rest, so the device gets all of them or none.
    virtual void KeepListsWhole(std::uint64_t mark) = 0;
    // Waits once for the queue to be written (or Cancel), then flushes the
    // IO interface. Callers repeat it until IsIdle.
    virtual void Flush(bool all) = 0;
    // Page progress in percent, reported once the bytes before it are written.
    virtual void SendProgressMarker(std::uint64_t page, float progress) = 0;
    // The end of a page, reported once the bytes before it are written.
    virtual void SendPageEndMarker(std::uint64_t page) = 0;
};

#endif
