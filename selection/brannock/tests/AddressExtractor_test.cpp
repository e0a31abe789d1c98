// Printer URIs rebuilt from queue entries of the older printing system.
#include <Tolvast/LocalMacSystem.h>

#include <gtest/gtest.h>
#include <testsupport/TempFolder.h>

#include <sys/stat.h>

#include <fstream>

#include "BrannockCF.h"
#include "MarvishAddressExtractor.h"

using namespace brannock;

namespace {

const char* kIOM = "file://localhost/Library/Printers/qv/";
const char* kSys = "file://localhost/System/Library/Printers/IOMs/";

// One queue entry: its IO module and its address list (an XML property
// list inside the entry's data).
std::string Entry(const std::string& queue, const std::string& module, const std::string& addressEntries) {
  // The pieces go into the XML unescaped, here and in the entry built below, so a queue name,
  // module or value holding "&" or "<" would make the property list malformed.
  std::string address = "<plist version=\"1.0\"><dict>" + addressEntries + "</dict></plist>";
  Owned<CFDataRef> data(
      CFDataCreate(nullptr, reinterpret_cast<const UInt8*>(address.data()), static_cast<CFIndex>(address.size())));
  // base64 of the address list
  static const char* digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string b64;
  // Each turn packs up to three bytes into the low 24 bits of v and cuts them into four 6-bit
  // digits. The opening "<pl" is 0x3C706C, which splits into 15, 7, 1 and 44 and is written
  // "PHBs".
  for (size_t i = 0; i < address.size(); i += 3) {
    // Going through unsigned char keeps a byte of 0x80 or more from being sign-extended over the
    // other bits of v.
    unsigned v = static_cast<unsigned char>(address[i]) << 16;
    if (i + 1 < address.size()) v |= static_cast<unsigned char>(address[i + 1]) << 8;
    if (i + 2 < address.size()) v |= static_cast<unsigned char>(address[i + 2]);
    b64 += digits[(v >> 18) & 63];
    b64 += digits[(v >> 12) & 63];
    // One byte left over gives two digits and "==", two give three digits and "=", so the length
    // stays a multiple of four as base64 requires.
    b64 += i + 1 < address.size() ? digits[(v >> 6) & 63] : '=';
    b64 += i + 2 < address.size() ? digits[v & 63] : '=';
  }
  return "<key>" + queue + "</key><dict><key>PC WSItem IOM URL</key><string>" + module +
         "</string><key>PC WSItem Address</key><data>" + b64 + "</data></dict>";
}

std::string KV(const char* key, const char* value) {
  return std::string("<key>") + key + "</key><string>" + value + "</string>";
}

TEST(MarvishAddressExtractor, URIsByIOModule) {
  testsupport::TempFolder folder;
  std::string path = folder / "printing.plist";
  // The stream is a temporary that is destroyed at the end of this long statement, so the file is
  // flushed and closed before its path is handed on.
  std::ofstream(path) << "<?xml version=\"1.0\" encoding=\"UTF-8\"?><plist version=\"1.0\"><dict>"
                         "<key>com.apple.printingprefs.printers</key><dict>"
                      << Entry("krip", std::string(kIOM) + "IO/QVKRIP_IOM.plugin/", KV("IPADDRESS:", "192.168.1.20"))
                      << Entry("kripNone", std::string(kIOM) + "IO/QVKRIP_IOM.plugin/", "")
                      << Entry("qvio", std::string(kIOM) + "qvio/qvioIOM.plugin/",
                               KV("MANUFACTURER:", "Maker") + KV("MODEL:", "Disc 7") + KV("SERN:", "S1"))
                      << Entry("bonjour", std::string(kSys) + "RendezvousIOM.plugin/",
                               KV("Printer URI Trump", "mdns://first") + KV("Printer URI", "mdns://second"))
                      << Entry("usbNone", std::string(kSys) + "USBIOM.plugin/", "")
                      << Entry("vendrix", std::string(kIOM) + "vendrix/qv_vendrix.plugin/iom.plugin/", "")
                      << Entry("other", "file://localhost/Other.plugin/", KV("Printer URI", "x://y"))
                      << "<key>bare</key><dict/></dict></dict></plist>";
  tolvast::MarvishLocalMacSystem::SetPreferencesPath(path.c_str());
  MarvishAddressExtractor extractor;
  struct Row {
    const char* queue;
    bool asURI;
    const char* uri;
  } rows[] = {
      {"krip", true, "socket://192.168.1.20"},
      {"krip", false, "192.168.1.20"},
      {"kripNone", false, "null://expected_key_not_found_in_address_dict"},
      {"qvio", true, "usb://Maker/Disc%207?serial=S1"},
      {"qvio", false, "usb://Maker/Disc 7?serial=S1"},
      {"bonjour", true, "mdns://first"},
      {"usbNone", true, "null://expected_key_not_found_in_address_dict"},
      {"vendrix", true, "vendrix://"},
      {"other", true, "null://expected_key_not_found_in_address_dict"},
      {"bare", true, "(none)"},
      {"missing", true, "(none)"},
  };
  for (const Row& row : rows) {
    Owned<CFStringRef> queue(MakeString(row.queue));
    Owned<CFStringRef> uri(extractor.getAddressForPrinter(queue, row.asURI));
    // A null answer is written "(none)". It is expected for bare, whose entry is an empty
    // dictionary, and for missing, which the file does not hold.
    EXPECT_EQ(uri.get() ? Utf8(uri) : std::string("(none)"), row.uri) << row.queue << " " << row.asURI;
  }
  Owned<CFArrayRef> names(extractor.getQueueNames());
  // Seven entries with a module plus bare: a queue is listed even when no address can be made for
  // it.
  EXPECT_EQ(CFArrayGetCount(names), 8);
}

// Only files inside the PPD folder are queues' files.
TEST(PPDMarvishAddressExtractor, NamesThatLeadOutOfThePPDFolderAreRefused) {
  // A file with an address list outside the folder, named by a way out of it.
  testsupport::TempFolder folder;
  // The file holds a marker and a well-formed property list, so a null answer below cannot be put
  // down to unreadable content.
  std::ofstream(folder / "evil.ppd") << "*%XML:<plist version=\"1.0\"><dict/></plist>\n";
  // The three steps up cancel etc, cups and ppd, which leaves the temporary folder's own path. The
  // name stops at "evil", without the file's extension.
  std::string out = "/etc/cups/ppd/../../.." + folder.Path() + "/evil";
  struct stat st {};
  // If the folder did not exist, a path through it could not be resolved at all, and the null
  // answers would prove nothing.
  if (stat(PPDMarvishAddressExtractor::kPPDFolder, &st) != 0) GTEST_SKIP() << "no PPD folder to leave";
  PPDMarvishAddressExtractor extractor;
  for (const char* name : {out.c_str(), "../passwd", "/etc/passwd", "sub/../../x", ""}) {
    Owned<CFStringRef> s(MakeString(name));
    Owned<CFDictionaryRef> entry(extractor.getQueueDictFromPPDFileWithFilename(s));
    EXPECT_EQ(entry.get(), nullptr) << name;
  }
}

}  // namespace
