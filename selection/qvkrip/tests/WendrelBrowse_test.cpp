// The network plug-in through the printer-browser framework, against a
// printer in another network namespace (tests/wendrel-browse.sh): snmpd and
// this program's SLP responder behind a veth pair. WENDREL_EXPECT_URI is the
// device URI the printer must get, WENDREL_SYSNAME its system name,
// WENDREL_REQUESTS the file where the responder logs each request's length,
// WENDREL_MAC and WENDREL_PARAMS the printer's physical address and params.
// The SNMP community is the process's setting (not "public").
//
//   qvkrip_browse_e2e --responder ADDRESS LOG   answers SLP requests on ADDRESS
#include <qvkrip/NetworkPrinterHandler.h>
#include <qvkrip/SnmpTcpPrinter.h>
#include <qvpdm/PrinterBrowser.h>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

using namespace qvpdm;

namespace {

std::string Text(CFStringRef s) {
  if (s == nullptr) return "(nil)";
  char buffer[2048];
  CFStringGetCString(s, buffer, sizeof buffer, kCFStringEncodingUTF8);
  return buffer;
}

struct Found : APDMPrinterBrowserDelegate {
  std::vector<CFDictionaryRef> printers;  // retained
  int arrays = 0;
  std::vector<std::string> errors;
  ~Found() override {
    for (CFDictionaryRef p : printers)
      CFRelease(p);
  }
  void printerBrowserDidFindPrinters(APDMPrinterBrowser*, CFPropertyListRef list) override {
    ++arrays;
    if (list == nullptr || CFGetTypeID(list) != CFArrayGetTypeID()) return;
    auto array = static_cast<CFArrayRef>(list);
    for (CFIndex i = 0; i < CFArrayGetCount(array); ++i)
      printers.push_back(static_cast<CFDictionaryRef>(CFRetain(CFArrayGetValueAtIndex(array, i))));
    CFRunLoopStop(CFRunLoopGetCurrent());
  }
  void printerBrowserDidRemovePrinters(APDMPrinterBrowser*, CFPropertyListRef) override {}
  void printerBrowserDidNotBrowse(APDMPrinterBrowser*, CFDictionaryRef e) override {
    errors.push_back(Text(static_cast<CFStringRef>(CFDictionaryGetValue(e, CFSTR("errorDescr")))));
  }
};

const char* Env(const char* name) {
  const char* v = std::getenv(name);
  return v != nullptr ? v : "";
}

// One browse of the network plug-in until a printer is reported (at most
// 60 s); answers the seconds `stop` took.
double BrowseOnce(APDMPrinterBrowser* browser, Found* found) {
  const void* types[] = {CFSTR("Wendrel")};
  CFArrayRef wanted = CFArrayCreate(nullptr, types, 1, &kCFTypeArrayCallBacks);
  browser->browseForConnectionTypes(wanted);
  CFRelease(wanted);
  for (int i = 0; i < 60 && found->arrays == 0; ++i)
    CFRunLoopRunInMode(kCFRunLoopDefaultMode, 1, true);
  auto start = std::chrono::steady_clock::now();
  browser->stop();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

TEST(WendrelBrowse, ReportsThePrinterWithItsDeviceURI) {
  if (std::getenv("WENDREL_EXPECT_URI") == nullptr) GTEST_SKIP() << "runs inside tests/wendrel-browse.sh";
  APDMPrinterBrowser* browser = APDMPrinterBrowser::create();
  browser->scheduleInRunLoop(CFRunLoopGetCurrent(), kCFRunLoopDefaultMode);
  for (int round = 0; round < 2; ++round) {  // browse, stop, browse: reported again
    Found found;
    browser->setDelegate(&found);
    double stopSeconds = BrowseOnce(browser, &found);
    browser->setDelegate(nullptr);
    EXPECT_TRUE(found.errors.empty());
    ASSERT_EQ(found.arrays, 1) << "round " << round;
    ASSERT_EQ(found.printers.size(), 1u);
    CFDictionaryRef printer = found.printers[0];
    EXPECT_EQ(Text(printerDeviceURI(printer)), Env("WENDREL_EXPECT_URI"));
    EXPECT_EQ(Text(printerConnectionType(printer)), "QVWendrel");
    EXPECT_EQ(Text(printerUserFriendlyName(printer)), Env("WENDREL_SYSNAME"));
    EXPECT_EQ(Text(printerModelName(printer)), "Disc Printer");
    EXPECT_EQ(printerParams(printer), nullptr);
    std::string address = Text(printerAddress(printer));
    EXPECT_NE(address.find("<string>Disc Printer</string>"), std::string::npos) << address;
    std::printf("round %d: stop took %.2f s\n", round, stopSeconds);
  }
  browser->release();
  // Every request the responder saw was the 44 bytes of an attribute request.
  std::ifstream log(Env("WENDREL_REQUESTS"));
  std::string line;
  int requests = 0;
  while (std::getline(log, line)) {
    ++requests;
    EXPECT_EQ(line, "44 0106002c");
  }
  EXPECT_GE(requests, 2);
}

// The printer object against the agent of the printer's namespace, asked
// from this side of the veth pair with the process's community.
TEST(WendrelPrinter, AnswersFromThePrinterInTheOtherNamespace) {
  if (std::getenv("WENDREL_MAC") == nullptr) GTEST_SKIP() << "runs inside tests/wendrel-browse.sh";
  using namespace QV::SNMP_Printing;
  const std::string community = ANetworkPrinterHandler::SnmpCommunity();
  EXPECT_EQ(community, "sesame");
  const IPAddress home{0x0A4E0001, 1};  // 10.78.0.1
  const char* status = "1.3.6.1.4.1.11.2.3.9.1.1.7.0";
  SnmpTcpPrinter printer(home, "10.78.0.2", 161, 9100, 1, community, status, Env("WENDREL_PARAMS"));
  EXPECT_EQ(printer.getMacAddress(), Env("WENDREL_MAC"));
  EXPECT_EQ(printer.getParameters(), Env("WENDREL_PARAMS"));
  EXPECT_EQ(printer.getModelName(), "Disc Printer");
  EXPECT_EQ(printer.getName(), Env("WENDREL_SYSNAME"));
  EXPECT_EQ(printer.getStatus(), "MFG:QV;MDL:Disc Printer;CMD:PCL;");
  EXPECT_TRUE(printer.confirmPrinterModel("DISC PRINTER"));
  EXPECT_FALSE(printer.confirmPrinterModel("Disc"));
  EXPECT_EQ(SnmpTcpPrinter::determineModel({}, "10.78.0.2", 161, 1, community, status, 0, home), "Disc Printer");
  // A SET carries the community too.
  printer.setOID("1.3.6.1.2.1.1.6.0", "Shelf 3");
  EXPECT_EQ(printer.getOIDText("1.3.6.1.2.1.1.6.0"), "Shelf 3");
  try {
    SnmpTcpPrinter other(home, "10.78.0.2", 161, 9100, 1, community, status, "1:0.0.0.0.0.0");
    ADD_FAILURE() << "another printer's params accepted";
  } catch (const ThreadSafeException& e) {
    EXPECT_STREQ(e.what(), "SnmpTcpPrinter::SnmpTcpPrinter() 2 Parameters specified don't match current printer data!");
  }
}

// Answers every SLP request on `address` with an attribute reply; logs each
// request's length and first four bytes.
int Respond(const char* address, const char* logPath) {
  int s = ::socket(AF_INET, SOCK_DGRAM, 0);
  int on = 1;
  ::setsockopt(s, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  sockaddr_in bound{};
  bound.sin_family = AF_INET;
  bound.sin_port = htons(427);
  if (::bind(s, reinterpret_cast<sockaddr*>(&bound), sizeof bound) != 0) return 1;
  ip_mreq group{};
  ::inet_pton(AF_INET, "224.0.1.60", &group.imr_multiaddr);
  ::inet_pton(AF_INET, address, &group.imr_interface);
  if (::setsockopt(s, IPPROTO_IP, IP_ADD_MEMBERSHIP, &group, sizeof group) != 0) return 1;
  const unsigned char reply[] = {1,  7,   0,   29,  0,   0,   'e', 'n', 0,   3,   0,   0,   0,   0,  0,
                                 13, '(', 'x', '-', 'q', 'v', 'n', 'p', '=', 'd', 'i', 's', 'c', ')'};
  unsigned char buffer[4096];
  while (true) {
    sockaddr_in from{};
    socklen_t length = sizeof from;
    ssize_t n = ::recvfrom(s, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&from), &length);
    if (n < 0) continue;
    if (FILE* log = std::fopen(logPath, "a")) {
      std::fprintf(log, "%zd %02x%02x%02x%02x\n", n, buffer[0], buffer[1], buffer[2], buffer[3]);
      std::fclose(log);
    }
    // The reply carries the request's transaction identifier, as SLP has it.
    unsigned char answer[sizeof reply];
    std::memcpy(answer, reply, sizeof reply);
    if (n >= 12) {
      answer[10] = buffer[10];
      answer[11] = buffer[11];
    }
    ::sendto(s, answer, sizeof answer, 0, reinterpret_cast<sockaddr*>(&from), length);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::strcmp(argv[1], "--responder") == 0) return Respond(argv[2], argv[3]);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
