// A window stand-in for the monitor, a printer connection that answers
// device IDs from a list, and the device IDs of the disc printer's status
// field as the tests build them (data/README.md, "The utility's supply
// fields").
#ifndef TRV_UTILITYCLASSIC_TESTS_MONITORHELPERS_H
#define TRV_UTILITYCLASSIC_TESTS_MONITORHELPERS_H

#include <cstdio>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "UtilityClassic/KLDMonitor.h"

namespace kldclassic::test {

// One supply record of the status field: type, pen ID, health, raw ink
// level (5 low, 7 out), ink percentage.
inline std::string Supply(int type, int penId, int health, int level = 0, int percent = 100)
{
    char text[9];
    const unsigned color = 1;
    const unsigned value = static_cast<unsigned>(type) << 30 | color << 24 | static_cast<unsigned>(penId) << 19 |
        static_cast<unsigned>(level) << 16 | static_cast<unsigned>(health) << 14 | static_cast<unsigned>(percent);
    std::snprintf(text, sizeof text, "%08X", value);
    return text;
}

inline const std::string kNoSupply = "00000000";
inline const std::string kGood1 = Supply(1, 16, 0);
inline const std::string kGood2 = Supply(2, 24, 0);

// A device ID whose status field has the version, flag byte, device state
// and the two supply records.
inline std::string StatusID(int state, const std::string& supply0 = kGood1, const std::string& supply1 = kGood2,
                            int flags = 0x80, int version = 0)
{
    char head[32];
    std::snprintf(head, sizeof head, "%02x%02xc98086030000%02x0", version, flags, state);
    return "MFG:Acme;MDL:Jet 5;SN:S1;S:" + std::string(head) + supply0 + supply1 + ";";
}

class FakeHost : public KLDMonitorHost {
public:
    void startTimer(double seconds, std::function<void()> poll) override
    {
        ++timersStarted;
        interval = seconds;
        fire = std::move(poll);
    }
    void stopTimer() override { ++timersStopped; }
    void setText(Field field, const std::string& text) override { texts[field] = text; }
    void deviceIsUnreachable() override { ++unreachable; }
    void deviceStatusDidChange(bool device, bool cartridges, bool printheads) override
    {
        changes.emplace_back(device, cartridges, printheads);
    }
    bool alertIsVisible() override { return alertVisible; }
    void showAlert() override
    {
        ++alertShown;
        alertVisible = true;
    }
    void updateAlert() override { ++alertUpdated; }
    void hideAlert() override
    {
        ++alertHidden;
        alertVisible = false;
    }
    void removeSuppliesAndStatusLines() override { linesRemoved = true; }

    int timersStarted = 0, timersStopped = 0, unreachable = 0;
    double interval = 0;
    std::function<void()> fire;
    std::map<Field, std::string> texts;
    std::vector<std::tuple<bool, bool, bool>> changes;
    bool alertVisible = false, linesRemoved = false;
    int alertShown = 0, alertUpdated = 0, alertHidden = 0;
};

class ListConnection : public KLDPrinterConnectionProtocol {
public:
    // Device IDs answered in turn; the last one stays. None answers nothing.
    std::deque<std::optional<std::string>> ids;

    std::optional<std::string> deviceIDString() override
    {
        if (ids.empty())
            return std::nullopt;
        std::optional<std::string> id = ids.front();
        if (ids.size() > 1)
            ids.pop_front();
        return id;
    }
    std::optional<std::string> systemDeviceURI() override { return std::nullopt; }
    std::optional<std::string> printQueueID() const override { return std::nullopt; }
    KLDPrintChannelProtocol* httpChannel() override { return nullptr; }
    KLDPrintChannelProtocol* printChannel() override { return nullptr; }
    std::optional<std::string> ipAddress() override { return std::nullopt; }
    int connectionType() override { return kConnectionUSB; }
    std::optional<std::string> serialNumber() override { return "S1"; }
    std::optional<std::string> modelDisplayName() override { return "Jet 5 Disc"; }
    std::optional<std::string> printerName() override { return "Jet 5"; }
    std::optional<std::string> modelName() override { return "Jet 5"; }
    std::optional<std::vector<std::string>> languages() override { return std::nullopt; }
};

// A monitor configuration of the device-ID methods over the family the tests' device IDs are written for.
inline KLDMonitorConfig DeviceIdConfig(const std::string& setup, const std::string& update,
                                       const std::string& supplies = "")
{
    KLDMonitorConfig config;
    config.timerInterval = 5;
    config.setupSelector = setup;
    config.reachabilitySelector = "doCheckWithDeviceId";
    config.updateSelector = update;
    if (!supplies.empty())
        config.supplies = supplies;
    config.statusParserFamily = "AHalvernDeviceStateParserFactory";
    return config;
}

}  // namespace kldclassic::test

#endif
