/*
 * Writes a job's data to a descriptor given at construction, in a way that Close on another thread
 * can interrupt. Open makes a pipe that carries no data; Write polls its read end together with
 * the output descriptor, and Close wakes that poll by closing the write end. The write end also
 * serves as the open flag, while the mutex guards the use of the read end. The output descriptor
 * itself is not closed here.
 */
#include "AUniCUPSDataChannelService.h"

#include <io/IOErrors.h>

#include <trvutils/AQVException.h>

#include <posix/WriteWithoutSigpipe.h>

#include <cerrno>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

AUniCUPSDataChannelService::AUniCUPSDataChannelService(int fd) : fd_(fd) {}

AUniCUPSDataChannelService::~AUniCUPSDataChannelService()
{
    Close();
    trvutils::AMutex::ALock lock(mutex_);
    int const r = cancelRead_.exchange(-1);
    if (r != -1)
        ::close(r);
}

void AUniCUPSDataChannelService::Open()
{
    if (IsOpen())
        return;
    // Non-blocking mode keeps the waiting in poll, where the cancel pipe is watched too; a
    // blocking write could not be woken by Close.
    if (fd_ != -1) {
        int const flags = ::fcntl(fd_, F_GETFL);
        if (flags != -1)
            ::fcntl(fd_, F_SETFL, flags | O_NONBLOCK);
    }
    trvutils::AMutex::ALock lock(mutex_);
    int const old = cancelRead_.exchange(-1);
    if (old != -1)
        ::close(old);
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0)
        io::ThrowIOError(io::kIONotOpenErr, "Unable to create the cancel pipe in AUniCUPSDataChannelService::Open");
    cancelRead_ = ends[0];
    cancelWrite_ = ends[1];
}

bool AUniCUPSDataChannelService::IsOpen()
{
    return cancelWrite_.load() != -1;
}

void AUniCUPSDataChannelService::Close()
{
    // Without the lock: a writer waiting under it sees the pipe's end.
    int const w = cancelWrite_.exchange(-1);
    if (w == -1)
        return;
    ::close(w);
    trvutils::AMutex::ALock lock(mutex_);
    int const r = cancelRead_.exchange(-1);
    if (r != -1)
        ::close(r);
}

void AUniCUPSDataChannelService::Read(void*, std::size_t* length)
{
    if (length != nullptr)
        *length = 0;
}

void AUniCUPSDataChannelService::Write(void const* data, std::size_t length)
{
    if (fd_ == -1)
        throw trvutils::AQVInternalException("Write to device operation is not allowed.");
    auto bytes = static_cast<unsigned char const*>(data);
    std::size_t left = length;
    trvutils::AMutex::ALock lock(mutex_);
    while (left > 0 && IsOpen()) {
        int const cancel = cancelRead_.load();
        if (cancel == -1)
            break;
        pollfd fds[2] = {{cancel, POLLIN, 0}, {fd_, POLLOUT, 0}};
        if (::poll(fds, 2, -1) < 0)
            continue;  // interrupted: wait again
        // The pipe never carries data, so an event here means its write end has gone. It is tested
        // before the output, so Close wins even when there is room to write.
        if (fds[0].revents != 0) {
            ::close(cancelRead_.exchange(-1));
            break;
        }
        if (fds[1].revents == 0)
            continue;
        mutex_.Unlock();
        int error = 0;
        ssize_t const n = posix::WriteWithoutSigpipe(fd_, bytes, left, error);
        mutex_.Lock();
        if (n > 0) {
            bytes += n;
            left -= static_cast<std::size_t>(n);
        } else if (n < 0 && error != EAGAIN && error != EWOULDBLOCK && error != EINTR) {
            io::ThrowIOError(io::kIOWriteErr, "ABasicIOImpl::WriteTo - unable to write data");
        }
    }
    // Bytes already sent are not reported. If Close comes after the last byte went out, left is 0
    // and the call succeeds.
    if (left > 0)
        io::ThrowIOError(io::kIONotOpenErr, "ABasicIOImpl::WriteTo - connection closed before all data was written");
}
