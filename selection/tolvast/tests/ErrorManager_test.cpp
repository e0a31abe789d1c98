/*
 * Checks how error texts are built and how alerts reach their sink. A Recorder catches the joined
 * texts of an ErrorManager directly, while the shared manager and UStandardAlert are watched
 * through SetAlertSink. That sink is global, so a test that installs one takes it out again before
 * its local variables go.
 */
#include <Tolvast/ErrorManager.h>
#include <Tolvast/UStandardAlert.h>

#include <gtest/gtest.h>

#include <functional>
#include <iterator>
#include <string>
#include <vector>

using namespace tolvast;

namespace {

TEST(ErrorManager, AppendPascalStringCutsWithEllipsis) {
  // 250 bytes leave room for five: four of the ten digits and the ellipsis, "\xC9" in Mac OS
  // Roman.
  Str255 s = MakeStr255(std::string(250, 'a'));
  AppendPascalString(s, MakeStr255("0123456789"));
  EXPECT_EQ(s[0], 255);
  EXPECT_EQ(Str255Text(s), std::string(250, 'a') + "0123" + "\xC9");

  // Already 254 or 255 bytes long: nothing is copied (254 - 255 is no
  // length), the string stays 255 bytes ending in the ellipsis.
  for (size_t have : {254u, 255u}) {
    // With 254 bytes the ellipsis is added as byte 255; with 255 it replaces the last "b". Both
    // give the same result.
    Str255 full = MakeStr255(std::string(have, 'b'));
    AppendPascalString(full, MakeStr255(std::string(200, 'c')));
    EXPECT_EQ(full[0], 255);
    EXPECT_EQ(Str255Text(full), std::string(254, 'b') + "\xC9") << have;
  }
  Str255 fits = MakeStr255("ab");
  AppendPascalString(fits, MakeStr255("cd"));
  EXPECT_EQ(Str255Text(fits), "abcd");
}

// Overrides the display step, so Report's joined texts are kept in order instead of being shown.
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
  // No reason is set, so the explanation holds just operation and resolution, joined by two
  // spaces.
  r.SetResolution(9003, 3);
  r.Report(-43);
  r.Report(-43);  // the parts were cleared: only the default operation
  // An operation set to empty text differs from one never set: the default "9001,1" stays out, and
  // no separator comes before "why".
  r.SetOperation("");
  r.SetReason("why");
  r.Report(-1);
  CFStringRef op = CFSTR("op text");
  r.SetOperation(op);
  // Read through operation() and not reported, so `shown` still holds three entries.
  ASSERT_EQ(Str255Text(r.operation()), "op text");
  ASSERT_EQ(r.shown.size(), 3u);
  // Without translations each key shows itself.
  EXPECT_EQ(r.shown[0], std::make_pair(std::string("9000,1 (-43)"), std::string("9000,99  9003,3")));
  EXPECT_EQ(r.shown[1], std::make_pair(std::string("9000,1 (-43)"), std::string("9001,1")));
  EXPECT_EQ(r.shown[2], std::make_pair(std::string("9000,1 (-1)"), std::string("why")));
}

TEST(ErrorManager, StandardErrorGoesToTheInstalledSink) {
  AlertRequest seen;
  // The sink writes to the local `seen`, so it is removed below before the test returns.
  SetAlertSink([&](const AlertRequest& request) {
    seen = request;
    return 1;
  });
  GetErrorManager()->SetReason("r");
  GetErrorManager()->Report(-50);
  SetAlertSink(nullptr);
  EXPECT_EQ(gErrorManager, GetErrorManager());
  // Only a reason was set, so the default operation "9001,1" comes before it.
  EXPECT_EQ(seen.message + "|" + seen.explanation, "9000,1 (-50)|9001,1  r");
  // A stop alert with one OK button, OK the default.
  EXPECT_EQ(seen.type, kAlertStop);
  EXPECT_EQ(seen.params.defaultButton, kAlertOK);
  EXPECT_EQ(seen.params.defaultText, AlertButtonText::Platform());
  EXPECT_EQ(seen.params.cancelText.kind, AlertButtonText::kNone);
}

