/*
 * Drives the smart-group editor through its real widgets, with keys, button clicks and menu
 * choices, and checks the rules, the OK button and the window frame that come out. The fixture
 * gives each test a fresh window controller; most tests first load it with updateWithSmartGroup
 * and only then take hold of rows. The expected frames rest on a top edge at 729 and rows of 30
 * points. The last two tests leave the fixture: one answers openSmartGroupEditor from inside its
 * modal run, the other applies answers to a groups manager.
 */
#include <gtest/gtest.h>

#include <AppKit/Geometry.h>
#include <AppKit/Sheet.h>
#include <CoreFoundation/CFNotificationCenter.h>
#include <KLDCommonLib/KLDSmartGroupsManager.h>

#include <QApplication>
#include <QComboBox>
#include <QImage>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "KLDSmartGroupRuleNotifications.h"
#include "KLDSmartGroupRulesView.h"
#include "KLDSmartGroupWindowController.h"
#include "KLDWidgets/KLDSmartGroupEditor.h"
#include "TestApplication.h"

namespace kld {

namespace {

using Rule = KLDSmartGroupRule;

class SmartGroupEditorTest : public ::testing::Test {
protected:
    // Asks the view afresh on every call, because inserting or removing a rule shifts the indexes.
    // A test that has to follow one particular row keeps the returned pointer instead.
    KLDSmartGroupRuleControl* Row(std::size_t index) const { return editor.rulesView()->rowAtIndex(index); }
    appkit::Rect WindowFrame() const { return appkit::Frame(editor.window()); }
    void Choose(QComboBox* popUp, int tag)
    {
        const int index = popUp->findData(tag);
        // A tag that the menu lacks ends only this helper; the calling test goes on with the
        // failure recorded.
        ASSERT_GE(index, 0);
        popUp->setCurrentIndex(index);
        // Qt emits activated only for a choice made by the user, so setCurrentIndex alone would
        // not look like one to code listening for that signal.
        emit popUp->activated(index);
    }
    // The widgets Tab reaches from the name field, until it comes back.
    std::vector<QWidget*> TabOrder()
    {
        // Keyboard focus needs an active window, so the window is shown and waited for before the
        // name field takes the focus.
        editor.window()->show();
        editor.window()->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(editor.window()));
        editor.nameField()->setFocus();
        std::vector<QWidget*> order{QApplication::focusWidget()};
        // The bound ends the walk if the focus never comes back to the name field, for instance
        // when Tab is caught in a loop among later widgets.
        for (int i = 0; i < 100; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            if (QApplication::focusWidget() == order.front())
                break;
            order.push_back(QApplication::focusWidget());
        }
        return order;
    }
    // Spells out the order a user expects: name, match menu, each row from left to right, then the
    // buttons.
    std::vector<QWidget*> ExpectedOrder() const
    {
        std::vector<QWidget*> order{editor.nameField(), editor.matchPopUp()};
        for (std::size_t i = 0; i < editor.rulesView()->numberOfRows(); ++i) {
            KLDSmartGroupRuleControl* row = Row(i);
            order.push_back(row->propertyPopUp());
            order.push_back(row->criterionPopUp());
            // A row shows either its text field or its value type menu, never both, so Tab meets
            // just the one that fits the rule.
            order.push_back(row->rule()->valueType() == Rule::kText ? static_cast<QWidget*>(row->valueField())
                                                                    : row->valueTypePopUp());
            order.push_back(row->removeButton());
            order.push_back(row->insertButton());
        }
        order.push_back(editor.cancelButton());
        // Qt passes over disabled widgets when Tab moves the focus, so OK belongs here only while
        // it is on.
        if (editor.okButton()->isEnabled())
            order.push_back(editor.okButton());
        return order;
    }

