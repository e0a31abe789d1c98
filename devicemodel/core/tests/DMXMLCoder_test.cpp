// The XML coder: archived objects restore to equal ones, any text
// round-trips through the escaping, and the archive is well-formed XML.
#include <Core/DMXMLCoder.h>

#include "xml/ADMXMLNodeImp.h"
#include "CFText.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace xmlcoder_test {
namespace {

using dmtest::Str;
using dmtest::Text;

// A small archived object: a label attribute and a list of entries.
class ACodedLabel : public objc::Object, public ADMXMLCoding {
 public:
  std::string label;
  std::vector<std::string> entries;

  // The entries go into a coder of their own, because their finished text has to land between the
  // label's start tag and end tag.
  void encodeWithXMLCoder(ADMXMLCoder* coder) override {
    CFStringRef l = Str(label);
    const void* keys[] = {CFSTR("label")};
    const void* values[] = {l};
    CFDictionaryRef attributes =
        CFDictionaryCreate(nullptr, keys, values, 1, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks);
    std::string inner;
    ADMXMLCoder entryCoder;
    for (const std::string& entry : entries) {
      CFStringRef e = Str(entry);
      entryCoder.encodeElement(CFSTR("entry"), {e}, nullptr);
      CFRelease(e);
    }
    // The start tag stays open, without its closing bracket, until the attributes are appended, so
    // these three steps must keep their order. setXmlString replaces the whole text, hence the old
    // text is put in front both times.
    coder->setXmlString(coder->xmlString() + "<label xmlns=\"urn:test:labels\"");
    coder->appendXMLAttributes(attributes);
    coder->setXmlString(coder->xmlString() + ">" + entryCoder.xmlString() + "</label>");
    CFRelease(attributes);
    CFRelease(l);
  }

  // Reads back what encodeWithXMLCoder wrote: the label from the attribute, the entries in
  // document order. Entries are appended, so the method expects a newly made object.
  bool initWithXMLElement(ADMXMLElementImp* element) override {
    CFDictionaryRef attributes = element->attributes();
    label = Text(attributes ? CFDictionaryGetValue(attributes, CFSTR("label")) : nullptr);
    for (ADMXMLNodeImp* entry : element->elementsNamed(CFSTR("entry")))
      entries.push_back(Text(entry->content()));
    return true;
  }
};
// Same coding under a second type, so that a dynamic_cast shows which registration the decoder
// picked.
class APlainLabel : public ACodedLabel {};

OBJC_REGISTER_CLASS(kACodedLabel,
                    {"ACodedLabel", nullptr, []() -> objc::Object* { return new ACodedLabel(); }, {}, {}});
OBJC_REGISTER_CLASS(kAPlainLabel,
                    {"APlainLabel", nullptr, []() -> objc::Object* { return new APlainLabel(); }, {}, {}});

void Register(objc::Class cls, CFStringRef space) {
  const void* keys[] = {kDMXmlCoderRootObjectNameKey, kDMXmlCoderRootObjectNameSpaceKey};
  // With a null space the count passed below is 1, which keeps the null out of the dictionary: the
  // value callbacks retain what is stored, and CFRetain must not get null.
  const void* values[] = {CFSTR("label"), space};
  CFDictionaryRef properties = CFDictionaryCreate(nullptr, keys, values, space ? 2 : 1, &kCFTypeDictionaryKeyCallBacks,
                                                  &kCFTypeDictionaryValueCallBacks);
  ADMXMLCoder::registerXMLRootObjectClass(cls, properties);
  CFRelease(properties);
}

// Leaves the verdict to xmllint through a temporary file: exit status 0 means well-formed. A
// failed write or a missing xmllint gives false too, the same as bad XML.
bool WellFormed(const std::string& xml) {
  char path[] = "/tmp/dmxmlcoder-XXXXXX";
  const int fd = mkstemp(path);
  if (fd < 0) return false;
  const bool written = write(fd, xml.data(), xml.size()) == static_cast<ssize_t>(xml.size());
  close(fd);
  const int status = written ? std::system(("xmllint --noout " + std::string(path) + " 2>/dev/null").c_str()) : -1;
  unlink(path);
  return status == 0;
}

TEST(XMLCoder, ArchiveRestoresToAnEqualObject) {
  Register(objc::objc_getClass("APlainLabel"), nullptr);
  Register(objc::objc_getClass("ACodedLabel"), CFSTR("urn:test:labels"));
  ACodedLabel original;
  original.label = "Tom & Jerry's \"<disc>\"";
  original.entries = {"a < b", "c > d & e", "plain", "'quoted'"};
  ADMXMLCoder coder;
  CFStringRef archive = coder.copyArchivedXMLStringWithRootObject(&original);
  ASSERT_NE(archive, nullptr);
  const std::string text = Text(archive);
  EXPECT_TRUE(WellFormed(text)) << text;
  EXPECT_TRUE(WellFormed("<a>" + ADMXMLCoder::escaped("<&>\"'") + "</a>"));
  EXPECT_FALSE(WellFormed("<a>&</a>"));  // the check itself can fail

  objc::Object* restored = ADMXMLCoder::newDecodedObject(archive);
  CFRelease(archive);
  // The namespace's class wins over the one registered for the name alone.
  auto* label = dynamic_cast<ACodedLabel*>(restored);
  ASSERT_NE(label, nullptr);
  // APlainLabel derives from ACodedLabel, so the cast above succeeds for both classes and this
  // check is what rules out the plain one.
  EXPECT_EQ(dynamic_cast<APlainLabel*>(restored), nullptr);
  EXPECT_EQ(label->label, original.label);
  EXPECT_EQ(label->entries, original.entries);
  restored->release();

  // Without an xmlns the element falls to the class registered for the name alone.
  CFStringRef plain = Str("<label label=\"x\"><entry>1</entry></label>");
  restored = ADMXMLCoder::newDecodedObject(plain);
  CFRelease(plain);
  EXPECT_NE(dynamic_cast<APlainLabel*>(restored), nullptr);
  if (restored) restored->release();
  for (const char* bad : {"<unknown/>", "<label>", ""}) {
    CFStringRef t = Str(bad);
    EXPECT_EQ(ADMXMLCoder::newDecodedObject(t), nullptr) << bad;
    CFRelease(t);
  }
}

TEST(XMLCoder, ElementsAlwaysHaveEndTags) {
  ADMXMLCoder coder;
  const void* keys[] = {CFSTR("k")};
  const void* values[] = {CFSTR("v")};
  CFDictionaryRef one =
      CFDictionaryCreate(nullptr, keys, values, 1, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks);
  coder.encodeElement(CFSTR("e"), {}, one);
  // A null element name writes nothing: neither the value nor the attribute shows in the expected
  // text.
  coder.encodeElement(nullptr, {CFSTR("lost")}, one);
  int five = 5;
  CFNumberRef number = CFNumberCreate(nullptr, kCFNumberIntType, &five);
  // Several values are joined without a separator: the number gives 5 and true gives 1, hence 51
  // in one element.
  coder.encodeElement(CFSTR("n"), {number, kCFBooleanTrue}, nullptr);
  CFRelease(number);
  CFRelease(one);
  EXPECT_EQ(coder.xmlString(), "<e k=\"v\"></e><n>51</n>");
}

}  // namespace
}  // namespace xmlcoder_test
