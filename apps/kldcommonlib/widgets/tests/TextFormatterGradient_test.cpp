/*
 * Checks a text formatter's length limit and a two-colour gradient by what they produce. The limit
 * is tried on the formatter by itself, then through a line edit that the formatter is attached to,
 * where typing, inserting and setting a value end differently. The gradient is painted into a
 * small white image whose pixels are read back, so both the colours and the untouched area can be
 * checked.
 */
#include <gtest/gtest.h>

#include <AppKit/NSFormatter.h>

#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QTest>

#include "KLDWidgets/KLDGradient.h"
#include "KLDWidgets/KLDTextFormatter.h"
#include "TestApplication.h"

namespace kld {

namespace {

const QString kSmile = QString::fromUtf8("\xF0\x9F\x98\x80");  // two UTF-16 units, one character

TEST(TextFormatterTest, LimitsTheTextToItsLengthInCharacters)
{
    // The emoji rows tell characters from UTF-16 units: "abcd" and one emoji are 5 characters in 6
    // units and must fit a limit of 5. A limit of 0 admits only empty text, and -1 means no limit.
    const struct {
        qsizetype limit;
        QString text;
        bool fits;
    } cases[] = {
        {5, QStringLiteral("abcde"), true},
        {5, QStringLiteral("abcdef"), false},
        {5, QStringLiteral("abcd") + kSmile, true},
        {5, QStringLiteral("abcd") + kSmile + kSmile, false},
        {0, QString(), true},
        {0, QStringLiteral("a"), false},
        {-1, QString(300, QLatin1Char('x')), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.toStdString() + " under " + std::to_string(c.limit));
        KLDTextFormatter formatter;
        formatter.setMaxLength(c.limit);
        QString replacement;
        EXPECT_EQ(formatter.isPartialStringValid(c.text, &replacement), c.fits);
        // A refusal offers no corrected text, so the replacement stays null in both outcomes.
        EXPECT_TRUE(replacement.isNull());
        QVariant value;
        QString error;
        EXPECT_EQ(formatter.getObjectValue(&value, c.text, &error), c.fits);
        EXPECT_EQ(error.isEmpty(), c.fits);
        if (c.fits) {
            EXPECT_EQ(value.toString(), c.text);
        }
    }
}

TEST(TextFormatterTest, ShowsALongerValueCutBetweenCharacters)
{
    KLDTextFormatter formatter;
    formatter.setMaxLength(5);
    EXPECT_EQ(formatter.stringForObjectValue(QStringLiteral("abcdefg")), QStringLiteral("abcde"));
    // Six characters are cut to five, which keeps 6 units; a cut after 5 units would split the
    // emoji's surrogate pair.
    EXPECT_EQ(formatter.stringForObjectValue(QStringLiteral("abcd") + kSmile + kSmile),
              QStringLiteral("abcd") + kSmile);
    EXPECT_EQ(formatter.stringForObjectValue(QStringLiteral("abc")), QStringLiteral("abc"));
}

TEST(TextFormatterTest, AFieldTakesNoMoreThanTheLimit)
{
    // Qt needs its application object before a widget is made.
    TestApplication();
    KLDTextFormatter formatter;
    formatter.setMaxLength(5);
    QLineEdit field;
    appkit::SetFormatter(&field, &formatter);
    // Keys arrive one by one, so "a" to "e" are accepted and only "f" and "g" are refused.
    QTest::keyClicks(&field, QStringLiteral("abcdefg"));
    EXPECT_EQ(field.text(), QStringLiteral("abcde"));
    // A paste that would go past the limit is refused whole.
    field.setText(QStringLiteral("ab"));
    field.insert(QStringLiteral("cdefg"));
    EXPECT_EQ(field.text(), QStringLiteral("ab"));
    // A value set by the program is shortened to the limit, not refused like the insertion above.
    appkit::SetObjectValue(&field, QStringLiteral("0123456789"));
    EXPECT_EQ(field.text(), QStringLiteral("01234"));
}

QImage Drawn(const KLDGradient& gradient, const QRectF& rect)
{
    QImage image(40, 100, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    gradient.drawRect(painter, rect);
    return image;
}

void ExpectNear(QRgb pixel, const QColor& colour, int tolerance)
{
    EXPECT_NEAR(qRed(pixel), colour.red(), tolerance);
    EXPECT_NEAR(qGreen(pixel), colour.green(), tolerance);
    EXPECT_NEAR(qBlue(pixel), colour.blue(), tolerance);
}

TEST(GradientTest, RunsFromTheFirstColourToTheSecondInItsDirection)
{
    const QColor first = QColor::fromRgbF(0.08f, 0.33f, 0.67f), second = QColor::fromRgbF(0.36f, 0.58f, 0.84f);
    // For red, 20 and 92 give 56.
    const QColor middle((first.red() + second.red()) / 2, (first.green() + second.green()) / 2,
                        (first.blue() + second.blue()) / 2);

    // Upwards (and any unknown direction): the first colour at the bottom.
    for (int direction : {static_cast<int>(KLDGradient::kUpwards), 7}) {
        SCOPED_TRACE(direction);
        const QImage image = Drawn(KLDGradient(first, second, direction), QRectF(0, 0, 40, 100));
        ExpectNear(image.pixel(20, 99), first, 4);
        ExpectNear(image.pixel(20, 0), second, 4);
        ExpectNear(image.pixel(20, 50), middle, 4);
        // Colour changes only along the direction, so pixels of one row match exactly.
        EXPECT_EQ(image.pixel(0, 10), image.pixel(39, 10));
    }
    const QImage rightwards = Drawn(KLDGradient(first, second, KLDGradient::kRightwards), QRectF(0, 0, 40, 100));
    // Red climbs 72 steps over 40 columns, so an edge pixel's centre is about one step off the
    // pure colour, within the tolerance.
    ExpectNear(rightwards.pixel(0, 50), first, 4);
    ExpectNear(rightwards.pixel(39, 50), second, 4);
    EXPECT_EQ(rightwards.pixel(10, 0), rightwards.pixel(10, 99));
}

TEST(GradientTest, PaintsOnlyItsRectangle)
{
    const KLDGradient grey(QColor::fromRgbF(0.54f, 0.54f, 0.54f), QColor::fromRgbF(0.71f, 0.71f, 0.71f));
    // Covers columns 10 to 29 and rows 20 to 49; the white probes lie left, above and below.
    // Without a direction given, the first colour is expected at the bottom.
    const QImage image = Drawn(grey, QRectF(10, 20, 20, 30));
    EXPECT_EQ(image.pixel(5, 30), qRgb(255, 255, 255));
    EXPECT_EQ(image.pixel(20, 10), qRgb(255, 255, 255));
    EXPECT_EQ(image.pixel(20, 60), qRgb(255, 255, 255));
    ExpectNear(image.pixel(20, 49), grey.firstColor(), 4);
    ExpectNear(image.pixel(20, 20), grey.secondColor(), 4);
    // A rectangle of zero width must leave even its own left edge unpainted.
    const QImage none = Drawn(grey, QRectF(10, 20, 0, 30));
    EXPECT_EQ(none.pixel(10, 30), qRgb(255, 255, 255));
}

}  // namespace

}  // namespace kld
