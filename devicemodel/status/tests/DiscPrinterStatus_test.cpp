// The disc printer's status field reader on a table, and the capabilities
// and supplies provider of the umbrella framework asking the simulated disc
// printer through the status factory, or answered from a device ID its
// client read.
#include <Core/DMServiceInfo.h>
#include <DiscPrinterStatus/DMDiscPrinterStatus.h>
#include <DiscPrinterStatus/DMDiscPrinterStatusFactory.h>
#include <TRVDeviceModel/DMCapabilitiesInfoProvider.h>
#include <TRVDeviceModel/DMCoreFactory.h>

#include <testsupport/DiscPrinterSimulator.h>
#include <testsupport/TempFolder.h>
#include <testsupport/TreePaths.h>

#include <gtest/gtest.h>

#include <CoreFoundation/TRVCFOwner.h>
#include <ObjectOwner.h>

#include <optional>
#include <string>
#include <vector>

namespace {

const char kIdle[] = "MFG:Varnholt;MDL:Quenby;CMD:PCL,PJL;SN:S1;S:0080c980810000000C180024B82C00214;";

std::string Supplies(const DMDiscPrinterStatus& status) {
  std::string text;
  for (const DMDiscPrinterSupply& s : status.supplies)
    text +=
        s.color + "/" + std::to_string(s.id) + "/" + std::to_string(s.state) + "/" + std::to_string(s.percent) + " ";
  return text;
}

TEST(DiscPrinterStatusField, ReadsTheStateAndTheSuppliesOrSaysWhyNot) {
  struct Case {
    std::string id;
    int state;             // -1: refused
    const char* expected;  // the supplies, or the refusal
  } const cases[] = {
      {kIdle, 0, "kPenColorK/16/0/75 kPenColorCMY/24/0/20 "},
      // Out of ink, black empty with a cartridge problem, colour full; the
      // field last, without its ";".
      {"MDL:Quenby;S:0080c9808100001A0C180820082C00264", 26, "kPenColorK/16/2/0 kPenColorCMY/24/0/100 "},
      {"MFG:Varnholt;MDL:Quenby;", -1, "no status field"},
      {"S:0080c980810000000C180024B82C00214;", -1, "no status field"},  // the field must follow another
      {"MDL:Quenby;S:0080c98081000000;", -1, "a status field of 16 characters, not 33"},
      {"MDL:Quenby;S:0080c9808100000g0C180024B82C00214;", -1, "the printer state is not hexadecimal"},
      {"MDL:Quenby;S:0080c980810000000C18002xB82C00214;", -1, "supply record at 17 is not hexadecimal"},
      {"MDL:Quenby;S:0080c980810000000CC80024B82C00214;", -1, "supply record at 17: colour code 12"},
      {"MDL:Quenby;S:0080c980810000000C180024B82C00265;", -1, "supply record at 25: level 101 %"},
      // Only the first 4096 bytes are read.
      {"MDL:Quenby;" + std::string(4085, 'x') + kIdle, -1, "no status field"},
  };
  for (const Case& c : cases) {
    DMDiscPrinterStatus status;
    std::string error;
    const bool read = DMReadDiscPrinterStatus(c.id, status, error);
    EXPECT_EQ(read, c.state >= 0) << c.id;
    if (read) {
      EXPECT_EQ(status.printerState, c.state) << c.id;
      EXPECT_EQ(Supplies(status), c.expected) << c.id;
    } else {
      EXPECT_EQ(error, c.expected) << c.id.substr(0, 80);
      EXPECT_TRUE(status.supplies.empty());
    }
  }
}

// The simulated disc printer's program, which runs on a scenario.
std::string SimulatorProgram() { return testsupport::BuildPath(TRV_DISC_PRINTER_SIM); }

// The disc printer's service at the simulator, its model named by the URI
// or learnt from the printer.
ObjectOwner<ADMServiceInfo> Service(int port, bool namesModel = true) {
  TRVCFOwner<CFStringRef> uri(CFStringCreateWithFormat(nullptr, nullptr, CFSTR("socket://127.0.0.1:%d/%s"), port,
                                                       namesModel ? "?vendor=Varnholt&product=Quenby" : ""));
  return ObjectOwner<ADMServiceInfo>(ADMCoreFactory::newServiceInfoWithURI(uri));
}

int LastError(ADMCapabilitiesInfoProvider* provider) {
  TRVCFOwner<CFDictionaryRef> error(provider->copyLastError());
  int code = -99;
  CFNumberGetValue(static_cast<CFNumberRef>(CFDictionaryGetValue(error, kDMErrorCode)), kCFNumberIntType, &code);
  return code;
}

std::vector<std::string> Names(std::vector<ADMSupplyInfoItem*> items) {
  std::vector<std::string> names;
  for (ADMSupplyInfoItem* item : items) {
    char name[128] = "", number[16] = "";
    CFStringGetCString(item->localizedMarketingName(), name, sizeof name, kCFStringEncodingUTF8);
    CFStringGetCString(item->selectabilityNumber(), number, sizeof number, kCFStringEncodingUTF8);
    names.push_back(std::string(name) + "/" + number);
    item->release();
  }
  return names;
}

std::string Plist(const std::string& body) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>" + body + "</dict></plist>\n";
}