// Runs every way of raising an alert past one sink that records the request and returns a chosen
// answer, then repeats two of them without a sink.
TEST(UStandardAlert, CarriesTypeAndButtonsToTheSink) {
  std::vector<AlertRequest> seen;
  int answer = 0;
  SetAlertSink([&](const AlertRequest& request) {
    seen.push_back(request);
    return answer;
  });
  UStandardAlert alert;
  const AlertButtonText platform = AlertButtonText::Platform(), none{};
  // Each call is wrapped in a function and runs only in the loop, because the rows share one alert
  // object and each changes its button settings.
  struct Row {
    std::function<int()> show;
    int answer;
    AlertType type;
    short defaultButton, cancelButton;
    AlertButtonText defaultText, cancelText;
  } rows[] = {
      {[&] { return alert.OKAlert(MakeStr255("m"), MakeStr255("e"), kAlertNote); }, 1, kAlertNote, 1, 2, platform,
       none},
      {[&] { return alert.OKAlert("m", "e", kAlertStop); }, 1, kAlertStop, 1, 2, platform, none},
      {[&] { return alert.OKAlert(CFSTR("m"), CFSTR("e"), kAlertPlain); }, 1, kAlertPlain, 1, 2, platform, none},
      // OK and Cancel answer what the user hit, Cancel the default.
      {[&] { return alert.OKCancelAlert(MakeStr255("m"), MakeStr255("e"), kAlertCaution); }, 2, kAlertCaution, 2, 1,
       platform, platform},
      {[&] { return alert.OKCancelAlert("m", "e", kAlertCaution); }, 1, kAlertCaution, 2, 1, platform, platform},
      {[&] { return alert.OKCancelAlert(CFSTR("m"), CFSTR("e"), kAlertStop); }, 2, kAlertStop, 2, 1, platform,
       platform},
      // The held record as made: own texts, an empty text the platform's.
      {[&] {
         // "Keep" is the OK text and "Erase" the Cancel text; with Cancel as default, "Erase" must
         // arrive as defaultText.
         alert.MakeCancelButtonDefault(MakeStr255("Keep"), MakeStr255("Erase"));
         return alert.Alert(MakeStr255("m"), MakeStr255("e"), kAlertCaution);
       },
       2, kAlertCaution, 2, 1, AlertButtonText::Own("Erase"), AlertButtonText::Own("Keep")},
      {[&] {
         // Str255{} has length 0, so the cancel caption becomes the platform's.
         alert.MakeOKButtonDefault(MakeStr255("Go"), Str255{});
         return alert.Alert(MakeStr255("m"), MakeStr255("e"), kAlertNote);
       },
       1, kAlertNote, 1, 2, AlertButtonText::Own("Go"), platform},
  };
  // Row order matters: OKAlert doesn't set cancelButton, so its rows expect 2 only while no
  // OKCancelAlert row, which sets it to 1, has run before them.
  for (size_t i = 0; i < std::size(rows); ++i) {
    const Row& row = rows[i];
    // The sink holds `answer` by reference, so it must be set before show() runs.
    answer = row.answer;
    EXPECT_EQ(row.show(), row.answer) << i;
    // Exactly one request per call: an overload that converts its texts must forward once.
    // Stopping here also keeps back() off an empty list.
    ASSERT_EQ(seen.size(), i + 1);
    const AlertRequest& r = seen.back();
    EXPECT_EQ(r.message + "|" + r.explanation, "m|e") << i;
    EXPECT_EQ(r.type, row.type) << i;
    EXPECT_EQ(r.params.defaultButton, row.defaultButton) << i;
    EXPECT_EQ(r.params.cancelButton, row.cancelButton) << i;
    EXPECT_EQ(r.params.defaultText, row.defaultText) << i;
    EXPECT_EQ(r.params.cancelText, row.cancelText) << i;
    EXPECT_FALSE(r.params.helpButton) << i;
  }
  // A sink that cannot show the alert answers -1.
  answer = -1;
  EXPECT_EQ(alert.OKCancelAlert("m", "e", kAlertStop), -1);
  // Sends the next two alerts to standard error and drops the function that refers to `seen` and
  // `answer`.
  SetAlertSink(nullptr);

  // Standard error shows the texts and answers the default button.
  testing::internal::CaptureStderr();
  int okCancel = alert.OKCancelAlert("Erase the disc?", "It cannot be undone.", kAlertCaution);
  int ok = alert.OKAlert(CFSTR("Saved"), CFSTR("done"), kAlertNote);
  // Also ends the capture, so failures reported below reach the real standard error.
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(okCancel, kAlertCancel);
  EXPECT_EQ(ok, kAlertOK);
  EXPECT_EQ(err, "\a[caution] Erase the disc?\nIt cannot be undone.\n\a[note] Saved\ndone\n");
}

}  // namespace
