// The simulated printers of the utility's tests: one scenario per test
// program (the bus is chosen once per process), each test using printers
// of its own, told apart by serial number.
#ifndef TRV_UTILITYCLASSIC_TESTS_TESTDEVICES_H
#define TRV_UTILITYCLASSIC_TESTS_TESTDEVICES_H

#include <string>

namespace kldclassic::test {

// A "Jet 5" of Acme (the device description of the library's tests) with a
// printer-class "Print" interface: bulk in 0x81 and out 0x01 of the given
// packet sizes, and `extra` scenario keys (DeviceID or DeviceIDs,
// Reads, Writes ...). `serial` is its SerialNumber.
std::string Jet5(const std::string& serial, int readPacket, int writePacket, const std::string& extra);

// Writes the scenario of these devices into a new folder ("@FOLDER@" in
// them stands for it), points the
// device-access library at it and at the tests' descriptions, and answers
// the folder (write records and presence files go there). Call once, before
// the library's first use.
std::string UseSimulatedPrinters(const std::string& devices);

// Removes the folder UseSimulatedPrinters made, with what the tests wrote there.
void RemoveScenarioFolder();

// The folder UseSimulatedPrinters made.
const std::string& ScenarioFolder();

// A file's bytes ("" when it does not exist).
std::string FileBytes(const std::string& path);

}  // namespace kldclassic::test

#endif
