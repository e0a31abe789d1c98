// The task grid by its geometry and its pixels: bands and their cells, the
// shading, the stretched last band, keyboard and mouse, the pressed look and
// the search marking on an injected clock; and the task area's message.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPixmap>
#include <QScrollArea>

#include <memory>
#include <string>
#include <vector>

#include "KLDIconGroupsView.h"
#include "KLDMessageView.h"
#include "TaskTestSupport.h"

namespace kld::utility {

namespace {

struct Recorder : KLDIconGroupsViewDelegate {
    std::vector<QString> opened;
    void iconGroupsViewDidActivateItem(KLDIconGroupsView*, const KLDIconGroupsViewItem& item) override
    {
        // The name is copied, so the record stays valid when the view gets other items. Comparing
        // the whole vector checks the number of openings as well as their order.
        opened.push_back(item.name);
    }
};

// Items "<group><index>" for groups given as (title, count); keywords are
// the item's name and "k<group>".
KLDIconGroupsViewItems Items(std::initializer_list<std::pair<const char*, int>> groups)
{
    auto items = std::make_shared<std::vector<KLDIconGroupsViewItem>>();
    QPixmap pixmap(32, 32);
    // A dark blue, whose qGray is 695 / 32 = 21, stands well apart from the band shades and from
    // white, so lightening and darkening can both be measured on it.
    pixmap.fill(QColor(0, 0, 139));
    for (const auto& [group, count] : groups) {
        for (int i = 0; i < count; ++i) {
            KLDIconGroupsViewItem item;
            item.group = group;
            // The index starts again for each pair, so a title given twice yields the same names
            // twice.
            item.name = QString("%1%2").arg(group).arg(i);
            item.icon = QIcon(pixmap);
            item.tooltip = item.name;
            item.keywords = {item.name, QString("k%1").arg(group)};
            items->push_back(item);
        }
    }
    return items;
}

// View coordinates serve directly as image pixels, which holds at a device pixel ratio of 1.
// Fractions are cut off, and the point must lie inside the image.
int Grey(const QImage& image, double x, double y)
{
    return qGray(image.pixel(static_cast<int>(x), static_cast<int>(y)));
}

// A view with its delegate, filled and laid out at a fixed width. Members are built in the order
// of declaration and destroyed in reverse, so the recorder outlives the view that refers to it.
struct Grid {
    Grid(KLDIconGroupsViewItems items, int width = 554)
    {
        TasksTestApplication();
        view.setDelegate(&recorder);
        // The height is a placeholder that setItems replaces with the height of the bands.
        view.resize(width, 10);
        view.setItems(std::move(items));
    }
    KLDIconCell* cell(const QString& name) const
    {
        // The first cell of that name is returned, and nullptr if there is none, so callers must
        // name an existing item before they use the result.
        for (KLDIconCell* c : view.sortedCells()) {
            if (c->item->name == name)
                return c;
        }
        return nullptr;
    }
    QImage image() { return view.grab().toImage(); }
    // The event is sent synchronously, so its effect can be checked on the next line. The buttons
    // argument is what remains held after the event: none for the release.
    void mouse(QEvent::Type type, QPointF at, Qt::MouseButtons buttons)
    {
        QMouseEvent event(type, at, view.mapToGlobal(at), Qt::LeftButton, buttons, Qt::NoModifier);
        QApplication::sendEvent(&view, &event);
    }
    void key(QEvent::Type type, int key, bool autoRepeat = false)
    {
        QKeyEvent event(type, key, Qt::NoModifier, key == Qt::Key_Space ? " " : "", autoRepeat);
        QApplication::sendEvent(&view, &event);
    }

