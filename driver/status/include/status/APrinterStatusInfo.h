// One status event: error code, event type, message arguments and the IPP
// reasons it raises (held counted).
#ifndef STATUS_APRINTERSTATUSINFO_H
#define STATUS_APRINTERSTATUSINFO_H

#include <status/IIPPReason.h>

#include <trvutils/AQVString.h>
#include <trvutils/ASharedObject.h>

#include <cstdint>
#include <vector>

class APrinterStatusInfo {
public:
    APrinterStatusInfo() = default;
    // Appends the message (also an empty one) and, when it has a keyword,
    // the reason (retained).
    APrinterStatusInfo(std::int32_t errorCode, std::int32_t eventType, trvutils::AQVString const& message,
                       IIPPReason* reason);
    APrinterStatusInfo(APrinterStatusInfo const& other);
    APrinterStatusInfo& operator=(APrinterStatusInfo const& other);
    virtual ~APrinterStatusInfo();

    virtual std::int32_t GetErrorCode() const { return errorCode_; }
    virtual std::int32_t GetEventType() const { return eventType_; }

    void SetErrorCode(std::int32_t code) { errorCode_ = code; }
    void SetEventType(std::int32_t type) { eventType_ = type; }
    void AddMessageArgument(trvutils::AQVString const& text) { messages_.push_back(text); }
    std::vector<trvutils::AQVString> const& GetMessageArguments() const { return messages_; }
    // Retains and appends; null is ignored.
    void AddIPPReason(IIPPReason* reason);
    // The reasons in order, borrowed.
    std::vector<IIPPReason*> const& GetIPPReasonList() const { return reasons_; }
    // A copy of the reasons in order, each held by the copy.
    std::vector<ASharedObjectPtr<IIPPReason>> GetIPPReasons() const;
    // Type 1 (normal) or 3 (warning).
    bool IsNormalOrWarning() const { return eventType_ == 1 || eventType_ == 3; }

    // Code, type and message arguments; the reasons are not compared.
    bool operator==(APrinterStatusInfo const& other) const;

private:
    void ReleaseReasons();

    std::int32_t errorCode_ = 0;
    std::int32_t eventType_ = 1;
    std::vector<trvutils::AQVString> messages_;
    std::vector<IIPPReason*> reasons_;
};

#endif
