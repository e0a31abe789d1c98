/*
 * Collects written data in a growing CFMutableData buffer, the caller's or one made on opening.
 * The stream holds its own reference to the buffer until Close or destruction, so a caller who
 * wants the bytes afterwards must hold a reference too. Write goes through WriteData, which
 * appends at the end of the buffer. The read calls raise.
 */
#include <ticketsettings/ACFDataWriteStream.h>

namespace classic {

namespace {

[[noreturn]] void NoRead()
{
    throw AQVNotReadyException("The stream does not support read operation", 0, nullptr);
}

}  // namespace

ACFDataWriteStream* ACFDataWriteStream::Create(CFMutableDataRef buffer)
{
    auto* const stream = new ACFDataWriteStream();
    // A null buffer is accepted here; Open then allocates one.
    if (buffer != nullptr)
        stream->buffer_ = static_cast<CFMutableDataRef>(const_cast<void*>(CFRetain(buffer)));
    return stream;
}

ACFDataWriteStream* ACFDataWriteStream::CreateOpened(CFMutableDataRef buffer)
{
    ACFDataWriteStream* const stream = Create(buffer);
    try {
        stream->Open();
    } catch (...) {
        // Open can fail for want of memory, and the caller has no pointer yet, so the new stream's
        // reference is given back here.
        stream->Release();
        throw;
    }
    return stream;
}

ACFDataWriteStream::~ACFDataWriteStream()
{
    if (buffer_ != nullptr)
        CFRelease(buffer_);
}

void ACFDataWriteStream::AllocateBuffer()
{
    if (buffer_ == nullptr)
        buffer_ = CFDataCreateMutable(nullptr, 0);
    if (buffer_ == nullptr)
        throw AQVNotReadyException("Cannot perform local memory allocation", 0, nullptr);
}

void ACFDataWriteStream::Open()
{
    if (opened_)
        throw AQVNotReadyException("The stream is already opened", 0, nullptr);
    AllocateBuffer();
    opened_ = true;
}

void ACFDataWriteStream::OpenWithBuffer(CFMutableDataRef buffer)
{
    if (opened_)
        throw AQVNotReadyException("The stream is already opened", 0, nullptr);
    if (buffer == nullptr)
        throw AQVBadParameterException("NULL pointer for a stream's buffer passed", 0, nullptr);
    CFRetain(buffer);
    if (buffer_ != nullptr)
        CFRelease(buffer_);
    buffer_ = buffer;
    opened_ = true;
}

void ACFDataWriteStream::Close()
{
    if (!opened_)
        return;
    // Flushing comes first, while the buffer is still attached and the stream still counts as
    // opened.
    Flush();
    if (buffer_ != nullptr)
        CFRelease(buffer_);
    buffer_ = nullptr;
    opened_ = false;
}

CFDataRef ACFDataWriteStream::Read(std::uint32_t)
{
    NoRead();
}

CFDataRef ACFDataWriteStream::ReadAll()
{
    NoRead();
}

CFDataRef ACFDataWriteStream::ReadToEnd()
{
    NoRead();
}

void ACFDataWriteStream::WriteData(CFDataRef data)
{
    // Null is checked before the opened state, so writing null to a closed stream does nothing
    // instead of raising.
    if (data == nullptr)
        return;
    if (!opened_)
        throw AQVNotReadyException("The stream is not opened", 0, nullptr);
    CFDataAppendBytes(buffer_, CFDataGetBytePtr(data), CFDataGetLength(data));
}

CFIndex ACFDataWriteStream::Write(CFDataRef data)
{
    if (data == nullptr)
        return 0;
    CFIndex const length = CFDataGetLength(data);
    // Raises on a closed stream, so a length is returned only after the append call was made.
    WriteData(data);
    return length;
}

}  // namespace classic