    QApplication& application = TasksTestApplication();  // before any widget
    Recorder recorder;
    KLDIconGroupsView view;
};

TEST(IconGroupsView, BandsAndCellsAreLaidOutByTheCellWidth)
{
    // The numbers below rest on this width. Columns are 102 apart from x = 20, so five end at 528
    // and a sixth would end at 630, beyond 554.
    ASSERT_EQ(KLDIconCell::cellWidth(), 100);
    Grid g(Items({{"A", 7}, {"B", 3}}));
    // This refers to the view's own list, so after setItems further down it shows the new bands.
    const auto& groups = g.view.groups();
    ASSERT_EQ(groups.size(), 2u);
    EXPECT_EQ(groups[0]->itemsPerRow(), 5);
    EXPECT_EQ(groups[0]->rows, 2);
    EXPECT_EQ(groups[0]->columns, 5);
    // One row makes a band 112 high and each further row adds 78. Seven items in five columns need
    // two rows, hence 190, and with B's 112 the view is 302 high.
    EXPECT_EQ(groups[0]->bounds, QRectF(0, 0, 554, 190));
    EXPECT_EQ(groups[1]->bounds, QRectF(0, 190, 554, 112));
    // Rows are counted through all bands: A takes 0 and 1, so B starts at 2.
    EXPECT_EQ(groups[1]->firstRow, 2);
    EXPECT_EQ(g.view.height(), 302);
    EXPECT_EQ(g.cell("A0")->bounds, QRectF(20, 32, 100, 76));
    EXPECT_EQ(g.cell("A4")->bounds, QRectF(20 + 4 * 102, 32, 100, 76));
    EXPECT_EQ(g.cell("A5")->bounds, QRectF(20, 32 + 78, 100, 76));
    EXPECT_EQ(g.cell("B2")->bounds, QRectF(20 + 2 * 102, 190 + 32, 100, 76));
    EXPECT_EQ(g.view.numberOfRows(), 3);
    EXPECT_EQ(g.view.numberOfColumns(), 5);

    // An empty band still has one row.
    KLDIconGroup empty;
    empty.bounds = QRectF(0, 0, 554, 0);
    empty.updateItems();
    EXPECT_EQ(empty.bounds.height(), 112);
    EXPECT_EQ(empty.rows, 1);

    // One title in two places: one band, where it first occurs.
    auto mixed = std::make_shared<std::vector<KLDIconGroupsViewItem>>(*Items({{"A", 1}, {"B", 1}, {"A", 2}}));
    (*mixed)[2].name = "A-late";
    g.view.setItems(mixed);
    ASSERT_EQ(groups.size(), 2u);
    EXPECT_EQ(groups[0]->name, "A");
    EXPECT_EQ(groups[0]->cells.size(), 3u);
    std::vector<QString> order;
    for (KLDIconCell* c : g.view.sortedCells())
        order.push_back(c->item->name);
    EXPECT_EQ(order, (std::vector<QString>{"A0", "A-late", "A1", "B0"}));
}

TEST(IconGroupsView, BandsAreShadedInTurnAndTheLastStretchesWithoutALine)
{
    TasksTestApplication();
    // The three bands need 3 * 112 = 336, less than either target, so the last one must grow. At
    // 600 it becomes 600 - 224 = 376 high.
    for (bool adjust : {true, false}) {
        SCOPED_TRACE(adjust ? "stretched to the scroll view" : "stretched to the minimum height");
        QScrollArea scroll;
        // The frame is added on both sides so that the viewport is exactly as wide as the view.
        scroll.resize(554 + 2 * scroll.frameWidth(), 700);
        auto* view = new KLDIconGroupsView;
        view->resize(554, 10);
        // The scroll area takes ownership of the view, which is why it is made with new and not
        // deleted here.
        scroll.setWidget(view);
        scroll.show();
        view->setShouldAdjustLastGroupHeight(adjust);
        view->setMinHeight(600);
        view->setItems(Items({{"A", 2}, {"B", 2}, {"C", 2}}));
        const auto& groups = view->groups();
        ASSERT_EQ(groups.size(), 3u);
        const double expected = adjust ? scroll.viewport()->height() : 600;
        EXPECT_EQ(view->height(), expected);
        EXPECT_EQ(groups[2]->bounds.bottom(), expected);
        EXPECT_GT(groups[2]->bounds.height(), 112);
        const QImage image = view->grab().toImage();
        // The point lies left of the first column at x = 20 and close under the band's top edge,
        // so it reads the plain shade.
        EXPECT_EQ(Grey(image, 5, groups[0]->bounds.top() + 3), 232);
        EXPECT_EQ(Grey(image, 5, groups[1]->bounds.top() + 3), 225);
        EXPECT_EQ(Grey(image, 5, groups[2]->bounds.top() + 3), 232);
        // The bottom of a QRectF is one past its last row of pixels: a band from 0 to 112 has its
        // line at 111.
        EXPECT_EQ(Grey(image, 300, groups[0]->bounds.bottom() - 1), 170) << "a line under the first band";
        EXPECT_EQ(Grey(image, 300, groups[2]->bounds.bottom() - 1), 232) << "none under the last";
    }
}

TEST(IconGroupsView, ArrowKeysMoveAcrossBandsByRowAndColumn)
{
    // A: A0..A4 on row 0, A5 A6 on row 1; B: B0..B2 on row 2.
    const struct {
        const char* from;  // nullptr: nothing selected
        int key;
        const char* to;
    } cases[] = {
        {nullptr, Qt::Key_Down, "A0"}, {nullptr, Qt::Key_Left, "A0"}, {"A6", Qt::Key_Down, "B1"},
        {"A2", Qt::Key_Down, "B2"},    {"A4", Qt::Key_Down, "A4"},    {"B0", Qt::Key_Up, "A5"},
        {"B2", Qt::Key_Up, "A2"},      {"A1", Qt::Key_Up, "A1"},      {"B1", Qt::Key_Down, "B1"},
        {"A0", Qt::Key_Left, "A0"},    {"B2", Qt::Key_Right, "B2"},   {"A4", Qt::Key_Right, "A5"},
        {"B0", Qt::Key_Left, "A6"},
    };
    // Up and Down keep the column and skip rows too short for it: A2 goes to B2, past A5 and A6,
    // while A4 finds no fifth column below and stays. Left and Right follow reading order across
    // rows and bands, so A4 leads to A5 and B0 back to A6. Without a selection the first icon is
    // taken.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.from ? c.from : "none") + " key " + std::to_string(c.key));
        // A new grid for each case keeps the selection and the record of one from reaching the
        // next.
        Grid g(Items({{"A", 7}, {"B", 3}}));
        if (c.from)
            g.view.selectCell(g.cell(c.from));
        g.key(QEvent::KeyPress, c.key);
        ASSERT_NE(g.view.selectedItem(), nullptr);
        EXPECT_EQ(g.view.selectedItem()->name, c.to);
        EXPECT_TRUE(g.recorder.opened.empty());
    }
    // With no items there is no first icon to fall back on, and the key must leave the selection
    // empty.
    Grid empty(Items({}));
    empty.key(QEvent::KeyPress, Qt::Key_Down);
    EXPECT_EQ(empty.view.selectedItem(), nullptr);
}

TEST(IconGroupsView, MouseOpensOnlyWhenReleasedOverTheIcon)
{
    Grid g(Items({{"A", 3}}));
    const QPointF inside = g.cell("A1")->bounds.center();
    // The three icons end at x = 324 and the band at y = 112, so this point is clear of both.
    const QPointF outside(500, 150);
    g.mouse(QEvent::MouseButtonPress, inside, Qt::LeftButton);
    EXPECT_TRUE(g.cell("A1")->highlighted);
    EXPECT_EQ(g.view.selectedItem()->name, "A1");
    g.mouse(QEvent::MouseMove, outside, Qt::LeftButton);
    EXPECT_FALSE(g.cell("A1")->highlighted);
    g.mouse(QEvent::MouseButtonRelease, outside, Qt::NoButton);
    EXPECT_TRUE(g.recorder.opened.empty());

    // Leaving the icon does not end the press: coming back with the button held highlights it
    // again, and the release then opens it.
    g.mouse(QEvent::MouseButtonPress, inside, Qt::LeftButton);
    g.mouse(QEvent::MouseMove, outside, Qt::LeftButton);
    g.mouse(QEvent::MouseMove, inside, Qt::LeftButton);
    EXPECT_TRUE(g.cell("A1")->highlighted);
    g.mouse(QEvent::MouseButtonRelease, inside, Qt::NoButton);
    // Exactly one entry also confirms that the first press, released outside, added nothing later.
    EXPECT_EQ(g.recorder.opened, std::vector<QString>{"A1"});
    EXPECT_FALSE(g.cell("A1")->highlighted);
}

TEST(IconGroupsView, SpaceHeldShowsThePressedLookUntilReleased)
{
    Grid g(Items({{"A", 3}}));
    g.view.selectCell(g.cell("A2"));
    const QRectF b = g.cell("A2")->bounds;
    // The icon is drawn at the top of its cell and is 32 high, so its centre is 16 below the top.
    const QPointF icon(b.center().x(), b.top() + 16);
    // This is read after A2 is selected, so the comparison below measures the pressed look and not
    // the selection.
    const int normal = Grey(g.image(), icon.x(), icon.y());
    g.key(QEvent::KeyPress, Qt::Key_Space);
    // A held key arrives as repeated presses and releases marked as auto-repeat. Taking such a
    // release for the real one would open the task while the key is still down.
    g.key(QEvent::KeyPress, Qt::Key_Space, true);
    g.key(QEvent::KeyRelease, Qt::Key_Space, true);
    g.key(QEvent::KeyPress, Qt::Key_Right);  // taken by the pressed key
    EXPECT_TRUE(g.cell("A2")->highlighted);
    EXPECT_GT(Grey(g.image(), icon.x(), icon.y()), normal) << "the pressed icon is lighter";
    EXPECT_TRUE(g.recorder.opened.empty());
    g.key(QEvent::KeyRelease, Qt::Key_Space);
    // It is A2 that opens, so the Right key pressed meanwhile did not move the selection.
    EXPECT_EQ(g.recorder.opened, std::vector<QString>{"A2"});
    EXPECT_FALSE(g.cell("A2")->highlighted);
    EXPECT_EQ(Grey(g.image(), icon.x(), icon.y()), normal);
}

TEST(IconGroupsView, AssistiveToolsSeeAListOfIconButtonsThenBandTitles)
{
    TasksTestApplication();
    Grid g(Items({{"A", 2}, {"B", 1}}));
    g.view.show();
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(&g.view);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->role(), QAccessible::List);
    EXPECT_EQ(list->text(QAccessible::Description), "Tasks list");
    // Three icons at indexes 0 to 2 are followed by the two titles at 3 and 4.
    ASSERT_EQ(list->childCount(), 5);
    std::vector<std::string> children;
    for (int i = 0; i < list->childCount(); ++i) {
        QAccessibleInterface* child = list->child(i);
        ASSERT_NE(child, nullptr);
        EXPECT_EQ(child, list->child(i)) << "one interface per part";
        EXPECT_EQ(list->indexOfChild(child), i);
        EXPECT_EQ(child->parent(), list);
        // Role and name are joined into one string, so a single comparison covers kind, name and
        // order.
        children.push_back(std::to_string(child->role()) + " " + child->text(QAccessible::Name).toStdString());
    }
    const auto button = std::to_string(QAccessible::Button), text = std::to_string(QAccessible::StaticText);
    EXPECT_EQ(children,
              (std::vector<std::string>{button + " A0", button + " A1", button + " B0", text + " A", text + " B"}));

