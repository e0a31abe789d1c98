// Property lists exchanged with another writer and reader: python3's plistlib.
#include <CoreFoundation/CFPropertyList.h>

#include <gtest/gtest.h>

#include <unistd.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>

#include "CFContainerTestSupport.h"

using cftest::Bytes;
using cftest::BytesOf;
using cftest::Describe;
using cftest::Num;
using cftest::Owned;
using cftest::Str;

namespace fs = std::filesystem;

namespace {

// The values, as python writes them and as the script expects them.
const char kPythonValues[] = R"PY(
import datetime, math, plistlib, sys
values = {
    "text": "Disc \u00e9t\u00e9 \u20ac \U0001F600 <&>",
    "small": -5,
    "int64min": -2**63,
    "int64max": 2**63 - 1,
    "uint64max": 2**64 - 1,
    "real": 0.1,
    "nan": float("nan"),
    "inf": float("inf"),
    "-inf": float("-inf"),
    "yes": True,
    "no": False,
    "data": bytes(range(256)),
    "date": datetime.datetime(2004, 5, 6, 7, 8, 9),
    "list": [1, "two", [], {}],
    "nested": {"deeper": {"deepest": [2.5]}},
}

def same(a, b):
    if isinstance(a, float) and isinstance(b, float) and math.isnan(a) and math.isnan(b):
        return True
    if isinstance(a, dict) and isinstance(b, dict):
        return a.keys() == b.keys() and all(same(a[k], b[k]) for k in a)
    if isinstance(a, list) and isinstance(b, list):
        return len(a) == len(b) and all(same(x, y) for x, y in zip(a, b))
    return type(a) == type(b) and a == b
)PY";

// Runs as the second half of check.py, after kPythonValues, whose imports, values and same() it
// uses. The mode "write" dumps the values in both formats; otherwise it loads our two files and
// exits with 1 at the first difference, printing both sides. Key order gets its own check because
// same() ignores it, and sort_keys=False keeps python from reordering its own output.
const char kCheckScript[] = R"PY(
mode, folder = sys.argv[1], sys.argv[2]
if mode == "write":
    with open(folder + "/py.xml", "wb") as f:
        plistlib.dump(values, f, fmt=plistlib.FMT_XML, sort_keys=False)
    with open(folder + "/py.bin", "wb") as f:
        plistlib.dump(values, f, fmt=plistlib.FMT_BINARY, sort_keys=False)
else:
    for name in ("ours.xml", "ours.bin"):
        with open(folder + "/" + name, "rb") as f:
            got = plistlib.load(f)
        for key in values:
            if not same(got.get(key), values[key]):
                print(name, key, repr(got.get(key)), "!=", repr(values[key]))
                sys.exit(1)
        if list(got.keys()) != list(values.keys()):
            print(name, "key order", list(got.keys()))
            sys.exit(1)
print("ok")
)PY";

// The same values built here.
Owned<CFMutableDictionaryRef> Values() {
  // The keys must be set in the order of the python dictionary, since the script compares key
  // order too. A new entry goes at the same place in both, with the same value and type.
  Owned<CFMutableDictionaryRef> d(
      CFDictionaryCreateMutable(nullptr, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks));
  // The type callbacks make the dictionary retain keys and values, so the temporary owners passed
  // to set may go at the end of each statement.
  auto set = [&](const char* key, CFTypeRef value) { CFDictionarySetValue(d, Str(key), value); };
  set("text", Str("Disc \xC3\xA9t\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80 <&>"));
  set("small", Num(kCFNumberIntType, -5));
  set("int64min", Num(kCFNumberSInt64Type, std::numeric_limits<int64_t>::min()));
  set("int64max", Num(kCFNumberSInt64Type, std::numeric_limits<int64_t>::max()));
  {
    // 2^64 - 1 is above the signed 64-bit maximum, the largest integer CFNumberCreate can take, so
    // the number is obtained by parsing a small property list.
    static const char kBig[] = "<plist version=\"1.0\"><integer>18446744073709551615</integer></plist>";
    Owned<CFPropertyListRef> big(CFPropertyListCreateWithData(nullptr, Bytes(kBig), 0, nullptr, nullptr));
    set("uint64max", big);
  }
  set("real", Num(kCFNumberDoubleType, 0.1));
  set("nan", Num(kCFNumberDoubleType, std::nan("")));
  set("inf", kCFNumberPositiveInfinity);
  set("-inf", kCFNumberNegativeInfinity);
  set("yes", kCFBooleanTrue);
  set("no", kCFBooleanFalse);
  // The 256 byte values in rising order, zero included, matching bytes(range(256)) in the script.
  std::string all;
  for (int b = 0; b < 256; ++b)
    all += static_cast<char>(b);
  set("data", Bytes(all));
  // 2004-05-06 07:08:09 GMT.
  set("date", Owned<CFDateRef>(CFDateCreate(nullptr, 1083827289.0 - kCFAbsoluteTimeIntervalSince1970)));
  Owned<CFMutableArrayRef> list(CFArrayCreateMutable(nullptr, 0, &kCFTypeArrayCallBacks));
  CFArrayAppendValue(list, Num(kCFNumberIntType, 1));
  CFArrayAppendValue(list, CFSTR("two"));
  // With a count of 0 the values pointer may be null.
  CFArrayAppendValue(list, Owned<CFArrayRef>(CFArrayCreate(nullptr, nullptr, 0, &kCFTypeArrayCallBacks)));
  CFArrayAppendValue(
      list, Owned<CFDictionaryRef>(CFDictionaryCreate(nullptr, nullptr, nullptr, 0, &kCFTypeDictionaryKeyCallBacks,
                                                      &kCFTypeDictionaryValueCallBacks)));
  set("list", list);
  // The nested part is built from the inside out, because immutable containers take their contents
  // at creation. The plain pointer arrays hold no references, so each inner object needs a named
  // owner that lives until the next container has retained it.
  Owned<CFNumberRef> twoAndAHalf = Num(kCFNumberDoubleType, 2.5);
  const void* innermost[] = {twoAndAHalf.get()};
  Owned<CFArrayRef> deepest(CFArrayCreate(nullptr, innermost, 1, &kCFTypeArrayCallBacks));
  const void* k1[] = {CFSTR("deepest")};
  const void* v1[] = {deepest.get()};
  Owned<CFDictionaryRef> deeper(
      CFDictionaryCreate(nullptr, k1, v1, 1, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks));
  const void* k2[] = {CFSTR("deeper")};
  const void* v2[] = {deeper.get()};
  set("nested", Owned<CFDictionaryRef>(CFDictionaryCreate(nullptr, k2, v2, 1, &kCFTypeDictionaryKeyCallBacks,
                                                          &kCFTypeDictionaryValueCallBacks)));
  return d;
}

