// The panels' value transformers: a reversible scale by a coefficient and
// the label's colon.
#include <gtest/gtest.h>

#include "DiscSettings/TRVAppendColonTransformer.h"
#include "DiscSettings/TRVMultiplyTransformer.h"

namespace discsettings::test {
namespace {

// Checks the two transformers on values, without a view: one multiplies a number by a coefficient
// or divides by it on the way back, the other adds a colon to a text and has no way back. Input of
// the wrong kind gives an invalid QVariant in both.
TEST(TRVMultiplyTransformer, ScalesNumbersBothWays)
{
    const auto tenth = TRVMultiplyTransformer::transformerWithCoefficient(0.1f);
    EXPECT_TRUE(tenth->allowsReverseTransformation());
    struct Row {
        QVariant value;
        QVariant forward, back;  // none where the value is no number
    } rows[] = {
        {QVariant(1180), QVariant(118.0f), QVariant(11800.0f)},
        {QVariant(36.5), QVariant(3.65f), QVariant(365.0f)},
        {QVariant(QStringLiteral("240 mm")), QVariant(24.0f), QVariant(2400.0f)},  // a text's leading number
        {QVariant(QStringLiteral("none")), QVariant(0.0f), QVariant(0.0f)},
        {QVariant(), QVariant(), QVariant()},
        {QVariant(QStringList{QStringLiteral("1")}), QVariant(), QVariant()},
    };
    // Both directions start from the row's own value, not from each other's result: 1180 gives 118
    // forward and 11800 back.
    for (const Row& row : rows) {
        const QVariant forward = tenth->transformedValue(row.value);
        const QVariant back = tenth->reverseTransformedValue(row.value);
        // Validity comes first, as an invalid result would read as 0 in toFloat().
        ASSERT_EQ(forward.isValid(), row.forward.isValid()) << row.value.toString().toStdString();
        ASSERT_EQ(back.isValid(), row.back.isValid());
        if (!row.forward.isValid())
            continue;
        // The result is a float whether an int, a double or a text went in.
        EXPECT_EQ(forward.typeId(), QMetaType::Float);
        EXPECT_FLOAT_EQ(forward.toFloat(), row.forward.toFloat());
        EXPECT_FLOAT_EQ(back.toFloat(), row.back.toFloat());
    }
    // A new coefficient applies to the existing transformer from the next call on: 21 becomes 42.
    tenth->setCoefficient(2.0f);
    EXPECT_FLOAT_EQ(tenth->coefficient(), 2.0f);
    EXPECT_FLOAT_EQ(tenth->transformedValue(QVariant(21)).toFloat(), 42.0f);
}

TEST(TRVAppendColonTransformer, LabelsTextsOnly)
{
    const TRVAppendColonTransformer colon;
    EXPECT_EQ(colon.transformedValue(QVariant(QStringLiteral("Media Type"))), QVariant(QStringLiteral("Media Type:")));
    // An empty text is still a text and gets its colon, unlike the number and the invalid value
    // below.
    EXPECT_EQ(colon.transformedValue(QVariant(QString())), QVariant(QStringLiteral(":")));
    EXPECT_FALSE(colon.transformedValue(QVariant(12)).isValid());
    EXPECT_FALSE(colon.transformedValue(QVariant()).isValid());
    EXPECT_FALSE(colon.allowsReverseTransformation());
}

}  // namespace
}  // namespace discsettings::test