    QApplication& application = TestApplication();  // before the editor's widgets
    KLDSmartGroupWindowController editor;
};

// A connection type rule between two text rules, so that both kinds of row are covered, with a
// match style that differs from the default of all.
KLDSmartGroup ThreeRules()
{
    return KLDSmartGroup("Lab",
                         {Rule::withValue(Rule::kName, Rule::kContains, "lab"),
                          Rule::withValueType(Rule::kConnectionType, Rule::kIs, Rule::kUSB),
                          Rule::withValue(Rule::kAddress, Rule::kEndsWith, ".local")},
                         KLDSmartGroup::kMatchAny);
}

TEST_F(SmartGroupEditorTest, ANewGroupOpensWithTheDefaultNameOneEmptyRuleAndOKOff)
{
    editor.updateWithSmartGroup(nullptr);
    // The tests' bundle has no texts: the key stands for its text.
    EXPECT_EQ(editor.nameField()->text(), QStringLiteral("kSmartGroupDefaultName"));
    EXPECT_EQ(editor.smartGroupRules(), std::vector<Rule>{Rule()});
    EXPECT_EQ(editor.matchStyle(), KLDSmartGroup::kMatchAll);
    ASSERT_EQ(editor.rulesView()->numberOfRows(), 1u);
    EXPECT_FALSE(editor.okButton()->isEnabled());

    // Each keystroke reaches the rule; a value makes the rule usable.
    QTest::keyClicks(Row(0)->valueField(), QStringLiteral("Q"));
    EXPECT_EQ(editor.smartGroupRules()[0].value(), "Q");
    EXPECT_TRUE(editor.okButton()->isEnabled());
    QTest::keyClicks(Row(0)->valueField(), QStringLiteral("uen"));
    EXPECT_EQ(editor.smartGroupRules()[0].value(), "Quen");

    // A blank name, or a blank value, turns it off again.
    editor.nameField()->selectAll();
    QTest::keyClicks(editor.nameField(), QStringLiteral(" \t "));
    EXPECT_FALSE(editor.okButton()->isEnabled());
    EXPECT_EQ(editor.smartGroupName(), "");
    // The typing goes on after the blanks already in the field and ends with one more, so the name
    // has to be trimmed at both ends to read "Discs".
    QTest::keyClicks(editor.nameField(), QStringLiteral("Discs "));
    EXPECT_TRUE(editor.okButton()->isEnabled());
    EXPECT_EQ(editor.smartGroupName(), "Discs");
    // The name is good at this point, so the blank value alone has to turn OK off.
    Row(0)->valueField()->selectAll();
    QTest::keyClicks(Row(0)->valueField(), QStringLiteral(" "));
    EXPECT_FALSE(editor.okButton()->isEnabled());
}

TEST_F(SmartGroupEditorTest, AGroupShowsCopiesOfItsRulesAndOKWaitsForAChange)
{
    const KLDSmartGroup group = ThreeRules();
    editor.updateWithSmartGroup(&group);
    EXPECT_EQ(editor.nameField()->text(), QStringLiteral("Lab"));
    EXPECT_EQ(editor.smartGroupRules(), group.rules());
    EXPECT_EQ(editor.matchPopUp()->currentData().toInt(), KLDSmartGroup::kMatchAny);
    EXPECT_FALSE(editor.okButton()->isEnabled());
    // The new match style is taken over at once yet leaves OK off; the keystroke in a rule further
    // down is what turns it on.
    Choose(editor.matchPopUp(), KLDSmartGroup::kMatchAll);
    EXPECT_EQ(editor.matchStyle(), KLDSmartGroup::kMatchAll);
    EXPECT_FALSE(editor.okButton()->isEnabled());
    QTest::keyClicks(Row(0)->valueField(), QStringLiteral("s"));
    EXPECT_TRUE(editor.okButton()->isEnabled());
    EXPECT_EQ(group.rules()[0].value(), "lab");  // the group's own rules stay

    // A stored group with codes no menu offers still opens.
    const KLDSmartGroup odd("Odd", {Rule::withValueType(7, 9, 11), Rule::withValue(Rule::kName, 42, "x")}, 5);
    editor.updateWithSmartGroup(&odd);
    // The codes 7, 9, 11 and 42 and the style 5 must come back unchanged: opening a group may not
    // replace a code by the nearest entry of a menu.
    EXPECT_EQ(editor.smartGroupRules(), odd.rules());
    EXPECT_EQ(editor.matchStyle(), 5);
}

TEST_F(SmartGroupEditorTest, TheWindowGrowsDownwardsByARowPerRule)
{
    const KLDSmartGroup one("One", {Rule::withValue(Rule::kName, Rule::kIs, "a")}, 0);
    const KLDSmartGroup three = ThreeRules();
    // The frames follow from the fixed top edge: 519 + 210 and 459 + 270 both make 729. The scroll
    // height is 30 points a row and 2 more, so one row gives 32 and three give 92.
    const struct {
        const KLDSmartGroup* group;
        appkit::Rect window;
        double scrollHeight;
    } cases[] = {
        {nullptr, appkit::MakeRect(380, 519, 650, 210), 32},
        {&one, appkit::MakeRect(380, 519, 650, 210), 32},
        {&three, appkit::MakeRect(380, 459, 650, 270), 92},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.group ? c.group->name() : "new");
        // One editor runs through all the cases, so each frame is reached from the one before: the
        // last case has to grow the window from one row to three.
        editor.updateWithSmartGroup(c.group);
        EXPECT_EQ(WindowFrame(), c.window) << appkit::StringFromRect(WindowFrame()).toStdString();
        EXPECT_EQ(editor.scrollViewFrame().size.height, c.scrollHeight);
        // The controller keeps its own record of the scroll frame, so the real widget is checked
        // beside it.
        EXPECT_EQ(editor.scrollView()->height(), static_cast<int>(c.scrollHeight));
        EXPECT_FALSE(editor.hasVerticalScroller());
        EXPECT_EQ(editor.rulesView()->height(), 30 * static_cast<int>(editor.smartGroupRules().size()));
        // The rule list stands 60 points over the window's bottom edge.
        EXPECT_EQ(editor.scrollView()->geometry().bottom() + 1, editor.window()->height() - 60);
    }
    // Adding a rule grows it by a row, removing one shrinks it again; the
    // top edge stays at 729.
    Row(1)->insertButton()->click();
    // Four rows: the height goes from 270 to 300 and the lower edge from 459 to 429.
    EXPECT_EQ(WindowFrame(), appkit::MakeRect(380, 429, 650, 300));
    // Index 0 serves twice because the rows move up after a removal. Two rows remain, 60 points
    // less than four: 300 - 60 = 240, and 429 + 60 = 489.
    Row(0)->removeButton()->click();
    Row(0)->removeButton()->click();
    EXPECT_EQ(WindowFrame(), appkit::MakeRect(380, 489, 650, 240));
    EXPECT_EQ(editor.smartGroupRules().size(), 2u);
}