    // Where things are, on the screen, and the hit test: a band's title,
    // an icon, else the list itself.
    QAccessibleInterface* a1 = list->child(1);
    // Cell bounds are in view coordinates and accessible rectangles in screen coordinates, hence
    // the mapping of the corner while the size stays.
    const QRect a1Bounds = g.cell("A1")->bounds.toAlignedRect();
    EXPECT_EQ(a1->rect(), QRect(g.view.mapToGlobal(a1Bounds.topLeft()), a1Bounds.size()));
    EXPECT_EQ(a1->text(QAccessible::Description), "button");
    EXPECT_EQ(list->childAt(a1->rect().center().x(), a1->rect().center().y()), a1);
    QAccessibleInterface* bandB = list->child(4);
    EXPECT_EQ(list->childAt(bandB->rect().center().x(), bandB->rect().center().y()), bandB);
    // At x = 540 the point is right of the last possible column, which ends at 528, and it is
    // level with the icons, below the title. A null child stands for the list itself.
    const QPoint between = g.view.mapToGlobal(QPoint(540, static_cast<int>(g.cell("A1")->bounds.center().y())));
    EXPECT_EQ(list->childAt(between.x(), between.y()), nullptr);

    // The selection, and the icon pressed as the focused one.
    EXPECT_FALSE(a1->state().selected);
    // The interface fetched earlier must report the new state, so the state is read from the view
    // when asked.
    g.view.selectItem(g.cell("A1")->item);
    EXPECT_TRUE(a1->state().selected);
    EXPECT_FALSE(list->child(0)->state().selected);
    // Being selected is not enough to count as focused; that takes the press which follows.
    EXPECT_EQ(a1->focusChild(), nullptr);
    g.mouse(QEvent::MouseButtonPress, g.cell("A1")->bounds.center(), Qt::LeftButton);
    EXPECT_EQ(a1->focusChild(), a1);
    g.mouse(QEvent::MouseButtonRelease, g.cell("A1")->bounds.center(), Qt::NoButton);

