// The print dialog's panel views and the dialog over the driver's PPD: the
// fields keep the diameters in order and refuse values out of range, the
// pop-ups follow the dialog's refusals, Print sends the marked choices with
// the custom diameters, and the saved options open on the same values.
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include "DiscSettings/DiskPrintingPanelView.h"
#include "DiscSettings/PPDNumber.h"
#include "DiscSettings/TRVPrintDialog.h"
#include "DiscSettings/TypeAndQualityPanelView.h"
#include "PPDTestHost.h"
#include "PrintDialog/PPDDialogHost.h"

namespace discsettings::test {
namespace {

// Works the panel views and the whole dialog as a user would, then compares the fields, the
// panels' values, the preview and the options handed out. Type sets a field's text and emits
// editingFinished itself, since setText does not send that signal; the last test clicks real keys
// instead. Value looks up one option in such a list. The dialog tests give TRVPrintDialog two
// callbacks, one for saving and one for sending the job, which copy the options they get into
// local variables for checking.
void Type(QLineEdit* field, const QString& text)
{
    field->setText(text);
    emit field->editingFinished();
}

// Returns the first value stored under the name. "(none)" stands for an option that is absent, so
// that it differs from one with an empty value.
std::string Value(const PrintOptions& options, const std::string& name)
{
    for (const auto& [key, value] : options)
        if (key == name)
            return value;
    return "(none)";
}

TEST(DiskPrintingPanelView, FieldsKeepTheRingInOrderAndWithinLimits)
{
    auto host = std::make_shared<PPDTestHost>(DriverPPD());
    auto panel = TRVDiskPrintingPDE::pdeWithPDECallback(host);
    ASSERT_TRUE(panel);
    panel->restoreValues();
    // Declared before the view, whose callback holds a reference to it, so it is destroyed after
    // the view.
    std::vector<std::pair<QString, QString>> alerts;
    DiskPrintingPanelView view(panel.get(), [&](const QString& m, const QString& i) { alerts.emplace_back(m, i); });
    EXPECT_EQ(view.innerField()->text(), "240");
    EXPECT_EQ(view.outerField()->text(), "1180");

    Type(view.innerField(), "400");
    // One edit has to reach both the panel's value and the preview.
    EXPECT_EQ(NumberIntValue(panel->inner()), 400);
    EXPECT_EQ(panel->preview()->innerDiameter(), 400);
    // 400 was fine for the inner diameter but is below the outer one's minimum of 600, so the
    // field goes back to 1180 and one alert is raised.
    Type(view.outerField(), "400");
    EXPECT_EQ(view.outerField()->text(), "1180");  // below its least: refused
    ASSERT_EQ(alerts.size(), 1U);
    EXPECT_EQ(alerts[0].second, "The value must be between 600 and 1200.");
    Type(view.innerField(), "1000");
    EXPECT_EQ(view.innerField()->text(), "400");  // above its most: refused
    // 600 is the one size both ranges allow, so it is where the two diameters can meet without
    // either being out of range.
    Type(view.outerField(), "600");
    Type(view.innerField(), "600");
    EXPECT_EQ(view.innerField()->text(), "599");  // at the outer one: just below it
    // The alerts are those for 400 and 1000. Moving the inner diameter from 600 to 599 is a
    // correction and raises none.
    EXPECT_EQ(alerts.size(), 2U);
}

TEST(TypeAndQualityPanelView, APopUpTheDialogRefusesGoesBack)
{
    // This host refuses choices that conflict in the PPD, while PPDTestHost refuses only when its
    // flag is set.
    auto host = std::make_shared<printdialog::PPDDialogHost>(DriverPPD(), nullptr);
    auto panel = TRVTypeAndQualityPDE::pdeWithPDECallback(host);
    ASSERT_TRUE(panel);
    panel->restoreValues();
    TypeAndQualityPanelView view(panel.get());
    QComboBox* media = view.popUp("MediaType");
    QComboBox* quality = view.popUp("OutputMode");
    EXPECT_EQ(media->currentData().toString(), "disc-matte");
    EXPECT_EQ(quality->currentData().toString(), "normal");
    // Glossy media takes no normal quality: refused while normal is marked.
    view.choose("MediaType", media->findData("disc-glossy"));
    EXPECT_EQ(media->currentData().toString(), "disc-matte");
    // The order matters: once the quality is best, nothing conflicts with glossy media and the
    // same choice goes through.
    view.choose("OutputMode", quality->findData("best"));
    view.choose("MediaType", media->findData("disc-glossy"));
    EXPECT_EQ(media->currentData().toString(), "disc-glossy");
    // The conflict also holds from the other side: with glossy marked, normal is refused and the
    // pop-up returns to best.
    view.choose("OutputMode", quality->findData("normal"));
    EXPECT_EQ(quality->currentData().toString(), "best");
    // The option behind the pop-up must agree with what it shows.
    EXPECT_EQ(panel->OutputMode()->currentChoice()->choiceName(), "best");
}

TEST(TRVPrintDialog, PrintsAndSavesTheMarkedChoicesAndReopensOnThem)
{
    PrintOptions stored;
    PrintOptions sent;
    {
        // The first host and dialog live in this block alone, so the saved options are all that
        // carries the values over to the second dialog.
        auto host = std::make_shared<printdialog::PPDDialogHost>(DriverPPD(), nullptr);
        TRVPrintDialog dialog(
            "disc", host, "label.pdf",
            [&](const PrintOptions& options) {
                stored = options;
                return true;
            },
            [&](const std::string&, const PrintOptions& options) -> std::optional<int> {
                sent = options;
                return 7;
            });
        ASSERT_TRUE(dialog.discView() && dialog.mediaView());
        Type(dialog.discView()->innerField(), "400");
        Type(dialog.discView()->outerField(), "1100");
        // Read before printing, so the summary has to follow the edits by themselves.
        EXPECT_NE(dialog.summary().indexOf("Inner Diameter: 400"), -1) << dialog.summary().toStdString();
        ASSERT_TRUE(dialog.print());
        EXPECT_EQ(Value(sent, "TRVClippingDiameters"), "{ inner=400 outer=1100 }");
        EXPECT_EQ(Value(sent, "MediaType"), "disc-matte");
        EXPECT_EQ(Value(sent, "OutputMode"), "normal");
        ASSERT_TRUE(dialog.save());
        // The lists are equal because copies and pages were left alone; a single copy and an empty
        // page field add nothing to the job.
        EXPECT_EQ(stored, sent);
    }
    // Reopened with the saved options marked over the defaults.
    auto host = std::make_shared<printdialog::PPDDialogHost>(DriverPPD(), nullptr);
    // cupsAddOption allocates and grows this array and returns the new count, so it has to start
    // as null with a count of zero. cupsFreeOptions releases it after the marking.
    cups_option_t* options = nullptr;
    int count = 0;
    for (const auto& [name, value] : stored)
        count = cupsAddOption(name.c_str(), value.c_str(), count, &options);
    // Has to come before the dialog is built, so that its fields open on these marks and not on
    // the defaults.
    cupsMarkOptions(host->ppdFile(), count, options);
    cupsFreeOptions(count, options);
    TRVPrintDialog dialog("disc", host, "", {}, {});
    EXPECT_EQ(dialog.discView()->innerField()->text(), "400");
    EXPECT_EQ(dialog.discView()->outerField()->text(), "1100");
}

// Copies and pages go with the job only; pages that are no list of pages
// stop it with a message.
TEST(TRVPrintDialog, SendsCopiesAndPagesWithTheJob)
{
    // One copy is not sent as an option. "1-2, 5" goes out without its blank, as "1-2,5". The
    // refused texts are a range that runs backwards, one that starts at page 0, one without an
    // end, and a letter.
    struct Row {
        int copies;
        const char* pages;
        const char* sentCopies;  // "(none)": not sent
        const char* sentPages;   // null: no job
    } rows[] = {
        {1, "", "(none)", "(none)"},   {3, "1-2, 5", "3", "1-2,5"},   {2, "4", "2", "4"},
        {1, "3-1", "(none)", nullptr}, {1, "0-2", "(none)", nullptr}, {1, "1-", "(none)", nullptr},
        {1, "a", "(none)", nullptr},
    };
    for (const Row& row : rows) {
        // Tells a job that was not sent from one sent without the options looked for.
        bool sentJob = false;
        PrintOptions sent, stored;
        auto host = std::make_shared<printdialog::PPDDialogHost>(DriverPPD(), nullptr);
        TRVPrintDialog dialog(
            "disc", host, "label.pdf",
            [&](const PrintOptions& options) {
                stored = options;
                return true;
            },
            [&](const std::string&, const PrintOptions& options) -> std::optional<int> {
                sentJob = true;
                sent = options;
                return 7;
            });
        dialog.copiesField()->setValue(row.copies);
        dialog.pagesField()->setText(QString::fromLatin1(row.pages));
        EXPECT_EQ(dialog.print(), row.sentPages != nullptr) << row.pages;
        EXPECT_EQ(sentJob, row.sentPages != nullptr) << row.pages;
        // Without a job there are no options to compare, so the message in the status line is
        // checked instead.
        if (!row.sentPages) {
            EXPECT_NE(dialog.statusLine()->text().indexOf(QStringLiteral("no list of pages")), -1);
            continue;
        }
        EXPECT_EQ(Value(sent, "copies"), row.sentCopies);
        EXPECT_EQ(Value(sent, "page-ranges"), row.sentPages);
        EXPECT_EQ(Value(sent, "MediaType"), "disc-matte");
        ASSERT_TRUE(dialog.save());
        // Holds for the rows with 2 and 3 copies too: the number went with the job but not into
        // the saved options.
        EXPECT_EQ(Value(stored, "copies"), "(none)");
    }
}

// However the user leaves a field (a mnemonic of Print or Save without
// leaving it, Tab, Return, a click into the other field), the job, the
// saved options, the fields, the summary and the preview all hold what was
// typed last.
TEST(TRVPrintDialog, WhatItShowsIsWhatItPrintsAndSaves)
{
    // QLineEdit sends editingFinished on Return or when it loses focus, so these ways differ in
    // whether and when a field has reported its text before the button acts.
    enum Leave { kPrintMnemonic, kSaveMnemonic, kTabThenReturn, kClickThenPrintMnemonic };
    struct Row {
        const char* what;
        Leave leave;
        const char *inner, *outer;  // typed (none: left alone)
        const char* expected;       // the clipping option sent or saved
    } rows[] = {
        {"outer typed, Alt+P", kPrintMnemonic, nullptr, "1050", "{ inner=240 outer=1050 }"},
        {"outer typed, Alt+S", kSaveMnemonic, nullptr, "1050", "{ inner=240 outer=1050 }"},
        {"both typed, Alt+P", kPrintMnemonic, "350", "1050", "{ inner=350 outer=1050 }"},
        {"both typed, Alt+S", kSaveMnemonic, "350", "1050", "{ inner=350 outer=1050 }"},
        {"Tab, then Return", kTabThenReturn, "350", "1050", "{ inner=350 outer=1050 }"},
        {"a click into the other field, then Alt+P", kClickThenPrintMnemonic, "350", "1050",
         "{ inner=350 outer=1050 }"},
    };
    for (const Row& row : rows) {
        PrintOptions stored, sent;
        auto host = std::make_shared<printdialog::PPDDialogHost>(DriverPPD(), nullptr);
        TRVPrintDialog dialog(
            "disc", host, "label.pdf",
            [&](const PrintOptions& options) {
                stored = options;
                return true;
            },
            [&](const std::string&, const PrintOptions& options) -> std::optional<int> {
                sent = options;
                return 7;
            });
        dialog.show();
        // Focus changes and mnemonics need an active window, so the test waits for that before it
        // sends a key.
        QApplication::setActiveWindow(&dialog);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
        QLineEdit* inner = dialog.discView()->innerField();
        QLineEdit* outer = dialog.discView()->outerField();
        // Taking the focus ends the edit in the other field, and selecting everything makes the
        // keys replace the old text instead of adding to it.
        const auto typeInto = [](QLineEdit* field, const char* text) {
            field->setFocus();
            field->selectAll();
            QTest::keyClicks(field, QString::fromLatin1(text));
        };
        if (row.inner)
            typeInto(inner, row.inner);
        switch (row.leave) {
        case kPrintMnemonic:
        case kSaveMnemonic:
            typeInto(outer, row.outer);
            // The key goes to the outer field while it still has the focus, with its new text not
            // yet reported by Return or by leaving it.
            QTest::keyClick(outer, row.leave == kPrintMnemonic ? Qt::Key_P : Qt::Key_S, Qt::AltModifier);
            break;
        case kTabThenReturn:
            // Tab itself has to move the focus on, so the outer field is filled here without
            // typeInto, which would set the focus.
            QTest::keyClick(inner, Qt::Key_Tab);
            outer->selectAll();
            QTest::keyClicks(outer, QString::fromLatin1(row.outer));
            // Return has two effects to prove: it ends the edit, and it starts printing, since the
            // job's options are checked for this row.
            QTest::keyClick(outer, Qt::Key_Return);
            break;
        case kClickThenPrintMnemonic:
            QTest::mouseClick(outer, Qt::LeftButton);
            // The click leaves the cursor somewhere in the old text, so that text is selected
            // first.
            outer->selectAll();
            QTest::keyClicks(outer, QString::fromLatin1(row.outer));
            QTest::keyClick(outer, Qt::Key_P, Qt::AltModifier);
            break;
        }
        // A mnemonic clicks its button a moment later.
        (void)QTest::qWaitFor([&] { return !dialog.statusLine()->text().isEmpty(); }, 3000);
        // Saving fills one list and printing the other. If the wait above ran out, the list is
        // still empty and the comparison fails with "(none)".
        const PrintOptions& result = row.leave == kSaveMnemonic ? stored : sent;
        EXPECT_EQ(Value(result, "TRVClippingDiameters"), row.expected) << row.what;
        // 240 is the diameter the inner field opens with, expected where the row types nothing
        // into it.
        const std::string innerShown = row.inner ? row.inner : "240";
        EXPECT_EQ(inner->text().toStdString(), innerShown) << row.what;
        EXPECT_EQ(outer->text().toStdString(), row.outer) << row.what;
        EXPECT_NE(dialog.summary().indexOf(QStringLiteral("Outer Diameter: %1").arg(QLatin1String(row.outer))), -1)
            << row.what << ": " << dialog.summary().toStdString();
        // The preview holds numbers and the row holds texts, hence the conversion.
        EXPECT_EQ(dialog.discPanel()->preview()->outerDiameter(), std::atof(row.outer)) << row.what;
        EXPECT_EQ(dialog.discPanel()->preview()->innerDiameter(), std::atof(innerShown.c_str())) << row.what;
        dialog.close();
    }
}

}  // namespace
}  // namespace discsettings::test