TEST_F(SmartGroupEditorTest, RulesAddedNearTheScreensBottomScroll)
{
    editor.updateWithSmartGroup(nullptr);
    // Puts the lower edge at 70, leaving room for two more rows: 70 - 30 = 40, then 10. A third
    // would take the edge to -20, below the screen.
    appkit::SetFrame(editor.window(), appkit::MakeRect(380, 70, 650, 210));
    const struct {
        std::size_t rules;
        double y, height;
        bool scroller;
    } adding[] = {
        {2, 40, 240, false},
        {3, 10, 270, false},
        // Within a row of the bottom: the list scrolls, the window stays.
        {4, 10, 270, true},
        {5, 10, 270, true},
    };
    for (const auto& step : adding) {
        SCOPED_TRACE(step.rules);
        Row(editor.rulesView()->numberOfRows() - 1)->insertButton()->click();
        ASSERT_EQ(editor.smartGroupRules().size(), step.rules);
        EXPECT_EQ(WindowFrame(), appkit::MakeRect(380, step.y, 650, step.height));
        EXPECT_EQ(editor.hasVerticalScroller(), step.scroller);
    }
    // The view keeps its full height of five rows, 5 * 30 = 150, while the window stays at three;
    // the part that does not fit is what scrolls.
    EXPECT_EQ(editor.rulesView()->height(), 150);
    EXPECT_GT(editor.rulesView()->height(), editor.scrollView()->viewport()->height());
    // Removing rules: the scroller goes once every row shows again.
    Row(0)->removeButton()->click();
    EXPECT_TRUE(editor.hasVerticalScroller());
    // Four rows take 120 points and do not fit in a list with room for three, so the scroller was
    // still there. This removal leaves 90 points, which fit, and the window keeps its 270 because
    // it never grew beyond three rows.
    Row(0)->removeButton()->click();
    EXPECT_FALSE(editor.hasVerticalScroller());
    EXPECT_EQ(WindowFrame(), appkit::MakeRect(380, 10, 650, 270));
}

