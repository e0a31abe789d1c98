/*
 * Ends a chain of interfaces by talking to the device through basicIO_. Writes run on a separate
 * thread so that ToDevice can time out: it appends to pending_, takes an id, wakes WriterLoop and
 * waits until completedId_ reaches that id or the thread ends. mutex_ guards this shared state but
 * is not held during device calls. A failed write ends the thread, and failedError_ makes later
 * writes fail until the next Open. Close lets queued bytes go out, whereas Abort and the
 * destructor drop them.
 */
#include <io/AIODirectInterface.h>

#include <trvutils/ABucket.h>
#include <io/IIOStatusInterpreter.h>
#include <io/IOErrors.h>
#include <io/IOKeys.h>

#include <trvutils/AQVException.h>

#include <boost/bind/bind.hpp>

#include <unistd.h>

namespace {

// Copies the object because the caller's may be short-lived: AIOConnection::CreateIOInterface
// passes a local. Without one, a default ABasicIO is used.
ABasicIO CopyOf(ACRIOInterface::AConstructParam* parameter)
{
    if (parameter == nullptr || parameter->basicIO == nullptr)
        return ABasicIO();
    return ABasicIO(*parameter->basicIO);
}

}  // namespace

AIODirectInterface::AIODirectInterface(AConstructParam* parameter)
    : AIOInterface(parameter), basicIO_(CopyOf(parameter))
{
}

AIODirectInterface::~AIODirectInterface()
{
    try {
        // Queued bytes are dropped, and exceptions stop here because a destructor must not let
        // them out.
        StopWriter(true);
    } catch (...) {
    }
}

std::uint64_t AIODirectInterface::GetIOTimeout() const
{
    return ~std::uint64_t{0};
}

// Runs on the writer thread without mutex_ held. Subclasses override it to replace device codes;
// here they pass unchanged.
std::int32_t AIODirectInterface::MapWriteError(std::int32_t code) const
{
    return code;
}

std::int32_t AIODirectInterface::MapReadError(std::int32_t code) const
{
    return code;
}

void AIODirectInterface::SetWriteTimeout(std::uint64_t microseconds)
{
    trvutils::AMutex::ALock lock(mutex_);
    writeTimeout_ = microseconds;
}

void AIODirectInterface::Open(ABucket& parameters)
{
    if (IsOpen())
        return;
    // Replaces any timeout the caller put in the bucket.
    parameters.Set<unsigned long long>(kIOTimeoutKey, GetIOTimeout());
    basicIO_.Open(parameters);
    {
        trvutils::AMutex::ALock lock(mutex_);
        stop_ = false;
        work_ = false;
        error_ = 0;
        failedError_ = 0;
        cancelled_ = false;
        pending_.clear();
        // Ids keep counting across reopenings; making the two equal means that nothing is
        // outstanding.
        completedId_ = pendingId_;
        writerEnded_ = false;
    }
    writer_ = std::make_unique<trvutils::AThread>(boost::bind(&AIODirectInterface::WriterLoop, this));
    if (writer_->Start() != 0) {
        trvutils::AMutex::ALock lock(mutex_);
        writerEnded_ = true;
        writer_.reset();
        basicIO_.Close();
        io::ThrowIOError(io::kIONotOpenErr, "Unable to start the writer thread in AIODirectInterface::Open");
    }
    // Set last, since ToDevice takes this flag as the sign that the writer is running.
    SetOpen(true);
}