// Gives each test a new folder that holds the script and the exchanged files, and removes it
// afterwards.
class PythonPlistlib : public ::testing::Test {
 protected:
  void SetUp() override {
    // The skip leaves SetUp at once, so folder_ stays empty and TearDown has nothing to remove.
    if (std::system("python3 -c 'import plistlib' >/dev/null 2>&1") != 0) GTEST_SKIP() << "python3 is not available";
    // mkdtemp writes the final name over the X characters, so this has to be a writable array and
    // not a pointer to a literal.
    char pattern[] = "/tmp/cfplist-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    folder_ = pattern;
    // The unnamed stream closes at the end of the statement, so the script is complete on disk
    // before python starts.
    std::ofstream(folder_ / "check.py") << kPythonValues << kCheckScript;
  }
  void TearDown() override {
    // Without the check, a skipped test or a failed mkdtemp would pass an empty path on.
    if (!folder_.empty()) fs::remove_all(folder_);
  }

  // Runs the script; answers its output, with the exit status in *status.
  std::string RunScript(const char* mode, int* status) {
    // Error output is joined to normal output, so a python traceback shows up in the failure
    // message. The folder name comes from mkdtemp and contains no quote that could end the quoting
    // early.
    std::string command =
        "python3 '" + (folder_ / "check.py").string() + "' " + mode + " '" + folder_.string() + "' 2>&1";
    // If the pipe cannot be opened, the loop is skipped and the status becomes -1. Otherwise it is
    // the wait status from pclose, which is 0 only when python exited normally with 0.
    FILE* pipe = popen(command.c_str(), "r");
    std::string output;
    // fgets delivers at most 255 characters at a time; longer lines arrive in pieces and are
    // joined by the append.
    std::array<char, 256> buf;
    while (pipe && fgets(buf.data(), buf.size(), pipe))
      output += buf.data();
    *status = pipe ? pclose(pipe) : -1;
    return output;
  }

  // Binary mode keeps the bytes unchanged, and the file is closed on return, before the script
  // reads it.
  void WriteFile(const char* name, const std::string& bytes) {
    std::ofstream(folder_ / name, std::ios::binary) << bytes;
  }
  std::string ReadFile(const char* name) {
    std::ifstream in(folder_ / name, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

  fs::path folder_;
};

// Both files have to be written before the script runs, because one "check" run reads the two of
// them.
TEST_F(PythonPlistlib, ReadsOurXMLAndBinary) {
  Owned<CFMutableDictionaryRef> values = Values();
  for (auto [name, format] : {std::pair{"ours.xml", kCFPropertyListXMLFormat_v1_0},
                              std::pair{"ours.bin", kCFPropertyListBinaryFormat_v1_0}}) {
    Owned<CFDataRef> data(CFPropertyListCreateData(nullptr, values, format, 0, nullptr));
    ASSERT_NE(data.get(), nullptr) << name;
    WriteFile(name, BytesOf(data));
  }
  int status = 0;
  std::string output = RunScript("check", &status);
  EXPECT_EQ(status, 0) << output;
  // "ok" is printed only after both files have passed, and an exact match also catches stray
  // warnings.
  EXPECT_EQ(output, "ok\n");
}

TEST_F(PythonPlistlib, WeReadItsXMLAndBinary) {
  int status = 0;
  std::string output = RunScript("write", &status);
  // Stops here on failure, as there would be no files to read.
  ASSERT_EQ(status, 0) << output;
  Owned<CFMutableDictionaryRef> values = Values();
  for (auto [name, format] :
       {std::pair{"py.xml", kCFPropertyListXMLFormat_v1_0}, std::pair{"py.bin", kCFPropertyListBinaryFormat_v1_0}}) {
    CFErrorRef error = nullptr;
    CFPropertyListFormat found = 0;
    Owned<CFPropertyListRef> got(CFPropertyListCreateWithData(nullptr, Bytes(ReadFile(name)), 0, &found, &error));
    // Takes over the error only after the call has filled it in; it stays valid for the message
    // below.
    Owned<CFErrorRef> errorOwner(error);
    ASSERT_NE(got.get(), nullptr) << name << ": " << (error ? Describe(error) : "");
    // The format is found from the bytes themselves, as the reader is never told which one to
    // expect.
    EXPECT_EQ(found, format) << name;
    // Compares by value through the nested containers. The "nan" entry can match because number
    // objects treat two NaNs as equal.
    EXPECT_TRUE(CFEqual(got, values)) << name << "\n" << Describe(got);
  }
}

}  // namespace
