// The older build's printer status: the status dictionary of one job, filled
// from the printer's raw status string, which it reads through the job's IO
// interface and parses with the device-state parser the printer description
// names for the connection. A recursive lock guards the dictionary (every
// snapshot holds it); a second lock serialises the reads of the device.
#ifndef LEGACYSTATUS_APRINTERSTATUS_H
#define LEGACYSTATUS_APRINTERSTATUS_H

#include <legacystatus/IStatusInformation.h>

#include <printerstatus/ADictionaryKeyValueInfo.h>
#include <printerstatus/APrinterStatusSnapshot.h>

#include <devicestate/ADeviceStateParser.h>

#include <trvutils/AMutex.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

class IIOConnection;
class IIOInterface;

namespace classic {

class IPrinterStatus {
public:
    virtual long Retain() = 0;
    virtual long Release() = 0;
    virtual long GetRetainCount() const = 0;

    virtual void Initialize(IIOConnection& connection, IStatusInformation const& information) = 0;
    virtual bool IsStatusAvailable() const = 0;
    // Reads, parses and merges the device status once (see APrinterStatus).
    virtual void UpdateStatus() = 0;
    virtual std::int32_t GetReservedValueA() const = 0;
    virtual std::int32_t GetReservedValueB() const = 0;
    virtual void SetPenConfiguration(std::int32_t configuration) = 0;
    virtual std::int32_t GetPenConfiguration() const = 0;
    virtual bool IsIOStateSet() = 0;
    virtual void GetDropVolumes(std::vector<std::int32_t>& volumes) = 0;
    // The "pen-id" of the pen record at the index.
    virtual std::int32_t GetPenID(std::uint32_t index) = 0;
    virtual APrinterStatusSnapshot GetSnapshot() = 0;

protected:
    virtual ~IPrinterStatus() = default;
};

class APrinterStatus : public IPrinterStatus {
public:
    // A new status of the class the description names for "APrinterStatus"
    // (count 1). AQVNotFoundException "ACRPrinterStatus::Create - not
    // registered: " and the name when no class has it.
    static IPrinterStatus* Create(IStatusInformation const& information);
    // The same by class name.
    static IPrinterStatus* CreateByName(trvutils::AQVString const& className);

    void Initialize(IIOConnection& connection, IStatusInformation const& information) override;
    bool IsStatusAvailable() const override { return available_.load(std::memory_order_relaxed); }
    void UpdateStatus() override;
    std::int32_t GetReservedValueA() const override { return -1; }
    std::int32_t GetReservedValueB() const override { return -1; }
    void SetPenConfiguration(std::int32_t configuration) override;
    std::int32_t GetPenConfiguration() const override { return penConfiguration_; }
    bool IsIOStateSet() override;
    void GetDropVolumes(std::vector<std::int32_t>& volumes) override { volumes.clear(); }
    std::int32_t GetPenID(std::uint32_t index) override;
    APrinterStatusSnapshot GetSnapshot() override;

    // True unless status is available and "rear-option" is not 1.
    bool IsRearOptionInstalled();
    // The pen configuration the "pen-info" colours make: 0 to 18, or -1
    // for a set of pens no configuration has.
    std::int32_t DerivePenConfiguration();

protected:
    APrinterStatus();
    ~APrinterStatus() override;

    // The parser of the factory the description names for the connection's
    // key; null when it names none or the factory cannot make one.
    virtual std::unique_ptr<ADeviceStateParser> CreateDeviceStateParser(IIOConnection& connection,
                                                                        IStatusInformation const& information);
    void MergeIntoStatus(trvutils::ADictionary const& values);

private:
    // Shared by the job, the reporter and the IO writer: relaxed atomics.
    std::atomic<bool> available_{false};
    std::int32_t connectionType_ = 0;
    IIOInterface* io_ = nullptr;  // retained
    std::unique_ptr<ADeviceStateParser> parser_;
    ADictionaryKeyValueInfo status_;
    trvutils::AMutex dictionaryLock_{true};
    trvutils::AMutex ioLock_{false};
    std::int32_t penConfiguration_ = 0;
};

// Reports the drop volumes of the printer's smart-printing records.
class ARev2PrinterStatus : public APrinterStatus {
public:
    void GetDropVolumes(std::vector<std::int32_t>& volumes) override;
};

// IO failures that UpdateStatus tells apart.
inline constexpr int kIOInterfaceNotOpenError = -9781;
inline constexpr int kIOInvalidParametersError = -9782;
inline constexpr int kNoDeviceIDServiceError = -9786;

}  // namespace classic

#endif
