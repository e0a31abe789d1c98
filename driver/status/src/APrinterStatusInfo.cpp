/*
 * Keeps one retain per entry of the raw pointer list reasons_. Copying, assignment and destruction
 * exist to keep that balance, and every removal goes through ReleaseReasons. Equality looks past
 * the reasons, so two events can be equal and still raise different ones.
 */
#include <status/APrinterStatusInfo.h>

using trvutils::AQVString;

APrinterStatusInfo::APrinterStatusInfo(std::int32_t errorCode, std::int32_t eventType, AQVString const& message,
                                       IIPPReason* reason)
    : errorCode_(errorCode), eventType_(eventType)
{
    messages_.push_back(message);
    if (reason != nullptr && !reason->GetKeyword().IsEmpty())
        AddIPPReason(reason);
}

APrinterStatusInfo::APrinterStatusInfo(APrinterStatusInfo const& other)
    : errorCode_(other.errorCode_), eventType_(other.eventType_), messages_(other.messages_), reasons_(other.reasons_)
{
    // The member list copied bare pointers, so each needs a retain of its own.
    for (IIPPReason* r : reasons_)
        r->Retain();
}

APrinterStatusInfo& APrinterStatusInfo::operator=(APrinterStatusInfo const& other)
{
    if (this == &other)
        return *this;
    // Retaining first protects a reason that is in both lists: if this object held its last count,
    // releasing first would destroy it before it was taken over.
    for (IIPPReason* r : other.reasons_)
        r->Retain();
    ReleaseReasons();
    errorCode_ = other.errorCode_;
    eventType_ = other.eventType_;
    messages_ = other.messages_;
    reasons_ = other.reasons_;
    return *this;
}

APrinterStatusInfo::~APrinterStatusInfo()
{
    ReleaseReasons();
}

void APrinterStatusInfo::AddIPPReason(IIPPReason* reason)
{
    if (reason == nullptr)
        return;
    reason->Retain();
    reasons_.push_back(reason);
}

std::vector<ASharedObjectPtr<IIPPReason>> APrinterStatusInfo::GetIPPReasons() const
{
    std::vector<ASharedObjectPtr<IIPPReason>> copy;
    copy.reserve(reasons_.size());
    for (IIPPReason* r : reasons_)
        copy.emplace_back(r, true);
    return copy;
}

bool APrinterStatusInfo::operator==(APrinterStatusInfo const& other) const
{
    return errorCode_ == other.errorCode_ && eventType_ == other.eventType_ && messages_ == other.messages_;
}

void APrinterStatusInfo::ReleaseReasons()
{
    for (IIPPReason* r : reasons_)
        r->Release();
    // Clearing keeps the released pointers from being used or released again.
    reasons_.clear();
}
