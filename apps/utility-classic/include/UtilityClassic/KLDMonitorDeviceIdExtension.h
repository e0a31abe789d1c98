// The monitor's device-ID methods: the printer's device ID, decoded by
// KLDDeviceIdStatusParser, becomes the printer and model names, device
// status codes and a state per cartridge and printhead. A model
// configuration picks one setup, one check and one update method by name.
#ifndef TRV_UTILITYCLASSIC_KLDMONITORDEVICEIDEXTENSION_H
#define TRV_UTILITYCLASSIC_KLDMONITORDEVICEIDEXTENSION_H

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "UtilityClassic/KLDDeviceIdStatusParser.h"
#include "UtilityClassic/KLDMonitorConfig.h"

namespace kldclassic {

class KLDMonitor;
class KLDPrinterConnectionProtocol;

// Supply states: 5 good, 7 low, 8 non-genuine, 9 depleted, 10 out,
// 11 expired, 12 misinstalled, 13 incorrect, 14 missing, 15 error.
class KLDMonitorDeviceIdSupplyDescription {
public:
    KLDMonitorDeviceIdSupplyDescription(bool printhead, int code);
    // The device status code offset of a cartridge or printhead code; 0 for another code.
    static int deviceStatusCodeOffsetForCartridge(int code);
    static int deviceStatusCodeOffsetForPrinthead(int code);

    bool isPrinthead() const { return printhead_; }
    int code() const { return code_; }
    int statusCodeOffset() const { return statusCodeOffset_; }
    const std::vector<std::size_t>& descriptors() const { return descriptors_; }
    void addDescriptor(std::size_t index) { descriptors_.push_back(index); }
    void setExtendedMonitoring(bool on) { extendedMonitoring_ = on; }

    int statusForSupplyAtIndex(std::size_t index, const KLDDeviceIdStatusParser& parser) const;
    void updateMonitorSuppliesStatusInfo(KLDMonitor& monitor, const KLDDeviceIdStatusParser& parser) const;

private:
    bool printhead_;
    int code_;
    int statusCodeOffset_;
    std::vector<std::size_t> descriptors_;
    bool extendedMonitoring_ = false;
};

class KLDMonitorDeviceIdExtensionData {
public:
    explicit KLDMonitorDeviceIdExtensionData(const KLDMonitorConfig& config);

    void setExtendedMonitoring(bool on);
    bool extendedMonitoring() const { return extendedMonitoring_; }
    const std::optional<std::string>& name() const { return name_; }
    const std::optional<std::string>& model() const { return model_; }
    const std::vector<KLDMonitorDeviceIdSupplyDescription>& cartridges() const { return cartridges_; }
    const std::vector<KLDMonitorDeviceIdSupplyDescription>& printheads() const { return printheads_; }
    const KLDDeviceIdStatusParser& statusParser() const { return statusParser_; }

    // Names from the transport, then its device ID parsed; NO without one.
    bool updateStatusForPrinter(KLDPrinterConnectionProtocol& connection);
    bool updateStatusForBorranePrinter(KLDPrinterConnectionProtocol& connection);
    void setStatusWithDeviceIdString(const std::string& deviceID);

    void updateMonitorPrinterInfo(KLDMonitor& monitor) const;
    void updateMonitorStatusInfo(KLDMonitor& monitor) const;
    void updateOnePenDeviceMonitorStatusInfo(KLDMonitor& monitor) const;
    void updateTwoPenDeviceMonitorStatusInfo(KLDMonitor& monitor) const;
    void updateSeparatePenDeviceMonitorStatusInfo(KLDMonitor& monitor) const;
    void updateComboPenDeviceMonitorCartridgeStatusInfo(KLDMonitor& monitor, std::size_t index, int cartridgeCode,
                                                        int statusCodeOffset) const;

private:
    void prepareSuppliesDescriptionsWithString(const std::string& supplies);
    // The flag codes and the device state; false when there is no status field.
    bool addDeviceFlags(KLDMonitor& monitor) const;
    void applySecondaryFeatureRules(KLDMonitor& monitor) const;

    KLDDeviceIdStatusParser statusParser_;
    std::optional<std::string> name_;
    std::optional<std::string> model_;
    std::vector<KLDMonitorDeviceIdSupplyDescription> cartridges_;
    std::vector<KLDMonitorDeviceIdSupplyDescription> printheads_;
    std::map<std::string, std::vector<std::pair<std::string, long long>>> zFieldRules_;
    bool extendedMonitoring_ = false;
};

// Performs the device-ID method `name` of the monitor; false for an unknown
// name and for a check that answers NO.
bool PerformDeviceIdMethod(KLDMonitor& monitor, const std::string& name);

}  // namespace kldclassic

#endif
