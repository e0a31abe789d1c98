// The older build's status interpreters: from the printer status's dictionary
// they choose the one event to report now (the driver's internal error, a
// cartridge group, an open lid, the aerosol alert, reserve printing, or the
// printer state's own event), and carry the internal error and the status
// reporter's interval. Made by class name with the job's printer status and
// printer description, both borrowed.
#ifndef LEGACYSTATUS_ASTATUSINTERPRETER_H
#define LEGACYSTATUS_ASTATUSINTERPRETER_H

#include <legacystatus/APrinterStatus.h>
#include <legacystatus/IStatusInformation.h>

#include <io/IIOStatusInterpreter.h>
#include <status/APrinterStatusInfo.h>

#include <atomic>
#include <cstdint>
#include <utility>
#include <vector>

namespace classic {

class IStatusInterpreter : public IIOStatusInterpreter {
public:
    struct AConstructParam {
        IPrinterStatus* status;
        IStatusInformation const* information;
    };

    // A new interpreter (count 1) of the class the description names for
    // "AStatusInterpreter". Unknown names: AQVNotFoundException
    // "ACRStatusInterpreter::Create - not registered: " and the name; any
    // other failure of the creation: AQVBadParameterException "Bad status
    // interpreter type in ACRStatusInterpreter::Create".
    static IStatusInterpreter* Create(IPrinterStatus* status, IStatusInformation const& information);
    static IStatusInterpreter* CreateByName(trvutils::AQVString const& className, AConstructParam const& parameter);

    virtual long Retain() = 0;
    virtual long Release() = 0;
    virtual long GetRetainCount() const = 0;

    // Has the printer status read the device; its failures become internal error 2.
    virtual void UpdateStatus() = 0;
    virtual APrinterStatusInfo GetCurrentStatusInfo() = 0;
    // Whether the current event is a recoverable error; false when it cannot be built.
    virtual bool HasRecoverableError() = 0;
    virtual void SetJobValue(std::int32_t value) = 0;
    virtual std::int32_t GetStatusIntervalCount() const = 0;
    virtual std::int32_t GetStatusIntervalValue() const = 0;
    virtual bool IsStatusAvailable() = 0;

    bool IsRecoverableErrorPending() override { return HasRecoverableError(); }

protected:
    virtual ~IStatusInterpreter() = default;
};

class AStatusInterpreterBase : public IStatusInterpreter {
public:
    // Stores the two objects and reads the intervals (0 gives 10 and 200000).
    void Init(AConstructParam const& parameter);

    void UpdateStatus() override;
    APrinterStatusInfo GetCurrentStatusInfo() override;
    bool HasRecoverableError() override;
    void SetJobValue(std::int32_t) override {}
    std::int32_t GetStatusIntervalCount() const override { return intervalCount_; }
    std::int32_t GetStatusIntervalValue() const override { return intervalValue_; }
    // The job, the reporter and the IO writer share it: a relaxed atomic.
    void SetInternalError(std::int32_t code) override { internalError_.store(code, std::memory_order_relaxed); }
    std::int32_t GetInternalError() override { return internalError_.load(std::memory_order_relaxed); }
    bool IsStatusAvailable() override;

    virtual APrinterStatusInfo GetInternalErrorStatusInfo(std::int32_t code);
    virtual APrinterStatusInfo GetPrinterStateStatusInfo(std::int32_t state);
    virtual APrinterStatusInfo GetReportedStatusInfo() = 0;

protected:
    APrinterStatusSnapshot GetSnapshot() { return status_->GetSnapshot(); }
    IStatusInformation const& GetInformation() const { return *information_; }

private:
    IPrinterStatus* status_ = nullptr;
    IStatusInformation const* information_ = nullptr;
    std::atomic<std::int32_t> internalError_{0};
    std::int32_t intervalCount_ = 0;
    std::int32_t intervalValue_ = 0;
};

// Cartridge groups in the order their keys were first met, each with the
// colours of its cartridges.
using CartridgeGroupList = std::vector<std::pair<CartridgeKey, std::vector<std::int32_t>>>;

class AStatusInterpreter : public AStatusInterpreterBase {
public:
    APrinterStatusInfo GetReportedStatusInfo() override;

    virtual std::int32_t GetDefaultPenColor(std::int32_t index);
    virtual std::int32_t GetDefaultInkSupplyColor(std::int32_t index) { return GetDefaultPenColor(index); }
    virtual APrinterStatusInfo InterpretStatus();
    virtual bool CheckMissingPens(APrinterStatusInfo& event);
    virtual bool CheckMissingInkSupplies(APrinterStatusInfo& event);
    virtual bool ClassifyMissingPen(std::int32_t index, CartridgeGroupList& groups);
    virtual bool ClassifyMissingInkSupply(std::int32_t index, CartridgeGroupList& groups);
    virtual bool CheckPens(APrinterStatusInfo& event);
    virtual bool CheckInkSupplies(APrinterStatusInfo& event);
    virtual bool ClassifyPen(std::int32_t index, CartridgeGroupList& groups);
    virtual bool ClassifyInkSupply(std::int32_t index, CartridgeGroupList& groups);
    virtual APrinterStatusInfo GetCartridgeStatusInfo(CartridgeKey key, std::vector<std::int32_t> const& colours);

    // The colour list of the key's group; a new key is appended empty.
    static std::vector<std::int32_t>& GetCartridgeGroup(CartridgeGroupList& groups, CartridgeKey key);
    // The most severe group's key; the earlier one on a tie; (0, 0) when none.
    CartridgeKey SelectTopCartridgeGroup(CartridgeGroupList const& groups);

protected:
    std::int32_t ReadField(char const* array, std::int32_t index, char const* field);

private:
    // The cartridge at `index` of `array` when it has no identifier: into
    // its type's not-installed group under `colour`.
    bool ClassifyMissing(char const* array, char const* idField, char const* typeField, std::int32_t index,
                         std::int32_t colour, CartridgeGroupList& groups);
    using Classifier = bool (AStatusInterpreter::*)(std::int32_t, CartridgeGroupList&);
    // Classifies every cartridge of `array` into `groups`: the most severe
    // group's key, and in `count` how many cartridges there are.
    CartridgeKey ClassifyEach(APrinterStatusSnapshot const& snapshot, char const* array, Classifier classify,
                              CartridgeGroupList& groups, std::int32_t& count);
    bool CheckMissing(char const* array, bool pens, APrinterStatusInfo& event);
    bool CheckAll(char const* array, bool pens, APrinterStatusInfo& event);
};

// The Tavnik family: four fixed positions (black, cyan, magenta, yellow), a
// pen in the wrong position is failed, and inks are judged by level first.
class AQLMTavnikStatusInterpreter : public AStatusInterpreter {
public:
    std::int32_t GetDefaultPenColor(std::int32_t index) override;
    bool ClassifyPen(std::int32_t index, CartridgeGroupList& groups) override;
    bool ClassifyInkSupply(std::int32_t index, CartridgeGroupList& groups) override;
};

}  // namespace classic

#endif
