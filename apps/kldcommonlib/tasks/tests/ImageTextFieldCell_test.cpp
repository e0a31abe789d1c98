// The image and text cell by its pixels: the image at 17 x 17 points on the
// left, the black text after it, cut where the cell ends.
#include <gtest/gtest.h>

#include <KLDTasks/KLDImageTextFieldCell.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QStandardItemModel>
#include <QStyleOptionViewItem>

#include <utility>

namespace kld {

namespace {

// QApplication keeps references to argc and argv, so they are static and live as long as it does.
// An application that another test has made is reused, since a second one is not allowed.
QApplication& CellApp()
{
    static int argc = 1;
    static char name[] = "kldtasks_tests";
    static char* argv[] = {name, nullptr};
    static QApplication* app = qApp ? qApp : new QApplication(argc, argv);  // one per process
    return *app;
}

// The first and last columns that hold a pixel the test accepts.
template <class Test>
std::pair<int, int> Span(const QImage& image, Test test)
{
    // With no accepted pixel both ends stay -1, which would pass an upper bound alone.
    int first = -1, last = -1;
    for (int x = 0; x < image.width(); ++x) {
        for (int y = 0; y < image.height(); ++y) {
            if (test(QColor(image.pixel(x, y)))) {
                if (first < 0)
                    first = x;
                last = x;
            }
        }
    }
    return {first, last};
}

TEST(ImageTextFieldCell, DrawsTheImageAt17PointsThenTheTextCutToTheCell)
{
    CellApp();
    // Larger than the 17 points drawn, so the cell has to scale it down.
    QPixmap red(64, 64);
    red.fill(Qt::red);
    QStandardItemModel model;
    model.appendRow(new QStandardItem(QIcon(red), QStringLiteral("Disc Label Designer")));
    const QModelIndex index = model.index(0, 0);
    KLDImageTextFieldCell cell;
    EXPECT_EQ(cell.font().pointSizeF(), 11);
    QStyleOptionViewItem option;
    const QSize wanted = cell.sizeHint(option, index);
    EXPECT_GE(wanted.height(), KLDImageTextFieldCell::kImageSize);
    EXPECT_GT(wanted.width(), KLDImageTextFieldCell::kImageSize + KLDImageTextFieldCell::kGap);

    auto draw = [&](int width) {
        QImage image(width, 24, QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        // option is captured by reference and keeps the last width drawn.
        option.rect = QRect(0, 0, width, 24);
        cell.paint(&painter, option, index);
        return image;
    };
    auto isRed = [](const QColor& c) { return c.red() > 200 && c.green() < 60 && c.blue() < 60; };
    // All three channels must be dark, so neither the red image nor the pale edges of smoothed
    // letters count as text.
    auto isInk = [](const QColor& c) { return c.red() < 128 && c.green() < 128 && c.blue() < 128; };

    // Ten pixels more than the hint, so that nothing is cut here.
    const QImage whole = draw(wanted.width() + 10);
    EXPECT_EQ(Span(whole, isRed), std::make_pair(0, KLDImageTextFieldCell::kImageSize - 1));
    EXPECT_EQ(QColor(whole.pixel(8, 3 + 16)).red(), 255) << "centred: rows 3 to 19";
    // A height of 24 leaves 24 - 17 = 7 spare rows, 3 of them above the image, so row 2 is the
    // last white one.
    EXPECT_EQ(QColor(whole.pixel(8, 2)), QColor(Qt::white));
    const auto text = Span(whole, isInk);
    EXPECT_GE(text.first, KLDImageTextFieldCell::kImageSize + KLDImageTextFieldCell::kGap);
    // The hinted width must hold the whole text.
    EXPECT_LE(text.second, wanted.width());

    // A narrow cell: the text ends within it.
    const QImage narrow = draw(60);
    EXPECT_EQ(Span(narrow, isRed).second, KLDImageTextFieldCell::kImageSize - 1);
    EXPECT_LT(Span(narrow, isInk).second, 60);
    // The lower bound is needed because a missing text would give -1 and pass the check before.
    EXPECT_GT(Span(narrow, isInk).second, 40) << "cut, not left out";
}

}  // namespace

}  // namespace kld
