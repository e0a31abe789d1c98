// Geometry, keys, menus, toolbars, item models, formatters and value
// transformers of the layer, offscreen.
#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QTest>
#include <QTreeView>

#include <memory>
#include <vector>

#include "AppKit/DataSource.h"
#include "AppKit/Geometry.h"
#include "AppKit/Keys.h"
#include "AppKit/Menu.h"
#include "AppKit/NSFormatter.h"
#include "AppKit/NSToolbar.h"
#include "AppKit/NSUserDefaults.h"
#include "AppKit/NSValueTransformer.h"
#include "AppKit/OutlineAutosave.h"
#include "TestApplication.h"

namespace {

using appkit::MakeRect;

TEST(ViewsTest, FramesAreWrittenWithYUpwards) {
  TestApplication();
  QWidget parent;
  parent.resize(400, 300);
  QWidget child(&parent);
  appkit::SetFrame(&child, MakeRect(10, 20, 100, 50));
  // The frame's y runs from the parent's bottom to the child's bottom, Qt's from top to top: 300 -
  // 20 - 50 = 230.
  EXPECT_EQ(child.geometry(), QRect(10, 230, 100, 50)) << "20 above the parent's bottom";
  EXPECT_EQ(appkit::Frame(&child), MakeRect(10, 20, 100, 50));
  EXPECT_EQ(appkit::ToQtRect(MakeRect(0, 0, 10, 10), 100), QRect(0, 90, 10, 10));
  EXPECT_EQ(appkit::RectFromString(appkit::StringFromRect(MakeRect(1.5, -2, 3, 4))), MakeRect(1.5, -2, 3, 4));
  // A text with a number missing gives the zero rectangle, not one filled in part.
  EXPECT_EQ(appkit::RectFromString("{{1, 2}, {3}}"), appkit::Rect{});

  // A window's frame is on the main screen, from its bottom left.
  QWidget window;
  window.show();
  const appkit::Rect screen = appkit::MainScreenFrame();
  appkit::SetFrame(&window, MakeRect(100, 50, 300, 200));
  EXPECT_EQ(appkit::Frame(&window), MakeRect(100, 50, 300, 200));
  // QRect::bottom() is top + height - 1, hence the last 1: on a screen 600 high, a frame 50 above
  // the bottom ends at row 549.
  EXPECT_EQ(window.frameGeometry().bottom(), static_cast<int>(screen.size.height) - 50 - 1);
  // The point is the top left corner and the size is kept, so the origin's y becomes 400 - 200 =
  // 200.
  appkit::SetFrameTopLeftPoint(&window, appkit::Point{20, 400});
  EXPECT_EQ(appkit::Frame(&window), MakeRect(20, 200, 300, 200));
  const appkit::Point corner = appkit::PointFromString(appkit::StringFromPoint(appkit::Point{20, 400.5}));
  EXPECT_EQ(corner.x, 20);
  EXPECT_EQ(corner.y, 400.5);
  EXPECT_EQ(appkit::PointFromString("{20}").x, 0);
}

TEST(ViewsTest, KeyCodesAndModifiersBecomeQts) {
  const struct {
    unsigned short code;
    int key;
  } keys[] = {{51, Qt::Key_Backspace}, {117, Qt::Key_Delete}, {36, Qt::Key_Return}, {53, Qt::Key_Escape},
              {123, Qt::Key_Left},     {126, Qt::Key_Up},     {49, Qt::Key_Space},  {0, Qt::Key_unknown}};
  // Each pair is checked both ways. Code 0 gives Key_unknown, which names no key to make an event
  // of, so the way back is skipped for it.
  for (const auto& k : keys) {
    EXPECT_EQ(appkit::QtKeyForKeyCode(k.code), k.key) << k.code;
    if (k.key != Qt::Key_unknown) {
      QKeyEvent event(QEvent::KeyPress, k.key, Qt::NoModifier);
      EXPECT_EQ(appkit::KeyCodeOfEvent(event), k.code);
    }
  }
  EXPECT_EQ(appkit::ToQtModifiers(appkit::NSCommandKeyMask | appkit::NSAlternateKeyMask),
            Qt::ControlModifier | Qt::AltModifier);
  EXPECT_EQ(appkit::FromQtModifiers(Qt::ControlModifier | Qt::ShiftModifier),
            appkit::NSCommandKeyMask | appkit::NSShiftKeyMask);
  EXPECT_EQ(appkit::KeyEquivalent("q"), QKeySequence("Ctrl+Q"));
  // A capital letter adds Shift to the default Command mask: "N" gives Ctrl+Shift+N where "q"
  // gives Ctrl+Q.
  EXPECT_EQ(appkit::KeyEquivalent("N"), QKeySequence("Ctrl+Shift+N"));
  EXPECT_EQ(appkit::KeyEquivalent("f", appkit::NSCommandKeyMask | appkit::NSAlternateKeyMask),
            QKeySequence("Ctrl+Alt+F"));
}

TEST(ViewsTest, MenuItemsByTagValidatedBeforeTheMenuShows) {
  TestApplication();
  QMenu menu;
  int chosen = 0;
  menu.addSeparator();
  QAction* refresh = appkit::AddMenuItem(
      &menu, "Refresh", [&] { chosen = -101; }, "r", appkit::NSCommandKeyMask, -101);
  appkit::AddMenuItem(
      &menu, "Remove", [&] { chosen = -102; }, {}, 0, -102);
  EXPECT_EQ(refresh->shortcut(), QKeySequence("Ctrl+R"));
  // The separator counts as item 0 and Refresh as 1, so Remove is at 2.
  EXPECT_EQ(appkit::IndexOfItemWithTag(&menu, -102), 2);
  EXPECT_EQ(appkit::ItemWithTag(&menu, -101), refresh);
  EXPECT_EQ(appkit::ItemWithTag(&menu, 7), nullptr);
  appkit::SetMenuValidator(&menu, [](QAction* item) { return appkit::Tag(item) != -102; });
  // The signal is emitted by hand, as the menu is never opened; it makes the validator run, and
  // the validator's answer becomes the item's enabled state.
  emit menu.aboutToShow();
  EXPECT_TRUE(refresh->isEnabled());
  EXPECT_FALSE(appkit::ItemWithTag(&menu, -102)->isEnabled());
  // trigger() does nothing on a disabled action, so this also shows that Refresh stayed enabled.
  refresh->trigger();
  EXPECT_EQ(chosen, -101);
}

TEST(ViewsTest, ToolbarItemsByIdentifier) {
  TestApplication();
  appkit::NSToolbar toolbar("DeviceWindowToolbar");
  int pressed = 0;
  toolbar.insertItem("Refresh", "Refresh", {}, [&] { ++pressed; });
  toolbar.insertItem("Search", "Search", {}, {});
  toolbar.insertItem("Devices", "Devices", {}, {}, 0);
  // An identifier stays unique: inserting it again answers the item already there and adds none.
  EXPECT_EQ(toolbar.insertItem("Refresh", "again", {}, {}), toolbar.itemWithIdentifier("Refresh"));
  EXPECT_EQ(toolbar.itemIdentifiers(), (QStringList{"Devices", "Refresh", "Search"}));
  toolbar.itemWithIdentifier("Refresh")->trigger();
  EXPECT_EQ(pressed, 1);
  toolbar.setDisplayMode(appkit::NSToolbarDisplayModeLabelOnly);
  EXPECT_EQ(toolbar.toolButtonStyle(), Qt::ToolButtonTextOnly);
  toolbar.removeItem("Search");
  EXPECT_EQ(toolbar.itemIdentifiers(), (QStringList{"Devices", "Refresh"}));
}

// Two groups of devices: "Printers" with two, "Smart" with none.
struct Tree : appkit::NSOutlineViewDataSource, appkit::NSTableViewDataSource, appkit::NSOutlinePersistence {
  struct Node {
    QString name;
    std::vector<Node*> children;
  };
  // The nodes hold plain pointers to members of the same Tree, so a copy of a Tree would still
  // point into the first one; the tests keep one Tree in place for as long as its models live.
  Node a{"A", {}}, b{"B", {}}, printers{"Printers", {&a, &b}}, smart{"Smart", {}};
  std::vector<Node*> groups{&printers, &smart};
  int numberOfChildren(void* item) const override {
    // A null item stands for the root, whose children are the groups.
    return item ? static_cast<int>(static_cast<Node*>(item)->children.size()) : static_cast<int>(groups.size());
  }
  void* child(int index, void* item) const override {
    return item ? static_cast<Node*>(item)->children.at(index) : groups.at(index);
  }
  bool isItemExpandable(void* item) const override { return !static_cast<Node*>(item)->children.empty(); }
  // The outline's overload takes an item and the table's a row; both answer for DisplayRole alone,
  // and an invalid QVariant means there is nothing to show.
  QVariant objectValue(const QString& column, void* item, int role) const override {
    if (role != Qt::DisplayRole) return {};
    return column == "name" ? QVariant(static_cast<Node*>(item)->name) : QVariant();
  }
  int numberOfRows() const override { return 2; }
  QVariant objectValue(const QString& column, int row, int role) const override {
    return role == Qt::DisplayRole ? QVariant(column + QString::number(row)) : QVariant();
  }
  bool isEditable(const QString& column, int) const override { return column == "value"; }
  bool setObjectValue(const QVariant& value, const QString&, int) override {
    edited = value.toString();
    return true;
  }
  QString persistentObjectForItem(void* item) const override { return static_cast<Node*>(item)->name; }
  QString edited;
};

TEST(ViewsTest, TablesAndOutlinesAskTheirDataSource) {
  TestApplication();
  Tree tree;
  // The first list holds the column identifiers passed to the data source, the second the titles
  // shown in the header.
  appkit::OutlineModel outline(&tree, {{"name"}, {"Name"}});
  QAbstractItemModelTester outlineTester(&outline, QAbstractItemModelTester::FailureReportingMode::Fatal);
  ASSERT_EQ(outline.rowCount(), 2);
  const QModelIndex printers = outline.index(0, 0);
  EXPECT_EQ(printers.data().toString(), "Printers");
  ASSERT_EQ(outline.rowCount(printers), 2);
  const QModelIndex b = outline.index(1, 0, printers);
  EXPECT_EQ(b.data().toString(), "B");
  EXPECT_EQ(outline.parent(b), printers);
  EXPECT_EQ(outline.indexOfItem(&tree.b), b);
  EXPECT_FALSE(outline.hasChildren(outline.index(1, 0))) << "a group without members";
  EXPECT_EQ(outline.headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(), "Name");
  // The source changes without a signal, so the model learns of it through reloadData. The index
  // of Printers is then asked for again, since one taken before the reload may no longer be valid.
  tree.printers.children.pop_back();
  outline.reloadData();
  EXPECT_EQ(outline.rowCount(outline.index(0, 0)), 1);

  appkit::TableModel table(&tree, {{"name", "value"}, {"Name", "Value"}});
  QAbstractItemModelTester tableTester(&table, QAbstractItemModelTester::FailureReportingMode::Fatal);
  EXPECT_EQ(table.rowCount(), 2);
  EXPECT_EQ(table.index(1, 1).data().toString(), "value1");
  EXPECT_FALSE(table.flags(table.index(0, 0)) & Qt::ItemIsEditable);
  EXPECT_TRUE(table.setData(table.index(0, 1), "new", Qt::EditRole));
  EXPECT_EQ(tree.edited, "new");
}

// The expanded groups of one outline come back in the next one.
TEST(ViewsTest, ExpandedRowsAreKeptUnderTheOutlinesAutosaveName) {
  TestApplication();
  Tree tree;
  // Smart gets a child so that it can be expanded too; otherwise collapsing it would prove
  // nothing.
  tree.smart.children.push_back(&tree.a);
  appkit::NSUserDefaults defaults(CFSTR("com.example.appkit-outline"));
  auto expanded = [&](QTreeView& view, appkit::OutlineModel& model) {
    QStringList names;
    for (int row = 0; row < model.rowCount(); ++row) {
      if (view.isExpanded(model.index(row, 0))) names << model.index(row, 0).data().toString();
    }
    return names;
  };
  {
    appkit::OutlineModel model(&tree, {{"name"}, {"Name"}});
    QTreeView view;
    view.setModel(&model);
    appkit::SetOutlineAutosaveName(&view, &model, &tree, "Devices", &defaults);
    EXPECT_TRUE(expanded(view, model).isEmpty()) << "nothing stored yet";
    // Both groups are expanded and one is collapsed again, so the stored list must follow
    // collapses as well as expansions: Printers alone is left.
    view.expand(model.index(0, 0));
    view.expand(model.index(1, 0));
    view.collapse(model.index(1, 0));
  }
  appkit::OutlineModel model(&tree, {{"name"}, {"Name"}});
  QTreeView view;
  view.setModel(&model);
  appkit::SetOutlineAutosaveName(&view, &model, &tree, "Devices", &defaults);
  EXPECT_EQ(expanded(view, model), QStringList{"Printers"});
  // A stored value that is not a list is ignored and leaves the rows collapsed.
  defaults.setObject(CFSTR("not a list"), CFSTR("NSOutlineView Items Other"));
  QTreeView other;
  other.setModel(&model);
  appkit::SetOutlineAutosaveName(&other, &model, &tree, "Other", &defaults);
  EXPECT_TRUE(expanded(other, model).isEmpty());
}

// Digits only, at most three (more are cut).
struct Digits : appkit::NSFormatter {
  QString stringForObjectValue(const QVariant& value) const override { return QString::number(value.toInt()); }
  bool getObjectValue(QVariant* value, const QString& text, QString* error) const override {
    bool ok = false;
    const int n = text.toInt(&ok);
    if (!ok) {
      *error = "not a number";
      return false;
    }
    *value = n;
    return true;
  }
  // Refuses a text with a non-digit and offers nothing in its place; refuses a longer run of
  // digits but offers its first three, so 1234 becomes 123.
  bool isPartialStringValid(const QString& partial, QString* replacement) const override {
    for (QChar c : partial) {
      if (!c.isDigit()) return false;
    }
    if (partial.size() > 3) *replacement = partial.left(3);
    return partial.size() <= 3;
  }
};

TEST(ViewsTest, FormattersCheckWhatIsTyped) {
  TestApplication();
  // Declared before the field, so the formatter outlives the field that uses it.
  Digits digits;
  QLineEdit field;
  appkit::SetFormatter(&field, &digits);
  // The keys arrive one at a time: 1 is taken, a is refused, 2 gives 12, b is refused, 3 gives
  // 123, and 4 makes 1234, which is cut back to 123.
  QTest::keyClicks(&field, "1a2b34");
  EXPECT_EQ(field.text(), "123");
  EXPECT_EQ(appkit::ObjectValue(&field).toInt(), 123);
  appkit::SetObjectValue(&field, 42);
  EXPECT_EQ(field.text(), "42");
  field.clear();
  EXPECT_FALSE(appkit::ObjectValue(&field).isValid());
}

struct Negate : appkit::NSValueTransformer {
  QVariant transformedValue(const QVariant& value) const override { return !value.toBool(); }
};

TEST(ViewsTest, ValueTransformersByName) {
  appkit::NSValueTransformer::setValueTransformer(std::make_shared<Negate>(), "TestNegate");
  appkit::NSValueTransformer* negate = appkit::NSValueTransformer::valueTransformerForName("TestNegate");
  ASSERT_NE(negate, nullptr);
  EXPECT_FALSE(negate->transformedValue(true).toBool());
  // Negate overrides the forward direction alone, and the base class answers no for the reverse.
  EXPECT_FALSE(negate->allowsReverseTransformation());
  // A null transformer takes the name out of the registry, which outlives this test, so that later
  // lookups no longer find it.
  appkit::NSValueTransformer::setValueTransformer(nullptr, "TestNegate");
  EXPECT_EQ(appkit::NSValueTransformer::valueTransformerForName("TestNegate"), nullptr);
}

}  // namespace
