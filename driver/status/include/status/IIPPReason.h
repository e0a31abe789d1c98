// IPP printer-state reasons of status events: a standard keyword named by
// the printer description, or a vendor keyword built from the event.
#ifndef STATUS_IIPPREASON_H
#define STATUS_IIPPREASON_H

#include <trvutils/ADictionary.h>
#include <trvutils/AQVString.h>

#include <cstdint>

class IIPPReason {
public:
    virtual trvutils::AQVString GetKeyword() const = 0;
    virtual trvutils::AQVString GetMessageText() const = 0;
    virtual trvutils::AQVString GetMessageTextPrefix() const = 0;
    virtual trvutils::AQVString GetMessageTextSuffix() const = 0;
    // Message text, prefix and suffix are all empty.
    virtual bool HasNoMessage() const = 0;
    virtual bool ShouldBeSent() const = 0;
    virtual bool IsStandard() const = 0;
    virtual std::int32_t GetErrorCode() const = 0;
    virtual long Retain() = 0;
    virtual long Release() = 0;
    virtual ~IIPPReason() = default;
};

// A cartridge as the status maps name it: type and state codes.
struct CartridgeInfo {
    std::int32_t type;
    std::int32_t state;
};

// Creators: a new reason (count 1) from the event's description entry, or
// null. A vendor keyword is "com.trv" with ".e.N" / ".s.N" / ".p.COLOR.TYPE.STATE"
// / ".m.TYPE.STATE[.COLOR]" and the severity suffix of the event type.
namespace AInternalErrorIPPReason {
IIPPReason* Create(trvutils::ADictionary const& attributes, std::int32_t internalError, std::int32_t eventType,
                   std::int32_t errorCode) noexcept;
}
namespace APrinterStateIPPReason {
IIPPReason* Create(trvutils::ADictionary const& attributes, std::int32_t printerState, std::int32_t eventType,
                   std::int32_t errorCode) noexcept;
}
namespace APenIPPReason {
IIPPReason* Create(trvutils::ADictionary const& attributes, CartridgeInfo const& cartridge, std::int32_t eventType,
                   std::int32_t color, std::int32_t errorCode) noexcept;
}
namespace AMultipleCartridgeIPPReason {
// A colour of 255 stands for "no single colour".
constexpr std::int32_t kAnyColor = 255;
IIPPReason* Create(trvutils::ADictionary const& attributes, CartridgeInfo const& cartridge, std::int32_t eventType,
                   std::int32_t color, trvutils::AQVString const& colorName, std::int32_t errorCode) noexcept;
}  // namespace AMultipleCartridgeIPPReason

// "-warning" for event types 3 and 4, "-error" for 5, "-report" otherwise.
char const* GetSeveritySuffix(std::int32_t eventType);

#endif
