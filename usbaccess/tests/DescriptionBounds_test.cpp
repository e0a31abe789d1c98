// Device descriptions from outside are bounded before their reader spends
// on them: a DDF of a tag with 200,000 attributes or a text longer than the
// reader keeps is refused before libxml2 reads it, with the reason; a
// property-list description likewise, by the property-list reader. What
// keeps within the bounds is read as before.
#include "DescriptionReaders.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace si {
namespace {

int ReadDDF(DDFReader& reader, const std::string& text) {
  return reader.ReadDescriptionBytes(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
}

std::string ManyAttributes(const std::string& before, const std::string& element, const std::string& after) {
  std::string text = before + "<" + element;
  for (int k = 0; k < 200000; ++k)
    text += " a" + std::to_string(k) + "=\"1\"";
  return text + "/>" + after;
}

const char kDevice[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<DDF revision=\"1.2\"><Device uuid=\"jet7\"><Vendor>Varnholt</Vendor>"
    "<Product>Jet 7</Product><Connections><USB><VendorID>4660</VendorID><ProductID>7</ProductID></USB></Connections>"
    "</Device></DDF>\n";

TEST(DescriptionBounds, DDFsBeyondTheBoundsAreRefusedBeforeTheyAreRead) {
  DeviceDescriptionLibrary library;
  DDFReader reader(library);
  EXPECT_EQ(ReadDDF(reader, ManyAttributes("<DDF revision=\"1.2\">", "Device", "</DDF>")), -1);
  EXPECT_EQ(reader.Refusal(), "XML element with more than 256 attributes (line 1)");
  EXPECT_EQ(ReadDDF(reader, "<DDF revision=\"1.2\">\n<Device uuid=\"" + std::string(1 << 20, 'u') + "\"/></DDF>"), -1);
  EXPECT_EQ(reader.Refusal(), "XML tag of more than 65536 bytes (line 2)");
  EXPECT_EQ(ReadDDF(reader, "<DDF revision=\"1.2\"><Device uuid=\"d\"><Vendor>" + std::string(1 << 20, 'v') +
                                "</Vendor></Device></DDF>"),
            -1);
  EXPECT_EQ(reader.Refusal(), "XML text of more than 65536 bytes (line 1)");
  EXPECT_EQ(ReadDDF(reader, kDevice), 0);
  EXPECT_EQ(reader.Refusal(), "");
}

// libplist would read the attributes' element as if they were not there.
TEST(DescriptionBounds, PropertyListDescriptionsAreBoundedByTheirReader) {
  const std::string device =
      "<array><dict><key>productName</key><string>Jet 5</string><key>vendorName</key><string>Acme</string>"
      "<key>idVendor</key><integer>1234</integer><key>idProduct</key><integer>5</integer><key>Services</key><dict>"
      "<key>Print</key><dict><key>Preferred Interface</key><string>USB</string></dict></dict></dict></array>";
  const std::string before = "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>Device</key>";
  auto read = [](const std::string& text) {
    DeviceDescriptionLibrary library;
    PlistDescriptionReader reader(library);
    return reader.ReadBytes(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
  };
  EXPECT_EQ(read(before + device + "</dict></plist>"), 0);
  EXPECT_EQ(read(before + device + ManyAttributes("<key>Note</key>", "string", "</dict></plist>")), -1);
}

}  // namespace
}  // namespace si