TEST_F(SmartGroupEditorTest, ARowSwitchesBetweenTextAndConnectionType)
{
    // Starts with a criterion that connection types do not offer. The switch to a connection type
    // replaces it by "is", and the way back to text ends at "contains", not at the criterion the
    // rule began with.
    const KLDSmartGroup group("Lab", {Rule::withValue(Rule::kName, Rule::kEndsWith, "")}, 0);
    editor.updateWithSmartGroup(&group);
    // The same control serves the rule through all the switches below, so one pointer is enough.
    KLDSmartGroupRuleControl* row = Row(0);
    QTest::keyClicks(row->valueField(), QStringLiteral("lab"));
    // isVisibleTo asks whether the menu would show if its row did, which works here although the
    // window is never opened.
    EXPECT_FALSE(row->valueTypePopUp()->isVisibleTo(row));

    Choose(row->propertyPopUp(), Rule::kConnectionType);
    EXPECT_TRUE(row->valueTypePopUp()->isVisibleTo(row));
    EXPECT_FALSE(row->valueField()->isVisibleTo(row));
    EXPECT_EQ(row->valueTypePopUp()->currentData().toInt(), Rule::kUSB);
    EXPECT_EQ(row->valueTypePopUp()->currentText(), QStringLiteral("kSmartGroupRuleValueTypeUSB"));
    // The two criteria are "is" and "is not"; a text property has six.
    EXPECT_EQ(row->criterionPopUp()->count(), 2);
    EXPECT_EQ(row->criterionPopUp()->currentData().toInt(), Rule::kIs);
    // The text stays with the rule, for when it tests text again.
    Rule connection = Rule::withValueType(Rule::kConnectionType, Rule::kIs, Rule::kUSB);
    // A rule made from a value type starts without this text, so it is added before the two rules
    // are compared whole.
    connection.setValue("lab");
    EXPECT_EQ(*row->rule(), connection);
    EXPECT_TRUE(editor.okButton()->isEnabled());

    Choose(row->valueTypePopUp(), Rule::kBonjour);
    Choose(row->criterionPopUp(), Rule::kIsNot);
    EXPECT_EQ(row->rule()->valueType(), Rule::kBonjour);
    EXPECT_EQ(row->rule()->criterion(), Rule::kIsNot);

    Choose(row->propertyPopUp(), Rule::kName);
    EXPECT_TRUE(row->valueField()->isVisibleTo(row));
    EXPECT_FALSE(row->valueTypePopUp()->isVisibleTo(row));
    EXPECT_EQ(row->valueField()->text(), QStringLiteral("lab"));
    EXPECT_EQ(row->criterionPopUp()->count(), 6);
    EXPECT_EQ(row->criterionPopUp()->currentData().toInt(), Rule::kContains);
    EXPECT_EQ(*row->rule(), Rule::withValue(Rule::kName, Rule::kContains, "lab"));
}