void AIODirectInterface::WriterLoop()
{
    trvutils::AMutex::ALock lock(mutex_);
    for (;;) {
        while (!work_ && !stop_)
            workCondition_.Wait(mutex_);
        // Work is tested before stop_ takes effect, so bytes queued before StopWriter(false) are
        // still written.
        if (!work_)
            break;
        work_ = false;
        std::vector<unsigned char> data;
        data.swap(pending_);
        // One pass takes everything queued so far. If ids 5 and 6 are waiting, both go out in one
        // write and completedId_ becomes 6, which releases both callers.
        std::uint64_t const id = pendingId_;
        // Released so that ToDevice can queue, wait and time out during a slow write. The catch
        // blocks keep exceptions from skipping the matching Lock, which the scoped lock relies on
        // when it ends.
        mutex_.Unlock();
        std::int32_t error = 0;
        try {
            basicIO_.WriteToDevice(data.data(), data.size());
        } catch (trvutils::AQVException const& e) {
            error = MapWriteError(e.GetCode());
        } catch (...) {
            error = io::kIOWriteErr;
        }
        mutex_.Lock();
        completedId_ = id;
        error_ = error;
        if (error != 0) {
            failedError_ = error;
            break;
        }
        doneCondition_.Broadcast();
    }
    writerEnded_ = true;
    doneCondition_.Broadcast();
}

// The join is done without the lock, because WriterLoop needs mutex_ to finish. It also waits for
// a device write in progress, so Abort interrupts the device first.
void AIODirectInterface::StopWriter(bool dropPending)
{
    std::unique_ptr<trvutils::AThread> writer;
    {
        trvutils::AMutex::ALock lock(mutex_);
        writer.swap(writer_);
        stop_ = true;
        if (dropPending) {
            pending_.clear();
            work_ = false;
        }
        workCondition_.Broadcast();
        doneCondition_.Broadcast();
    }
    if (writer != nullptr)
        writer->WaitForThreadToEnd();
}

void AIODirectInterface::ReportFailure()
{
    if (GetInterpreter() != nullptr)
        GetInterpreter()->SetInternalError(io::kCommunicationFailedError);
}

void AIODirectInterface::ToDevice(void const* data, std::size_t length, std::uint32_t)
{
    if (data == nullptr || length == 0)
        io::ThrowIOError(io::kIOWriteErr, "Invalid Params in AIODirectInterface::ToDevice");

    mutex_.Lock();
    // Tracks whether the mutex is held, so a path can unlock early, before it calls the
    // interpreter or throws, without a second unlock in the destructor.
    struct Unlocker {
        trvutils::AMutex& mutex;
        bool locked = true;
        void Unlock()
        {
            if (locked)
                mutex.Unlock();
            locked = false;
        }
        void Lock()
        {
            mutex.Lock();
            locked = true;
        }
        ~Unlocker() { Unlock(); }
    } guard{mutex_};

    if (failedError_ != 0) {
        std::int32_t const error = failedError_;
        guard.Unlock();
        ReportFailure();
        io::ThrowIOError(error, "PMIOWriteProc returned an error in AIODirectInterface::ToDevice");
    }
    if (!IsOpen() || writerEnded_) {
        bool const cancelled = cancelled_;
        guard.Unlock();
        // After a cancel, further data is discarded without an error.
        if (cancelled)
            return;
        ReportFailure();
        io::ThrowIOError(io::kIONotOpenErr, "Interface not open in AIODirectInterface::ToDevice");
    }

    auto const bytes = static_cast<unsigned char const*>(data);
    pending_.insert(pending_.end(), bytes, bytes + length);
    std::uint64_t const id = ++pendingId_;
    error_ = 0;
    work_ = true;
    workCondition_.Signal();

    // Read once per call: a timeout changed by DeliverCancelSignal applies from the next write on.
    std::uint64_t const wait = writeTimeout_ != 0 ? writeTimeout_ : GetWriteTimeout();
    for (;;) {
        if (completedId_ >= id) {
            std::int32_t const error = completedId_ == id ? error_ : 0;
            bool const cancelled = cancelled_;
            guard.Unlock();
            if (error == 0 || (error == io::kIONotOpenErr && cancelled))
                return;
            ReportFailure();
            io::ThrowIOError(error, "PMIOWriteProc returned an error in AIODirectInterface::ToDevice");
        }
        if (writerEnded_) {
            bool const cancelled = cancelled_;
            guard.Unlock();
            if (cancelled)
                return;
            ReportFailure();
            io::ThrowIOError(io::kIONotOpenErr, "Interface closed during AIODirectInterface::ToDevice");
        }
        // Zero means woken, perhaps for another caller's write, so the loop checks its own id
        // again.
        int const rc = doneCondition_.TimedWait(mutex_, wait);
        if (rc == 0)
            continue;
        if (rc == io::kIOWriteTimeoutErr && (completedId_ >= id || writerEnded_))
            continue;  // the write ended as the wait timed out
        if (rc != io::kIOWriteTimeoutErr) {
            guard.Unlock();
            ReportFailure();
            io::ThrowIOError(rc, "AIODirectInterface::ToDevice - Unknown error occurred in write thread!");
        }
        IIOStatusInterpreter* interpreter = GetInterpreter();
        if (interpreter != nullptr && interpreter->IsRecoverableErrorPending()) {
            // The printer waits for the user; so does the write.
            guard.Unlock();
            // Polls every 10 ms with the mutex free, so that the writer can finish meanwhile.
            // Afterwards a full new timeout starts.
            while (interpreter->IsRecoverableErrorPending())
                usleep(10000);
            guard.Lock();
            continue;
        }
        guard.Unlock();
        ReportFailure();
        io::ThrowIOError(io::kIOWriteTimeoutErr, "AIODirectInterface::ToDevice - Write Thread Timed out!");
    }
}

