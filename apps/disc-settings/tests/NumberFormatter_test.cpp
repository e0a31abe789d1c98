// The number fields' formatter: keystrokes, texts of values, values of texts.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QTest>

#include <functional>

#include "DiscSettings/KLDNumberFormatter.h"

namespace discsettings {
namespace {

// Drives the formatter in three ways: single edits handed to isPartialStringValid, conversions
// between values and texts, and real keys clicked into a QLineEdit. The helpers build formatters
// with different types and limits and return them by value. CountingFormatter copies such a
// formatter, settings included, and overrides beep(), so a test can tell whether a refusal was
// signalled. The edit rows run without a widget, while the last test attaches the formatter to a
// field and checks that the same refusals hold there.
class CountingFormatter : public KLDNumberFormatter {
public:
    explicit CountingFormatter(const KLDNumberFormatter& formatter) : KLDNumberFormatter(formatter) {}
    // Mutable because beep() is const and still has to count.
    mutable int beeps = 0;

protected:
    void beep() const override { ++beeps; }
};

KLDNumberFormatter DiscField()
{
    KLDNumberFormatter formatter;
    formatter.setFormatterType(KLDNumberFormatter::kDigits);
    formatter.setMaximumDigits(4);
    return formatter;
}

KLDNumberFormatter SignedTwoDigits()
{
    KLDNumberFormatter formatter;
    formatter.setFormatterType(KLDNumberFormatter::kSignedInteger);
    formatter.setMaximumDigits(2);
    return formatter;
}

KLDNumberFormatter Bounded(double minimum, double maximum)
{
    KLDNumberFormatter formatter = KLDNumberFormatter::integerNumberFormater();
    formatter.setMinValue(minimum);
    formatter.setMaxValue(maximum);
    return formatter;
}

KLDNumberFormatter OneFractionDigit()
{
    KLDNumberFormatter formatter = KLDNumberFormatter::floatNumberFormater();
    formatter.setMaximumFractionDigits(1);
    return formatter;
}

TEST(NumberFormatter, Keystrokes)
{
    // The original pair is the field before the edit, the proposed pair the field after it. The
    // last four members are what the formatter must answer and what it must leave in the text and
    // selection it was given.
    struct Row {
        const char* what;
        std::function<KLDNumberFormatter()> make;
        QString original;
        TextRange originalSelection;
        QString proposed;
        TextRange proposedSelection;
        bool answer;
        QString text;
        TextRange selection;
        bool beeps;
    };
    // A refusal takes one of several forms. Too many digits leave the proposed text as it is
    // ("11801") and just answer false. A letter is dropped and the cursor moves back with it:
    // "13x8" with the cursor at 3 becomes "138" with the cursor at 2. A value outside the bounds
    // brings back the original text and selection. An emptied field gets "0", or the minimum if
    // there is one. "0999" is refused although its value, 999, is within bounds.
    const Row rows[] = {
        {"fourth digit", DiscField, "118", {3, 0}, "1180", {4, 0}, true, "1180", {4, 0}, false},
        {"fifth digit", DiscField, "1180", {4, 0}, "11801", {5, 0}, false, "11801", {5, 0}, true},
        {"letter in the middle", DiscField, "18", {1, 0}, "1x8", {2, 0}, false, "18", {1, 0}, true},
        {"digit and letter pasted", DiscField, "18", {1, 0}, "13x8", {3, 0}, false, "138", {2, 0}, true},
        {"letter kept before a deleted selection",
         DiscField,
         "1a234",
         {2, 2},
         "1a4",
         {2, 0},
         false,
         "14",
         {1, 0},
         true},
        {"sign and two digits", SignedTwoDigits, "-1", {2, 0}, "-12", {3, 0}, true, "-12", {3, 0}, false},
        {"three digits", SignedTwoDigits, "12", {2, 0}, "123", {3, 0}, false, "123", {3, 0}, true},
        {"sign between digits", SignedTwoDigits, "12", {1, 0}, "1-2", {2, 0}, false, "1-2", {2, 0}, true},
        {"sign typed last", SignedTwoDigits, "1", {1, 0}, "1-", {2, 0}, false, "1-", {2, 0}, true},
        {"emptied field", KLDNumberFormatter::integerNumberFormater, "5", {1, 0}, "", {0, 0}, false, "0", {0, 0}, true},
        {"emptied field with a minimum",
         [] { return Bounded(10, 999); },
         "10",
         {2, 0},
         "",
         {0, 0},
         false,
         "10",
         {0, 0},
         true},
        {"below the minimum", [] { return Bounded(10, 999); }, "", {0, 0}, "5", {1, 0}, false, "", {0, 0}, true},
        {"at the minimum", [] { return Bounded(10, 999); }, "1", {1, 0}, "10", {2, 0}, true, "10", {2, 0}, false},
        {"above the maximum",
         [] { return Bounded(10, 999); },
         "100",
         {3, 0},
         "1000",
         {4, 0},
         false,
         "100",
         {3, 0},
         true},
        {"longer than the maximum",
         [] { return Bounded(10, 999); },
         "999",
         {0, 0},
         "0999",
         {1, 0},
         false,
         "999",
         {0, 0},
         true},
        {"refusal restores the selection",
         [] { return Bounded(10, 999); },
         "123",
         {0, 3},
         "5",
         {1, 0},
         false,
         "123",
         {0, 3},
         true},
        {"one fraction digit", OneFractionDigit, "12.", {3, 0}, "12.5", {4, 0}, true, "12.5", {4, 0}, false},
        {"two fraction digits", OneFractionDigit, "12.5", {4, 0}, "12.55", {5, 0}, false, "12.5", {4, 0}, true},
        {"two points", OneFractionDigit, "12.5", {4, 0}, "12.5.", {5, 0}, false, "12.5", {4, 0}, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // A new formatter for each row, so the count of beeps starts at zero.
        CountingFormatter formatter(row.make());
        QString text = row.proposed;
        TextRange selection = row.proposedSelection;
        QString error = QStringLiteral("untouched");
        // Text and selection go in by pointer and may be rewritten even when the answer is false,
        // so both are checked whatever the answer is.
        EXPECT_EQ(formatter.isPartialStringValid(&text, &selection, row.original, row.originalSelection, &error),
                  row.answer);
        EXPECT_EQ(text, row.text);
        EXPECT_EQ(selection.location, row.selection.location);
        EXPECT_EQ(selection.length, row.selection.length);
        EXPECT_EQ(formatter.beeps > 0, row.beeps);
    }
}

TEST(NumberFormatter, TextsOfValuesAndValuesOfTexts)
{
    const KLDNumberFormatter integers = KLDNumberFormatter::integerNumberFormater();
    // The fraction is cut towards zero, not rounded: 36.9 gives 36, and -36.9 gives -36 rather
    // than -37.
    EXPECT_EQ(integers.stringForObjectValue(QVariant(36.9)), QStringLiteral("36"));
    EXPECT_EQ(integers.stringForObjectValue(QVariant(-36.9F)), QStringLiteral("-36"));
    EXPECT_EQ(integers.stringForObjectValue(QVariant(QStringLiteral("abc"))), QStringLiteral("abc"));

    KLDNumberFormatter decimals = KLDNumberFormatter::floatNumberFormater();
    // With no limit set on the fraction, six digits are written.
    EXPECT_EQ(decimals.stringForObjectValue(QVariant(1.5)), QStringLiteral("1.500000"));
    decimals.setMaximumFractionDigits(2);
    EXPECT_EQ(decimals.stringForObjectValue(QVariant(1.5)), QStringLiteral("1.50"));
    EXPECT_EQ(decimals.stringForObjectValue(QVariant(QStringLiteral("1.25"))), QStringLiteral("1.25"));
    // A text with two points is read up to the second one, 1.5, and then written with two digits.
    EXPECT_EQ(decimals.stringForObjectValue(QVariant(QStringLiteral("1.5.0"))), QStringLiteral("1.50"));

    QVariant value;
    QString error;
    // Even a decimal formatter gives back an integer: the fraction and the unit after 12 are
    // dropped without an error.
    EXPECT_TRUE(decimals.getObjectValue(&value, QStringLiteral("12.9mm"), &error));
    EXPECT_EQ(value, QVariant(12));
    // A number below the range of int is held at INT_MIN and still counts as success.
    EXPECT_TRUE(integers.getObjectValue(&value, QStringLiteral("-99999999999"), &error));
    EXPECT_EQ(value, QVariant(INT_MIN));
}

TEST(NumberFormatter, AFieldKeepsToItsFormatter)
{
    CountingFormatter formatter(DiscField());
    QLineEdit field;
    appkit::SetFormatter(&field, &formatter);
    // The letters a and x are refused, 1, 1, 8 and 0 fill the four digits, and the final 5 is one
    // too many.
    QTest::keyClicks(&field, QStringLiteral("1a18x05"));
    EXPECT_EQ(field.text(), QStringLiteral("1180"));
    field.setCursorPosition(4);
    // The fourth Backspace would empty the field, which the formatter answers with "0".
    for (int i = 0; i < 4; ++i)
        QTest::keyClick(&field, Qt::Key_Backspace);
    EXPECT_EQ(field.text(), QStringLiteral("0"));
    EXPECT_EQ(appkit::ObjectValue(&field), QVariant(0));
}

}  // namespace
}  // namespace discsettings