TEST_F(SmartGroupEditorTest, TabGoesThroughEveryRowAfterAnInsertAndARemoval)
{
    const KLDSmartGroup group = ThreeRules();
    editor.updateWithSmartGroup(&group);
    // The pointers name the controls themselves, which lets the test tell a row that moved from a
    // row that was rebuilt.
    const std::vector<KLDSmartGroupRuleControl*> before{Row(0), Row(1), Row(2)};

    // A rule after the first: the second and third rows move down a row.
    before[0]->insertButton()->click();
    ASSERT_EQ(editor.rulesView()->numberOfRows(), 4u);
    EXPECT_EQ(Row(2), before[1]);
    // Rows are placed from the top of the view downwards, each at its index times 30: the new row
    // at 30, the old second at 60, the old third at 90.
    EXPECT_EQ(Row(1)->geometry(), QRect(0, 30, 610, 30));
    EXPECT_EQ(before[1]->geometry(), QRect(0, 60, 610, 30));
    EXPECT_EQ(before[2]->geometry(), QRect(0, 90, 610, 30));
    EXPECT_EQ(editor.smartGroupRules()[1], Rule());
    EXPECT_EQ(TabOrder(), ExpectedOrder());

    // The middle row of three goes: the first row's plus leads to the
    // third row's property.
    Row(1)->removeButton()->click();
    // The click before took away the inserted row, which brought the old second row to index 1;
    // this one removes that row.
    Row(1)->removeButton()->click();
    ASSERT_EQ(editor.rulesView()->numberOfRows(), 2u);
    EXPECT_EQ(Row(1), before[2]);
    EXPECT_EQ(before[2]->geometry(), QRect(0, 30, 610, 30));
    const std::vector<QWidget*> order = TabOrder();
    EXPECT_EQ(order, ExpectedOrder());
    const auto plus = std::find(order.begin(), order.end(), before[0]->insertButton());
    ASSERT_NE(plus, order.end());
    // The widgets of the removed row stood between these two in the chain. A link left pointing at
    // them would lead Tab astray or end the walk early.
    EXPECT_EQ(*(plus + 1), before[2]->propertyPopUp());
}

TEST_F(SmartGroupEditorTest, OnlyItsOwnRulesAreInsertedAfterOrRemoved)
{
    editor.updateWithSmartGroup(nullptr);
    // Equal in value to the editor's own empty rule but a different object, so the notifications
    // below have an effect only if rules are matched by value instead of by identity.
    const Rule stranger;
    KLDPostSmartGroupRuleNotification(KLDSmartGroupRuleWillInsertAfterRuleNotification(), nullptr, &stranger);
    // Without a rule in the notification there is no place to insert after, and nothing is
    // inserted.
    KLDPostSmartGroupRuleNotification(KLDSmartGroupRuleWillInsertAfterRuleNotification(), nullptr);
    EXPECT_EQ(editor.smartGroupRules().size(), 1u);
    // The last rule stays.
    Row(0)->removeButton()->click();
    EXPECT_EQ(editor.smartGroupRules().size(), 1u);
    EXPECT_EQ(WindowFrame(), appkit::MakeRect(380, 519, 650, 210));
    Row(0)->insertButton()->click();
    // The editor holds two rules by now, so the stranger is refused for being unknown and not
    // because a last rule has to stay.
    KLDPostSmartGroupRuleNotification(KLDSmartGroupRuleWillRemoveNotification(), nullptr, &stranger);
    EXPECT_EQ(editor.smartGroupRules().size(), 2u);
    EXPECT_EQ(WindowFrame(), appkit::MakeRect(380, 489, 650, 240));
}

TEST_F(SmartGroupEditorTest, TheRulesAreStripedAndFramedOnlyWhenAlone)
{
    QPalette colours;
    colours.setColor(QPalette::Base, QColor(250, 240, 230));
    colours.setColor(QPalette::AlternateBase, QColor(200, 220, 240));
    for (bool alone : {true, false}) {
        SCOPED_TRACE(alone);
        KLDSmartGroupRulesView standalone;
        KLDSmartGroupRulesView* view = alone ? &standalone : editor.rulesView();
        if (alone) {
            // Two rows are needed, since the pixels at height 45 lie in the second one.
            standalone.insertSmartGroupRule(std::make_shared<Rule>(), 0);
            standalone.insertSmartGroupRule(std::make_shared<Rule>(), 1);
        } else {
            // The group ends with this block while the editor is still used after it, which works
            // because the editor holds copies of the rules.
            const KLDSmartGroup group = ThreeRules();
            editor.updateWithSmartGroup(&group);
        }
        // Two colours of the test's own keep the result independent of the platform's theme.
        view->setPalette(colours);
        const QImage image = view->grab().toImage();
        // Right of the plus buttons: the rows' own background.
        EXPECT_EQ(image.pixelColor(600, 15), colours.color(QPalette::Base));
        // Heights 15 and 45 are the middles of the first and second rows of 30 points, away from
        // their borders.
        EXPECT_EQ(image.pixelColor(600, 45), colours.color(QPalette::AlternateBase));
        // The frame is a dark grey line at the left edge, so the pixel at x 0 tells whether it was
        // drawn.
        EXPECT_EQ(image.pixelColor(0, 45) == QColor(Qt::darkGray), alone);
    }
}

