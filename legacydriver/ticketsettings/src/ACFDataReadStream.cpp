/*
 * Serves the bytes of an existing CFData object in successive pieces. A stream holds its own
 * reference to the data, taken in Create or OpenWithData and given back in Close or the
 * destructor, and reading needs the stream opened first. Read hands out copies and moves position_
 * forward; ReadAll and ReadToEnd go through it and so continue from the same place. Both write
 * calls raise.
 */
#include <ticketsettings/ACFDataReadStream.h>

#include <limits>

namespace classic {

namespace {

[[noreturn]] void NullBuffer()
{
    throw AQVBadParameterException("NULL pointer for a stream's buffer passed", 0, nullptr);
}

}  // namespace

ACFDataReadStream* ACFDataReadStream::Create(CFDataRef data)
{
    if (data == nullptr)
        NullBuffer();
    auto* const stream = new ACFDataReadStream();
    stream->data_ = static_cast<CFDataRef>(CFRetain(data));
    return stream;
}

ACFDataReadStream* ACFDataReadStream::CreateOpened(CFDataRef data)
{
    ACFDataReadStream* const stream = Create(data);
    stream->Open();
    return stream;
}

ACFDataReadStream::~ACFDataReadStream()
{
    if (data_ != nullptr)
        CFRelease(data_);
}

void ACFDataReadStream::Open()
{
    if (opened_)
        throw AQVNotReadyException("The stream is already opened", 0, nullptr);
    if (data_ == nullptr)
        throw AQVBadParameterException("No data source is set", 0, nullptr);
    opened_ = true;
}

void ACFDataReadStream::OpenWithData(CFDataRef data)
{
    if (opened_)
        throw AQVNotReadyException("The stream is already opened", 0, nullptr);
    if (data == nullptr)
        NullBuffer();
    // The new data is retained before the old is released: if both are the same object, releasing
    // first could destroy it.
    CFRetain(data);
    if (data_ != nullptr)
        CFRelease(data_);
    data_ = data;
    opened_ = true;
}

void ACFDataReadStream::Close()
{
    if (!opened_)
        return;
    if (data_ != nullptr)
        CFRelease(data_);
    // With the data gone, Open raises until OpenWithData brings a new source.
    data_ = nullptr;
    opened_ = false;
}

CFDataRef ACFDataReadStream::Read(std::uint32_t count)
{
    if (!opened_)
        throw AQVNotReadyException("The stream is not opened", 0, nullptr);
    CFIndex const length = data_ != nullptr ? CFDataGetLength(data_) : 0;
    if (length <= position_)
        return nullptr;
    CFIndex const remaining = length - position_;
    // Compared as 64-bit unsigned numbers, so a large count cannot turn negative. With 10 bytes,
    // position 8 and count 5, remaining is 2, so n is 2 and the next call returns null.
    CFIndex const n = static_cast<std::uint64_t>(count) < static_cast<std::uint64_t>(remaining)
        ? static_cast<CFIndex>(count)
        : remaining;
    CFDataRef const bytes = CFDataCreate(nullptr, CFDataGetBytePtr(data_) + position_, n);
    // If the copy could not be made the position stays, and the same bytes can be asked for again.
    if (bytes != nullptr)
        position_ += n;
    return bytes;
}

CFDataRef ACFDataReadStream::ReadAll()
{
    // Asks for up to 4294967295 bytes from the current position, not from the start; at the end
    // the answer is null.
    return Read(std::numeric_limits<std::uint32_t>::max());
}

CFDataRef ACFDataReadStream::ReadToEnd()
{
    return ReadAll();
}

bool ACFDataReadStream::IsAtEnd() const
{
    return data_ == nullptr || position_ >= CFDataGetLength(data_);
}

bool ACFDataReadStream::IsReadable() const
{
    return opened_ && !IsAtEnd();
}

void ACFDataReadStream::WriteData(CFDataRef)
{
    throw AQVNotReadyException("The stream does not support write operation", 0, nullptr);
}

CFIndex ACFDataReadStream::Write(CFDataRef)
{
    throw AQVNotReadyException("The stream does not support write operation", 0, nullptr);
}

}  // namespace classic
