// The status alert: row titles and explanations from the configuration,
// the substitutions, the selection kept over an update, and the attention
// requests.
#include <gtest/gtest.h>

#include <QItemSelectionModel>
#include <QPushButton>
#include <QTableView>

#include <memory>
#include <vector>

#include "AppKit/BundleResources.h"
#include <CoreFoundation/TRVCFOwner.h>
#include "UtilityClassicWindow/KLDStatusAlertWindowController.h"
#include "WindowTesting.h"

namespace kldclassic {
namespace {

// Numbers the requests 1, 2, 3 and so on, so last is also how many were made, and records which
// were cancelled.
class Attention final : public KLDAttentionRequests {
public:
    int request(QWidget*) override { return ++last; }
    void cancel(int identifier) override { cancelled.push_back(identifier); }
    int last = 0;
    std::vector<int> cancelled;
};

// The type callbacks make the dictionary retain its keys and values, so the inner dictionaries of
// the fixture may be released once the outer one is built.
TRVCFOwner<CFDictionaryRef> Dictionary(std::vector<std::pair<CFStringRef, CFTypeRef>> pairs)
{
    std::vector<const void*> keys, values;
    for (const auto& [key, value] : pairs) {
        keys.push_back(key);
        values.push_back(value);
    }
    return TRVCFOwner<CFDictionaryRef>(
        CFDictionaryCreate(nullptr, keys.data(), values.data(), static_cast<CFIndex>(keys.size()),
                           &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks));
}

// Keys stand for their texts, but for a few.
QString Localized(const QString& key)
{
    if (key == "DeviceOKButtonTitle")
        return QStringLiteral("OK");
    // Holds a token of its own, to show whether inserted text is searched again.
    if (key == "Manual")
        return QStringLiteral("the $Page$ manual");
    if (key == "PageTitle")
        return QStringLiteral("first");
    return key;
}

// An alert over three described codes. It reads errors through a callback that captures this, so a
// test changes the list and then calls show or update, and the fixture must stay where it was
// made.
struct Fixture {
    explicit Fixture(bool withSubstitutions)
    {
        const auto paper = Dictionary({{CFSTR("alertTitle"), CFSTR("Paper jam")},
                                       {CFSTR("alertMsg"),
                                        CFSTR("Press $FrontPanelAcceptButton$ then "
                                              "$FrontPanelAcceptButton$, see $Book$ $Book$")}});
        const auto lid = Dictionary({{CFSTR("alertTitle"), CFSTR("Lid open")}, {CFSTR("alertMsg"), CFSTR("Close")}});
        const auto ink = Dictionary({{CFSTR("alertTitle"), CFSTR("No ink")}, {CFSTR("alertMsg"), CFSTR("Ink $Book$")}});
        // Keys are the codes written as decimal text, so 300 is found under "300". A code such as
        // 99 has no entry.
        const auto values =
            Dictionary({{CFSTR("300"), paper.get()}, {CFSTR("12"), lid.get()}, {CFSTR("7"), ink.get()}});
        const auto substitutions = Dictionary({{CFSTR("Book"), CFSTR("Manual")}});
        const auto config = withSubstitutions
            ? Dictionary({{CFSTR("StatusValues"), values.get()}, {CFSTR("Substitutions"), substitutions.get()}})
            : Dictionary({{CFSTR("StatusValues"), values.get()}});
        alert = std::make_unique<KLDStatusAlertWindowController>([this] { return errors; }, config.get(), Localized,
                                                                 attention);
    }
    // Goes through the table's selection model, so the alert hears of it as it would of a click.
    void selectRow(int row)
    {
        QTableView* table = alert->table();
        table->selectionModel()->select(table->model()->index(row, 0),
                                        QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    }
    std::vector<int> errors;
    std::shared_ptr<Attention> attention = std::make_shared<Attention>();
    // Declared last and so destroyed first, while the errors and the attention object it uses
    // still exist.
    std::unique_ptr<KLDStatusAlertWindowController> alert;
};

TEST(StatusAlertTest, SubstitutesTheFirstOccurrenceOfEachToken)
{
    test::WindowTestApplication();
    Fixture builtIn(false);
    builtIn.errors = {300, 99};
    builtIn.alert->show();
    // Only the first button token becomes OK. $Book$ stays in both places, as it has no entry
    // without a configured table.
    EXPECT_EQ(builtIn.alert->explanation(), "Press OK then $FrontPanelAcceptButton$, see $Book$ $Book$");
    EXPECT_EQ(builtIn.alert->table()->model()->index(1, 0).data().toString(), "") << "a code without a descriptor";
    builtIn.selectRow(1);
    // The unknown code still has a row, with an empty title and an empty explanation.
    EXPECT_EQ(builtIn.alert->explanation(), "");

    // The configuration's table replaces the built-in one; a token's text is
    // searched by the tokens after it.
    Fixture configured(true);
    configured.errors = {300};
    configured.alert->show();
    // Now the button token has no entry and stays, while the first $Book$ turns into Manual's
    // text. The $Page$ inside it stays too, because this table has no Page.
    EXPECT_EQ(configured.alert->explanation(),
              "Press $FrontPanelAcceptButton$ then $FrontPanelAcceptButton$, see the $Page$ manual $Book$");
    // Book comes first and gives "the $Page$ manual $Page$". Page then replaces the first match,
    // which is the one just inserted, and the original $Page$ is left.
    EXPECT_EQ(ApplySubstitutions("$Book$ $Page$", {{"Book", "Manual"}, {"Page", "PageTitle"}}, Localized),
              "the first manual $Page$");
}

TEST(StatusAlertTest, AnUpdateKeepsTheSelectedRowAndHidingCancelsTheLastRequest)
{
    test::WindowTestApplication();
    Fixture fixture(true);
    fixture.errors = {12, 300, 7};
    fixture.alert->show();
    EXPECT_TRUE(fixture.alert->isVisible());
    EXPECT_EQ(fixture.alert->table()->model()->index(0, 0).data().toString(), "Lid open");
    // Showing the alert selects the first row, without any call from the test.
    EXPECT_EQ(fixture.alert->explanation(), "Close");
    fixture.selectRow(2);
    EXPECT_EQ(fixture.alert->explanation(), "Ink the $Page$ manual");

    // The same number of rows, but the selected one goes from code 7 to 300: the row stays
    // selected and its text has to change.
    fixture.errors = {12, 300, 300};
    fixture.alert->update();
    ASSERT_EQ(fixture.alert->table()->selectionModel()->selectedRows().size(), 1);
    EXPECT_EQ(fixture.alert->table()->selectionModel()->selectedRows().first().row(), 2);
    EXPECT_TRUE(fixture.alert->explanation().startsWith("Press")) << "the row's explanation refreshed";

    // Row 2 no longer exists, so the selection falls back to row 0.
    fixture.errors = {7};
    fixture.alert->update();
    ASSERT_EQ(fixture.alert->table()->selectionModel()->selectedRows().size(), 1);
    EXPECT_EQ(fixture.alert->table()->selectionModel()->selectedRows().first().row(), 0);
    // One request for show and one for each of the two updates.
    EXPECT_EQ(fixture.attention->last, 3);

    fixture.alert->hide();
    EXPECT_FALSE(fixture.alert->isVisible());
    // Comparing the whole list also shows that requests 1 and 2 were not cancelled on the way.
    EXPECT_EQ(fixture.attention->cancelled, std::vector<int>{3}) << "the update's request";
}

// A window titled with the printer's name (the application's until told),
// the supply lines after the explanation (they name the cartridge), and an
// OK button that puts the window away.
TEST(StatusAlertTest, TitledWithTheSuppliesAfterTheExplanationAndAnOKButton)
{
    test::WindowTestApplication();
    Fixture fixture(true);
    fixture.errors = {7};
    fixture.alert->setDetails([] { return QStringLiteral("Out of ink - black cartridge"); });
    fixture.alert->show();
    EXPECT_EQ(fixture.alert->window()->windowTitle(), appkit::ApplicationName());
    EXPECT_FALSE(fixture.alert->window()->windowTitle().isEmpty());
    fixture.alert->setTitle("Disc printer");
    EXPECT_EQ(fixture.alert->window()->windowTitle(), "Disc printer");
    // The details follow the explanation after an empty line.
    EXPECT_EQ(fixture.alert->explanation(), "Ink the $Page$ manual\n\nOut of ink - black cartridge");
    // Found by its text, which Localized gives for DeviceOKButtonTitle.
    QPushButton* ok = nullptr;
    for (QPushButton* button : fixture.alert->window()->findChildren<QPushButton*>())
        if (button->text() == "OK")
            ok = button;
    ASSERT_NE(ok, nullptr);
    ok->click();
    EXPECT_FALSE(fixture.alert->isVisible());
    // The button has the same effect as hide: the one request made by show is cancelled.
    EXPECT_EQ(fixture.attention->cancelled, std::vector<int>{1});
}

}  // namespace
}  // namespace kldclassic
