// The disc printer's stored settings: print offsets (device units, 1/2400
// inch), factory offsets and clipping diameters (tenths of a millimetre),
// read and stored over the connection's print channel, and the printer's
// model code from its serial number.
#ifndef TRV_DISCTASK_KLDVARNHOLTPRINTER_H
#define TRV_DISCTASK_KLDVARNHOLTPRINTER_H

#include <chrono>
#include <memory>
#include <string>

#include "DiscTask/KLDPrinterConnection.h"

namespace disctask {

class KLDVarnholtPrinter {
public:
    // Model codes.
    enum : int { kUnknownModel = 0, kBraskModel = 10, kVornModel = 12 };

    static std::unique_ptr<KLDVarnholtPrinter> printerWithSerialNumber(const std::string& serialNumber);
    // The printer of the connection's serial number, on that connection.
    static std::unique_ptr<KLDVarnholtPrinter> printerWithConnection(KLDPrinterConnection* connection);
    explicit KLDVarnholtPrinter(std::string serialNumber) : serialNumber_(std::move(serialNumber)) {}

    void setConnection(KLDPrinterConnection* connection) { connection_ = connection; }
    // 12 for a serial number beginning with "Drellmar", 10 for "Drell" or
    // "Vosk", 0 otherwise.
    int printerModel() const;

    // Each answers false (and leaves its values) when the printer does not
    // answer in time or answers otherwise than expected; the print channel
    // is opened when it is not.
    bool retriveOffsetsTop(int* top, int* left);
    bool retrieveFactoryOffsetsTop(int* top, int* left);
    bool retriveDiametersInner(int* inner, int* outer);
    // Stores, then reads back: true when the printer holds what was sent.
    bool storeOffsetsTop(int top, int left);
    bool storeDiametersInner(int inner, int outer);

    // Tenths of a millimetre to device units and back, rounded.
    static int converToDeviceUnits(int tenthsOfMillimetre);
    static int converTo10mm(int deviceUnits);

    // How long an answer may take.
    void setAnswerTimeout(std::chrono::milliseconds timeout) { answerTimeout_ = timeout; }

private:
    bool inquire(const std::string& variable, const char* first, const char* second, int* a, int* b,
                 const std::string& before = {});
    std::string serialNumber_;
    KLDPrinterConnection* connection_ = nullptr;
    std::chrono::milliseconds answerTimeout_{3000};
};

}  // namespace disctask

#endif
