#include <Tolvast/ErrorManager.h>

#include <gtest/gtest.h>

using namespace tolvast;

namespace {

TEST(ErrorManager, AppendPascalStringCutsWithEllipsis) {
  Str255 s = MakeStr255(std::string(250, 'a'));
  AppendPascalString(s, MakeStr255("0123456789"));
  EXPECT_EQ(s[0], 255);
  EXPECT_EQ(Str255Text(s), std::string(250, 'a') + "0123" + "\xC9");

  // Already 254 or 255 bytes long: nothing is copied (254 - 255 is no
  // length), the string stays 255 bytes ending in the ellipsis.
  for (size_t have : {254u, 255u}) {
    Str255 full = MakeStr255(std::string(have, 'b'));
    AppendPascalString(full, MakeStr255(std::string(200, 'c')));
    EXPECT_EQ(full[0], 255);
    EXPECT_EQ(Str255Text(full), std::string(254, 'b') + "\xC9") << have;
  }
  Str255 fits = MakeStr255("ab");
  AppendPascalString(fits, MakeStr255("cd"));
  EXPECT_EQ(Str255Text(fits), "abcd");
}

struct Recorder : ErrorManager {
  std::vector<std::pair<std::string, std::string>> shown;
  int ReportError(const Str255& m, const Str255& e) override {
    shown.emplace_back(Str255Text(m), Str255Text(e));
    return 1;
  }
};

TEST(ErrorManager, ReportJoinsPartsAndClears) {
  Recorder r;
  r.SetOperation(9000, 99);
  r.SetResolution(9003, 3);
  r.Report(-43);
  r.Report(-43);  // the parts were cleared: only the default operation
  r.SetOperation("");
  r.SetReason("why");
  r.Report(-1);
  CFStringRef op = CFSTR("op text");
  r.SetOperation(op);
  ASSERT_EQ(Str255Text(r.operation()), "op text");
  ASSERT_EQ(r.shown.size(), 3u);
  // Without translations each key shows itself.
  EXPECT_EQ(r.shown[0], std::make_pair(std::string("9000,1 (-43)"), std::string("9000,99  9003,3")));
  EXPECT_EQ(r.shown[1], std::make_pair(std::string("9000,1 (-43)"), std::string("9001,1")));
  EXPECT_EQ(r.shown[2], std::make_pair(std::string("9000,1 (-1)"), std::string("why")));
}

TEST(ErrorManager, StandardErrorGoesToTheInstalledSink) {
  std::string seen;
  SetAlertSink([&](const std::string& m, const std::string& e) {
    seen = m + "|" + e;
    return 1;
  });
  GetErrorManager()->SetReason("r");
  GetErrorManager()->Report(-50);
  SetAlertSink(nullptr);
  EXPECT_EQ(seen, "9000,1 (-50)|9001,1  r");
}

}  // namespace