// The two printers' scenarios in `folder`: "answers.plist" (idle, with its
// status field) and "silent.plist" (never answers).
void WriteScenarios(const testsupport::TempFolder& folder) {
  testsupport::WriteFile(folder / "answers.plist",
                         Plist(std::string("<key>device-id</key><string>") + kIdle + "</string>"));
  testsupport::WriteFile(
      folder / "silent.plist",
      Plist("<key>updates</key><array><dict><key>silent</key><integer>600</integer></dict></array>"));
}

TEST(DiscPrinterStatusFactory, TheProviderGivesTheSuppliesOfThePrintersRegion) {
  DMRegisterDiscPrinterStatusFactory();
  testsupport::TempFolder folder;
  WriteScenarios(folder);
  struct Case {
    const char* scenario;
    std::vector<std::string> supplies;
    int error;
  } const cases[] = {
      {"answers.plist", {"Black Ink Cartridge/16", "Tri-color Ink Cartridge/24"}, 0},
      {"silent.plist", {}, 2},  // no status field, no region
  };
  for (const Case& c : cases) {
    testsupport::DiscPrinterSimulator simulator(SimulatorProgram(), folder / c.scenario);
    ASSERT_NE(simulator.port(), 0) << c.scenario;
    ObjectOwner<ADMServiceInfo> service = Service(simulator.port());
    ASSERT_TRUE(service) << c.scenario;
    ObjectOwner<ADMCapabilitiesInfoProvider> provider(ADMCapabilitiesInfoProvider::newWithServiceInfo(service));
    ASSERT_TRUE(provider);
    EXPECT_TRUE(provider->isAvailable()) << c.scenario << ": the model has its capabilities";
    EXPECT_EQ(Names(provider->copySupportedSupplies()), c.supplies) << c.scenario;
    EXPECT_EQ(LastError(provider), c.error) << c.scenario;
  }
}

// The supplies of the model answered from the device ID the client read:
// the printer is not asked for its status, so a silent printer's model has
// its supplies from an answer read before, and an answering printer's none
// when the client got no answer. A URI that does not name the model leaves
// the model unknown until the printer answered once (then no region is
// error 2 as well).
TEST(DiscPrinterStatusFactory, ModelSuppliesComeFromTheDeviceIDTheClientRead) {
  testsupport::TempFolder folder;
  WriteScenarios(folder);
  testsupport::DiscPrinterSimulator answering(SimulatorProgram(), folder / "answers.plist"),
      silent(SimulatorProgram(), folder / "silent.plist");
  ASSERT_NE(answering.port(), 0);
  ASSERT_NE(silent.port(), 0);
  ObjectOwner<ADMServiceInfo> named = Service(silent.port()), unnamed = Service(silent.port(), false),
                              answered = Service(answering.port(), false);
  const std::vector<std::string> supplies = {"Black Ink Cartridge/16", "Tri-color Ink Cartridge/24"};
  const std::optional<std::string> none;
  struct Case {
    const char* what;
    ADMServiceInfo* service;
    std::optional<std::string> deviceID;
    std::vector<std::string> supplies;
    int error;
  } const cases[] = {
      {"named model, silent printer, an answer read before", named, kIdle, supplies, 0},
      {"named model, no answer", named, none, {}, 2},
      {"named model, an answer without a status field", named, "MFG:Varnholt;MDL:Quenby;", {}, 2},
      {"model never heard of", unnamed, none, {}, 1},
      {"model learnt from the answering printer", answered, kIdle, supplies, 0},
      {"the same, then no answer", answered, none, {}, 2},
      {"no service", nullptr, kIdle, {}, 1},
  };
  for (const Case& c : cases) {
    int error = -1;
    std::vector<std::string> names;
    for (const DMModelSupply& supply : DMModelSupplies(c.service, c.deviceID, error))
      names.push_back(supply.name + "/" + supply.selectability);
    EXPECT_EQ(names, c.supplies) << c.what;
    EXPECT_EQ(error, c.error) << c.what;
  }
}

}  // namespace