// The observer pointer is the counter itself, so each test can count in a local variable.
void CountFinish(CFNotificationCenterRef, void* observer, CFStringRef, const void*, CFDictionaryRef)
{
    ++*static_cast<int*>(observer);
}

TEST_F(SmartGroupEditorTest, AsASheetOKPostsTheFinishAndEndsTheSheet)
{
    int finished = 0;
    // Passing the editor as the object lets through only the notifications that this controller
    // posts.
    CFNotificationCenterAddObserver(CFNotificationCenterGetLocalCenter(), &finished, CountFinish,
                                    CFSTR("KLDSmartGroupWindowDidFinishNotification"), &editor,
                                    CFNotificationSuspensionBehaviorDeliverImmediately);
    QWidget parent;
    parent.show();
    editor.updateWithSmartGroup(nullptr);
    editor.showWindowModalForWindow(&parent);
    EXPECT_EQ(appkit::AttachedSheet(&parent), editor.window());
    EXPECT_TRUE(editor.window()->isVisible());
    editor.cancel();
    EXPECT_EQ(finished, 0);
    EXPECT_EQ(appkit::AttachedSheet(&parent), nullptr);
    EXPECT_FALSE(editor.window()->isVisible());

    // A cancelled editor can be shown again as it stands, without loading a group anew.
    editor.showWindowModalForWindow(&parent);
    editor.ok();
    EXPECT_EQ(finished, 1);
    EXPECT_EQ(appkit::AttachedSheet(&parent), nullptr);
    // The window is nobody's sheet any more: it outlives the parent.
    EXPECT_EQ(editor.window()->parentWidget(), nullptr);
    // The centre holds the bare address of a local variable, so the observer has to go before the
    // test returns.
    CFNotificationCenterRemoveEveryObserver(CFNotificationCenterGetLocalCenter(), &finished);
}

// The entry point, answered from inside its modal run.
struct EditorRun {
    bool confirmed = false;
    int answers = 0;
    KLDSmartGroupEditorAnswer answer;
};

// Opens the editor, types into the last rule and presses a button. The call that opens it blocks
// until the window closes, so the typing and pressing are queued beforehand.
EditorRun OpenAndPress(QWidget* parent, KLDSmartGroupRef group, const QString& value, bool pressOK)
{
    EditorRun run;
    // A timer of zero fires once the modal run starts handling events. Capturing by reference
    // holds, since the locals live until that run is over.
    QTimer::singleShot(0, [&] {
        QWidget* window = QApplication::activeModalWidget();
        ASSERT_NE(window, nullptr);
        // The name field comes earlier among the children, so the last line edit is the value
        // field of the last row. With the three rules, typing "s" there makes ".locals".
        auto* field = window->findChildren<QLineEdit*>().back();
        QTest::keyClicks(field, value);
        window->findChild<QPushButton*>(pressOK ? QStringLiteral("ok") : QStringLiteral("cancel"))->click();
    });
    run.confirmed = openSmartGroupEditor(parent, std::move(group), [&](const KLDSmartGroupEditorAnswer& answer) {
        // Counted rather than flagged, so that a second answer to one OK would show.
        ++run.answers;
        run.answer = answer;
    });
    return run;
}

