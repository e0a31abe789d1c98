/*
 * Base for the links of an interface chain: each call is handed to next_, and a link without a
 * successor does nothing or answers with a default. Subclasses override the calls they care about
 * and use these versions to reach the rest of the chain. A settings query therefore travels down
 * until some link gives its own value.
 */
#include <io/AIOInterface.h>

AIOInterface::AIOInterface(AConstructParam* parameter)
    : interpreter_(parameter != nullptr ? parameter->interpreter : nullptr),
      connection_(parameter != nullptr ? parameter->connection : nullptr)
{
}

AIOInterface::~AIOInterface()
{
    // Gives up the reference taken in SetNextInterface, the only one this class holds;
    // interpreter_ and connection_ are not released.
    if (next_ != nullptr)
        next_->Release();
}

void AIOInterface::SetOpen(bool open) noexcept
{
    // Release here pairs with acquire in IsOpen, so a thread that sees the flag set also sees what
    // was written before it.
    __atomic_store_n(&open_, open, __ATOMIC_RELEASE);
}

bool AIOInterface::IsOpen() const
{
    return __atomic_load_n(&open_, __ATOMIC_ACQUIRE);
}

void AIOInterface::Open(ABucket& parameters)
{
    // The next link opens first; if it throws, this one is not marked open. Close clears the flag
    // before passing the call on.
    if (next_ != nullptr)
        next_->Open(parameters);
    SetOpen(true);
}

void AIOInterface::Close()
{
    SetOpen(false);
    if (next_ != nullptr)
        next_->Close();
}

void AIOInterface::Flush(bool all)
{
    if (next_ != nullptr)
        next_->Flush(all);
}

void AIOInterface::Abort()
{
    if (next_ != nullptr)
        next_->Abort();
}

void AIOInterface::ToDevice(void const* data, std::size_t length, std::uint32_t flags)
{
    if (next_ != nullptr)
        next_->ToDevice(data, length, flags);
}

void AIOInterface::FromDevice(void* buffer, std::size_t* length)
{
    if (next_ != nullptr)
        next_->FromDevice(buffer, length);
}

void AIOInterface::DeliverCancelSignal(bool cancelled)
{
    if (next_ != nullptr)
        next_->DeliverCancelSignal(cancelled);
}

bool AIOInterface::IsBuffered() const
{
    // The successor is asked, but its answer is not used.
    if (next_ != nullptr)
        (void)next_->IsBuffered();
    return false;
}

void AIOInterface::SetNextInterface(IIOInterface* next)
{
    // Retained before the old one is released, so setting the same interface again can't destroy
    // it. Null detaches the chain.
    if (next != nullptr)
        next->Retain();
    IIOInterface* old = next_;
    next_ = next;
    if (old != nullptr)
        old->Release();
}

IIOInterface* AIOInterface::GetNextInterface() const
{
    return next_;
}

std::uint64_t AIOInterface::GetWriteTimeout() const
{
    return next_ != nullptr ? next_->GetWriteTimeout() : ~std::uint64_t{0};
}

std::uint64_t AIOInterface::GetSpareLimitA() const
{
    return next_ != nullptr ? next_->GetSpareLimitA() : 1;
}

std::uint64_t AIOInterface::GetSpareLimitB() const
{
    return next_ != nullptr ? next_->GetSpareLimitB() : 1;
}

std::uint32_t AIOInterface::GetBufferSize() const
{
    return next_ != nullptr ? next_->GetBufferSize() : 4096;
}

std::uint64_t AIOInterface::GetTrickleInterval() const
{
    // Three minutes in microseconds.
    return next_ != nullptr ? next_->GetTrickleInterval() : 180000000;
}

std::uint32_t AIOInterface::GetHoldBackSize() const
{
    return next_ != nullptr ? next_->GetHoldBackSize() : 16;
}

std::uint32_t AIOInterface::GetTrickleSize() const
{
    return next_ != nullptr ? next_->GetTrickleSize() : 1;
}

void AIOInterface::ReadDeviceStatus(trvutils::AQVString& status)
{
    if (next_ != nullptr)
        next_->ReadDeviceStatus(status);
}

void AIOInterface::Notify(long value1, long value2)
{
    if (next_ != nullptr)
        next_->Notify(value1, value2);
}