    // New items: the old parts answer no more.
    g.view.setItems(Items({{"C", 1}}));
    // One icon and one title remain. The child is asked for again because a1 and bandB belong to
    // the former items.
    EXPECT_EQ(list->childCount(), 2);
    EXPECT_EQ(list->child(0)->text(QAccessible::Name), "C0");
}

TEST(IconGroupsView, SearchDarkensAllButTheMatchesAndFades)
{
    Grid g(Items({{"A", 3}, {"B", 2}}));
    // The view reads this variable through the clock, so time moves when the test adds to it, and
    // the two timer methods are called by hand in place of ticks. A full fade takes 0.3: 0.15
    // gives phase 0.5.
    double now = 100;
    g.view.setClock([&] { return now; });
    const QImage plain = g.image();
    const QPointF background(5, 5);
    ASSERT_EQ(Grey(plain, background.x(), background.y()), 232);

    g.view.searchKeyword("nothing");
    EXPECT_TRUE(g.view.isShowingSearch());
    EXPECT_EQ(g.view.animationPhase(), 0);
    now += 0.15;
    g.view.searchBeginAnimationTimer();
    EXPECT_NEAR(g.view.animationPhase(), 0.5, 1e-9);
    now += 0.15;
    g.view.searchBeginAnimationTimer();
    EXPECT_EQ(g.view.animationPhase(), 1);
    EXPECT_FALSE(g.view.isAnimating());
    // Darkening by a quarter leaves 232 * 3 / 4 = 174, and the icon's 21 becomes 15. The tolerance
    // of 1 allows for rounding in the blend.
    EXPECT_NEAR(Grey(g.image(), background.x(), background.y()), 232 * 3 / 4, 1) << "darkened at 25 %";
    const QRectF a1 = g.cell("A1")->bounds;
    EXPECT_NEAR(Grey(g.image(), a1.center().x(), a1.top() + 16), qGray(0, 0, 139) * 3 / 4, 1);
    // Nothing found is said over the darkened grid (white text); a search
    // that finds something says nothing of the kind.
    const auto whitePixels = [&g] {
        // Just the pure white pixels count, not the softened edges of letters, so the limit below
        // is a low one that does not depend on the font's exact shapes.
        const QImage image = g.image();
        int white = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                white += image.pixel(x, y) == qRgb(255, 255, 255);
        return white;
    };
    EXPECT_GT(whitePixels(), 20);
    EXPECT_FALSE(KLDIconGroupsView::nothingFoundText().isEmpty());

    // One match opens the single-match spot, two matches the smaller ones.
    const QPointF centre(a1.center().x(), a1.top() + 16), ring(a1.center().x() + 29, a1.top() + 16);
    // The lower-case text finds "A1", and "KA" below finds the keyword "kA", so case is ignored
    // and keywords count as well as names.
    g.view.searchKeyword("a1");
    ASSERT_EQ(g.view.cellsFound().size(), 1u);
    EXPECT_EQ(g.view.animationPhase(), 1) << "marking on stays at full phase";
    // In the mask, alpha 0 is an opening that lets the icon through unchanged and 255 is fully
    // covered.
    EXPECT_EQ(qAlpha(g.view.searchMask().pixel(centre.toPoint())), 0);
    EXPECT_EQ(qAlpha(g.view.searchMask().pixel(ring.toPoint())), 0);
    EXPECT_EQ(qAlpha(g.view.searchMask().pixel(background.toPoint())), 255);
    g.view.searchKeyword("KA");
    ASSERT_EQ(g.view.cellsFound().size(), 3u);
    EXPECT_EQ(qAlpha(g.view.searchMask().pixel(centre.toPoint())), 0);
    EXPECT_EQ(qAlpha(g.view.searchMask().pixel(ring.toPoint())), 255);
    EXPECT_EQ(Grey(g.image(), centre.x(), centre.y()), qGray(0, 0, 139));
    EXPECT_EQ(whitePixels(), 0);

    // The same items again change nothing; an empty text fades out.
    g.view.setItems(g.view.items());
    EXPECT_TRUE(g.view.isShowingSearch());
    g.view.searchKeyword("");
    now += 0.1;
    g.view.searchEndAnimationTimer();
    // The fade runs back from 1 at the same speed: 0.1 of 0.3 leaves two thirds, and the search
    // still counts as shown until the phase runs out.
    EXPECT_NEAR(g.view.animationPhase(), 2.0 / 3, 1e-9);
    EXPECT_TRUE(g.view.isShowingSearch());
    // The total is now 0.35, past the end of the fade. The matches are then dropped and the
    // picture must equal the first one pixel for pixel.
    now += 0.25;
    g.view.searchEndAnimationTimer();
    EXPECT_FALSE(g.view.isShowingSearch());
    EXPECT_TRUE(g.view.cellsFound().empty());
    EXPECT_EQ(g.image(), plain);
}