TEST(SmartGroupEditorEntryTest, OKAnswersOnceAndCancelNever)
{
    TestApplication();
    QWidget parent;
    const EditorRun cancelled = OpenAndPress(&parent, nullptr, QStringLiteral("Quenby"), false);
    EXPECT_FALSE(cancelled.confirmed);
    EXPECT_EQ(cancelled.answers, 0);

    const EditorRun made = OpenAndPress(&parent, nullptr, QStringLiteral("Quenby"), true);
    EXPECT_TRUE(made.confirmed);
    EXPECT_EQ(made.answers, 1);
    EXPECT_EQ(made.answer.name, "kSmartGroupDefaultName");
    // Only the value was typed; "model" and "contains" are what an empty rule starts with.
    EXPECT_EQ(made.answer.rules, std::vector<Rule>{Rule::withValue(Rule::kModel, Rule::kContains, "Quenby")});
    // A null edited group marks the answer as a new group and not a change to an existing one.
    EXPECT_EQ(made.answer.editedGroup, nullptr);

    auto group = std::make_shared<KLDSmartGroup>(ThreeRules());
    const EditorRun edited = OpenAndPress(&parent, group, QStringLiteral("s"), true);
    // The answer names the very object that was passed in, which lets the caller find the group to
    // replace.
    EXPECT_EQ(edited.answer.editedGroup, group);
    EXPECT_EQ(edited.answer.matchStyle, KLDSmartGroup::kMatchAny);
    EXPECT_EQ(edited.answer.rules.back().value(), ".locals");
    // The edit lives in the answer alone; the group keeps its rules until an answer is applied.
    EXPECT_EQ(group->rules().back().value(), ".local");
}

TEST(SmartGroupEditorEntryTest, AnswersGetNamesNoOtherGroupHas)
{
    // An empty preferences folder: the manager starts without groups.
    char folder[] = "/tmp/smartgroupeditor.XXXXXX";
    // mkdtemp writes the final name over the X's, so the template has to be a writable array and
    // not a literal.
    ASSERT_NE(mkdtemp(folder), nullptr);
    // The variable is set only around the manager's construction and does not reach the tests that
    // run later in this process.
    setenv("XDG_CONFIG_HOME", folder, 1);
    KLDSmartGroupsManager manager("trv.test.smartgroupeditor");
    unsetenv("XDG_CONFIG_HOME");
    rmdir(folder);
    ASSERT_EQ(manager.numberOfSmartGroups(), 0u);
    const std::vector<Rule> rules{Rule::withValue(Rule::kName, Rule::kContains, "lab")};
    // The same name is asked for three times: the first stays plain, and the others get the lowest
    // number not yet used.
    for (const char* expected : {"Lab", "Lab 1", "Lab 2"}) {
        const KLDSmartGroupRef made = KLDApplySmartGroupEditorAnswer(manager, {"Lab", rules, 0, nullptr});
        ASSERT_NE(made, nullptr);
        EXPECT_EQ(made->name(), expected);
    }
    ASSERT_EQ(manager.numberOfSmartGroups(), 3u);

    // The edits run in order on the groups Lab, Lab 1 and Lab 2. The third asks for "Lab" and gets
    // 3, because Lab 2 still counts as used although it is the name of the very group being
    // edited.
    const struct {
        std::size_t edited;
        const char* name;
        const char* expected;
    } edits[] = {
        {0, "Lab", "Lab"},      // its own name
        {1, "Lab 1", "Lab 1"},  // its own numbered name
        {2, "Lab", "Lab 3"},    // another's: the first number free
        {2, "Discs", "Discs"},
    };
    for (const auto& edit : edits) {
        SCOPED_TRACE(edit.name);
        // Fetched again for every edit, since an edit puts a new object in the group's place and
        // the old one is no longer managed.
        const KLDSmartGroupRef before = manager.smartGroupAtIndex(edit.edited);
        const KLDSmartGroupRef made = KLDApplySmartGroupEditorAnswer(manager, {edit.name, rules, 1, before});
        ASSERT_NE(made, nullptr);
        EXPECT_NE(made, before);
        EXPECT_EQ(made->name(), edit.expected);
        // The new object takes the old one's index, so the order of the groups and their number
        // stay as they were.
        EXPECT_EQ(manager.smartGroupAtIndex(edit.edited), made);
        EXPECT_EQ(manager.numberOfSmartGroups(), 3u);
    }
    // A group no longer managed: nothing.
    const auto gone = std::make_shared<KLDSmartGroup>("Gone", rules, 0);
    // The group exists but was never added to this manager, so there is nothing to replace, and it
    // is not added as a new group either.
    EXPECT_EQ(KLDApplySmartGroupEditorAnswer(manager, {"Gone", rules, 0, gone}), nullptr);
    EXPECT_EQ(manager.numberOfSmartGroups(), 3u);
}

}  // namespace

}  // namespace kld