void AIODirectInterface::FromDevice(void* buffer, std::size_t* length)
{
    if (buffer == nullptr || length == nullptr)
        io::ThrowIOError(io::kIOReadErr, "Invalid Params in AIODirectInterface::FromDevice");
    try {
        basicIO_.ReadFromDevice(buffer, length);
    } catch (trvutils::AQVException const& e) {
        ReportFailure();
        io::ThrowIOError(MapReadError(e.GetCode()), "PMIOReadProc returned an error in AIODirectInterface::FromDevice");
    }
}

void AIODirectInterface::Flush(bool)
{
    basicIO_.Flush();
}

void AIODirectInterface::Close()
{
    if (!IsOpen())
        return;
    // The order matters: new writes are refused first, then the writer empties the queue, and only
    // then is the device it writes to closed.
    SetOpen(false);
    StopWriter(false);
    basicIO_.Close();
}

void AIODirectInterface::Abort()
{
    if (!IsOpen())
        return;
    SetOpen(false);
    {
        trvutils::AMutex::ALock lock(mutex_);
        // Set before the device is aborted, so that a write this interrupts finds the flag and can
        // end quietly in ToDevice.
        cancelled_ = true;
    }
    basicIO_.Abort();
    StopWriter(true);
}

void AIODirectInterface::DeliverCancelSignal(bool cancelled)
{
    {
        trvutils::AMutex::ALock lock(mutex_);
        // Ten seconds from now on, whether or not the job was cancelled.
        writeTimeout_ = 10000000;
        if (cancelled)
            cancelled_ = true;
    }
    basicIO_.DeliverCancelSignal(cancelled);
}

// The device follows this interface directly, so it can't have a successor.
void AIODirectInterface::SetNextInterface(IIOInterface*)
{
    throw trvutils::AQVInternalException("AIODirectInterface::SetNextInterface called");
}

// The callers pass the message texts so that errors name their own class. status changes only on
// success.
void AIODirectInterface::ReadDeviceID(trvutils::AQVString& status, char const* notOpen, char const* failed)
{
    if (!IsOpen())
        io::ThrowIOError(io::kIONotOpenErr, notOpen);
    trvutils::AQVString deviceID;
    try {
        GetBasicIO().GetAttribute(trvutils::AQVString("USBIOMGetDeviceID"), deviceID);
    } catch (trvutils::AQVException const& e) {
        io::ThrowIOError(MapReadError(e.GetCode()), failed);
    }
    status = deviceID;
}
