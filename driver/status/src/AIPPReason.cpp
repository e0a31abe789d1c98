/*
 * Builds the IPP reasons behind the four Create functions, which differ only in the keyword body
 * they format and, for multiple cartridges, in the message text. Each passes a lambda to Make,
 * which allocates the counted object, lets Init read the description entry and then runs the
 * lambda. That order matters, since the lambda's keyword step depends on whether Init found a
 * standard keyword, and its text replaces the one Init read.
 */
#include <status/IIPPReason.h>

#include <trvutils/ASharedObject.h>

#include <cstdio>
#include <exception>

using trvutils::ADictionary;
using trvutils::AQVString;

namespace {

// Holds plain values set during Make; the public interface offers only getters, so a reason does
// not change once it has been handed out.
class AIPPReason : public IIPPReason {
public:
    AQVString GetKeyword() const override { return keyword_; }
    AQVString GetMessageText() const override { return text_; }
    AQVString GetMessageTextPrefix() const override { return prefix_; }
    AQVString GetMessageTextSuffix() const override { return suffix_; }
    bool HasNoMessage() const override { return text_.IsEmpty() && prefix_.IsEmpty() && suffix_.IsEmpty(); }
    bool ShouldBeSent() const override { return send_; }
    bool IsStandard() const override { return standard_; }
    std::int32_t GetErrorCode() const override { return errorCode_; }

    void Init(ADictionary const& attributes, std::int32_t errorCode)
    {
        errorCode_ = errorCode;
        // The presence of the key alone makes the reason standard. An entry with an empty string
        // therefore leaves the keyword empty, and APrinterStatusInfo's constructor does not add
        // such a reason.
        if (attributes.ContainsKey("ipp-state-standard")) {
            standard_ = true;
            attributes.GetData("ipp-state-standard", &keyword_);
        }
        if (attributes.ContainsKey("ipp-state-should-not-be-sent")) {
            bool notSent = false;
            send_ = !attributes.GetData("ipp-state-should-not-be-sent", &notSent);
        }
        if (attributes.ContainsKey("message-text"))
            attributes.GetData("message-text", &text_);
        // Prefix and suffix are taken only as a pair; with one of them missing both stay empty.
        if (attributes.ContainsKey("message-text-prefix") && attributes.ContainsKey("message-text-suffix")) {
            attributes.GetData("message-text-prefix", &prefix_);
            attributes.GetData("message-text-suffix", &suffix_);
        }
    }

    // Sets the vendor keyword unless the description named a standard one.
    void SetVendorKeyword(char const* body, std::int32_t eventType)
    {
        if (standard_)
            return;
        // Three parts are joined: body ".s.17" with event type 3 gives "com.trv.s.17-warning".
        keyword_ = AQVString("com.trv");
        keyword_.Append(body);
        keyword_.Append(GetSeveritySuffix(eventType));
    }

    void SetMessageText(AQVString const& text) { text_ = text; }

private:
    AQVString keyword_;
    AQVString prefix_;
    AQVString text_;
    AQVString suffix_;
    std::int32_t errorCode_ = 0;
    bool standard_ = false;
    bool send_ = true;
};

// Makes and initialises a reason; `finish` sets the class-specific parts.
template <class Finish>
IIPPReason* Make(ADictionary const& attributes, std::int32_t errorCode, Finish finish) noexcept
{
    // The object starts with a count of 1, which passes to the caller on success.
    ASharedObject<AIPPReason>* reason = ASharedObject<AIPPReason>::Create();
    if (reason == nullptr)
        return nullptr;
    try {
        reason->Init(attributes, errorCode);
        finish(*reason);
    } catch (std::exception const&) {
        // Nobody else holds the half-built reason yet, so this release drops its only count, and
        // the caller sees null instead of an exception.
        reason->Release();
        return nullptr;
    }
    return reason;
}

// A reason whose vendor keyword is `kind` and a number, as ".e.7".
IIPPReason* MakeNumbered(ADictionary const& attributes, std::int32_t errorCode, std::int32_t eventType,
                         char const* kind, std::int32_t number) noexcept
{
    return Make(attributes, errorCode, [&](AIPPReason& r) {
        char body[32];
        // The longest number, -2147483648, takes 11 characters, so a three-character kind needs 15
        // bytes with the terminator.
        std::snprintf(body, sizeof body, "%s%d", kind, number);
        r.SetVendorKeyword(body, eventType);
    });
}

}  // namespace

char const* GetSeveritySuffix(std::int32_t eventType)
{
    if (eventType == 3 || eventType == 4)
        return "-warning";
    if (eventType == 5)
        return "-error";
    return "-report";
}

IIPPReason* AInternalErrorIPPReason::Create(ADictionary const& attributes, std::int32_t internalError,
                                            std::int32_t eventType, std::int32_t errorCode) noexcept
{
    return MakeNumbered(attributes, errorCode, eventType, ".e.", internalError);
}

IIPPReason* APrinterStateIPPReason::Create(ADictionary const& attributes, std::int32_t printerState,
                                           std::int32_t eventType, std::int32_t errorCode) noexcept
{
    return MakeNumbered(attributes, errorCode, eventType, ".s.", printerState);
}

IIPPReason* APenIPPReason::Create(ADictionary const& attributes, CartridgeInfo const& cartridge, std::int32_t eventType,
                                  std::int32_t color, std::int32_t errorCode) noexcept
{
    return Make(attributes, errorCode, [&](AIPPReason& r) {
        char body[64];
        // The colour comes first here, while the ".m." form below puts it last: colour 7, type 1
        // and state 2 give ".p.7.1.2". Three numbers of 11 characters, the dots and the terminator
        // need at most 39 bytes.
        std::snprintf(body, sizeof body, ".p.%d.%d.%d", color, cartridge.type, cartridge.state);
        r.SetVendorKeyword(body, eventType);
    });
}

IIPPReason* AMultipleCartridgeIPPReason::Create(ADictionary const& attributes, CartridgeInfo const& cartridge,
                                                std::int32_t eventType, std::int32_t color, AQVString const& colorName,
                                                std::int32_t errorCode) noexcept
{
    return Make(attributes, errorCode, [&](AIPPReason& r) {
        char body[64];
        // Without a single colour the last part is left out, so type 1 and state 2 give ".m.1.2"
        // rather than ".m.1.2.255".
        if (color == kAnyColor)
            std::snprintf(body, sizeof body, ".m.%d.%d", cartridge.type, cartridge.state);
        else
            std::snprintf(body, sizeof body, ".m.%d.%d.%d", cartridge.type, cartridge.state, color);
        r.SetVendorKeyword(body, eventType);
        // The colour name overrides any "message-text" of the description, even when the name is
        // empty; for kAnyColor the described text stays.
        if (color != kAnyColor)
            r.SetMessageText(colorName);
    });
}