TEST(MessageView, CentredOnWholePointsAndRedrawnWithoutTraces)
{
    TasksTestApplication();
    KLDMessageView view;
    view.resize(301, 201);
    view.show();
    view.setStatusText("A rather long message that takes much room");
    // An even and an odd size are tried, as the odd one can leave half a point over, which the
    // integer division drops.
    for (QSize size : {QSize(554, 350), QSize(401, 263)}) {
        view.resize(size);
        const QRect label = view.label()->geometry();
        EXPECT_EQ(label.x(), (size.width() - label.width()) / 2);
        EXPECT_EQ(label.y(), (size.height() - label.height()) / 2);
    }
    // The shorter text follows a long one in the same shown view, so remains of the old label
    // would appear beside the new one.
    view.setStatusText("Short");
    const QImage image = view.grab().toImage();
    const QRect label = view.label()->geometry();
    // The outermost columns are left out because borders belong there. The rows are those just
    // above, through and just below the label, where old text would remain.
    for (int x = 1; x < image.width() - 1; ++x) {
        for (int y : {label.top() - 1, label.center().y(), label.bottom() + 1}) {
            if (!label.contains(x, y)) {
                ASSERT_EQ(image.pixel(x, y), qRgb(255, 255, 255)) << x << "," << y;
            }
        }
    }
    const struct {
        unsigned short borders;
        int edge;
    } cases[] = {{0, 255}, {15, 85}, {KLDMessageView::kTop, 255}};
    // The values are no border, all four, and the top alone. One view takes them in turn, so the
    // last case also shows that lines drawn for 15 disappear again.
    for (const auto& c : cases) {
        view.setBorders(c.borders);
        const QImage drawn = view.grab().toImage();
        const int w = drawn.width(), h = drawn.height();
        // Each edge is sampled at its middle, away from the corners where two borders meet and one
        // could pass for the other.
        EXPECT_EQ(Grey(drawn, w / 2, h - 1), c.edge) << "bottom " << c.borders;
        EXPECT_EQ(Grey(drawn, w - 1, h / 2), c.edge) << "right " << c.borders;
        EXPECT_EQ(Grey(drawn, 0, h / 2), c.edge) << "left " << c.borders;
        EXPECT_EQ(Grey(drawn, w / 2, 0), c.borders & KLDMessageView::kTop ? 85 : 255) << "top " << c.borders;
    }
}

}  // namespace

}  // namespace kld::utility
