/*
 * Builds the property list that describes the simulated printers and hands it to the device-access
 * library through environment variables. Jet5 writes one device's dictionary; UseSimulatedPrinters
 * joins such dictionaries into a scenario file in a new temporary folder. The folder's path is
 * kept in one static string, which the clean-up and the tests' own file access share. The
 * variables must be set before the library first looks at them.
 */
#include "TestDevices.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace kldclassic::test {
namespace {

std::string& Folder()
{
    static std::string folder;
    return folder;
}

}  // namespace

// Both strings go into the XML unescaped, so `extra` must be whole key and value pairs.
std::string Jet5(const std::string& serial, int readPacket, int writePacket, const std::string& extra)
{
    return "<dict><key>VendorID</key><integer>1234</integer><key>ProductID</key><integer>5</integer>"
           "<key>Manufacturer</key><string>Acme</string><key>Product</key><string>Jet 5</string>"
           "<key>SerialNumber</key><string>" +
        serial +
        "</string><key>Interfaces</key><array><dict><key>Number</key><integer>0</integer>"
        "<key>Class</key><integer>7</integer><key>Subclass</key><integer>1</integer>"
        "<key>Protocol</key><integer>2</integer><key>Endpoints</key><array>"
        "<dict><key>Address</key><integer>129</integer><key>MaxPacketSize</key><integer>" +
        std::to_string(readPacket) +
        "</integer></dict><dict><key>Address</key><integer>1</integer><key>MaxPacketSize</key><integer>" +
        std::to_string(writePacket) + "</integer></dict></array></dict></array>" + extra + "</dict>";
}

std::string UseSimulatedPrinters(const std::string& devices)
{
    const char* binary = std::getenv("TRV_BINARY_DIR");
    if (!binary)
        throw std::runtime_error("TRV_BINARY_DIR is not set");
    setenv("TRV_SERVICES_ROOT", (std::string(binary) + "/usbaccess/tests/root").c_str(), 1);
    char folder[] = "/tmp/utility-classic-XXXXXX";
    if (!mkdtemp(folder))
        throw std::runtime_error("no temporary folder");
    Folder() = folder;
    const std::string path = Folder() + "/scenario.plist";
    std::string text = devices;
    // The search goes on from the replaced spot, as the folder's path holds no further mark. The 8
    // is the mark's length.
    for (std::size_t at = text.find("@FOLDER@"); at != std::string::npos; at = text.find("@FOLDER@", at))
        text.replace(at, 8, Folder());
    // The stream is a temporary, closed when the statement ends, so the file is complete before
    // its path is published.
    std::ofstream(path) << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
                           "<key>Devices</key><array>"
                        << text << "</array></dict></plist>\n";
    setenv("TRV_USB_SCENARIO", path.c_str(), 1);
    return Folder();
}

void RemoveScenarioFolder()
{
    // Does nothing when no folder was made.
    if (!Folder().empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(Folder(), ignored);
    }
}

const std::string& ScenarioFolder()
{
    return Folder();
}

std::string FileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

}  // namespace kldclassic::test
