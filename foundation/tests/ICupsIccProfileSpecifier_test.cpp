/*
 * Checks the conversion of profile IDs to short qualifier texts and back, in two versions of the
 * text form, and the hash of a profile. Each test takes a factory for one version, and the factory
 * makes specifiers from an ID or from a text. Qualifier and DecodeText wrap these two directions,
 * so that a test can compare a number and its text directly. The two versions differ in their
 * base, and a text must be decoded by the version that wrote it.
 */
#include <trvutils/ICupsIccProfileSpecifier.h>

#include <trvutils/AQVException.h>
#include <trvutils/ASharedObject.h>

#include <gtest/gtest.h>

#include <string>

namespace tu = trvutils;
using tu::AQVString;
using tu::ICupsIccProfileSpecifier;
using tu::ICupsIccProfileSpecifierFactory;

namespace {

using FactoryPtr = ASharedObjectPtr<ICupsIccProfileSpecifierFactory>;
using SpecifierPtr = ASharedObjectPtr<ICupsIccProfileSpecifier>;

// Encodes an ID. The result is a std::string with its own copy of the characters, so it outlives
// the specifier and the temporary string.
std::string Qualifier(FactoryPtr const& factory, long long id)
{
    SpecifierPtr specifier(factory->CreateSpecifier(id), false);
    return specifier->GetQualifier().GetUTF8String();
}

// Decodes a text through the overload of CreateSpecifier that takes a string, the inverse of
// Qualifier.
long long DecodeText(FactoryPtr const& factory, char const* text)
{
    SpecifierPtr specifier(factory->CreateSpecifier(AQVString(text)), false);
    return specifier->GetProfileID();
}

TEST(IccProfileSpecifier, VersionTwoTable)
{
    FactoryPtr v2(ICupsIccProfileSpecifierFactory::CreateFactoryV2(), false);
    ASSERT_TRUE(v2);
    // The last character is a digit from 0 to 33. Before it, a z at place i (from 1) adds 34 * i
    // and a y adds 68 * i. So "zy0" is 34 + 136 + 0 = 170, and "zyx" adds 33 to give 203.
    struct Case {
        long long id;
        std::string text;
    } const cases[] = {
        {0, "0"},     {33, "x"},
        {34, "z0"},   {67, "zx"},
        {68, "y0"},   {102, "zz0"},
        {136, "yz0"}, {170, "zy0"},
        {203, "zyx"}, {25193, std::string(36, 'z') + "yx"},  // the largest ID: 38 characters
    };
    for (Case const& c : cases) {
        EXPECT_EQ(Qualifier(v2, c.id), c.text) << c.id;
        EXPECT_EQ(DecodeText(v2, c.text.c_str()), c.id) << c.text;
    }
}

TEST(IccProfileSpecifier, EveryValidIdRoundTrips)
{
    for (auto create :
         {&ICupsIccProfileSpecifierFactory::CreateFactoryV1, &ICupsIccProfileSpecifierFactory::CreateFactoryV2}) {
        FactoryPtr factory(create(), false);
        // Both limits come from the longest text, 36 z, one y and the highest digit. The places
        // give 1 + ... + 36 + 2 * 37 = 740, so the limits are 60 * 740 + 59 = 44459 and 34 * 740 +
        // 33 = 25193.
        long long const largest = create == &ICupsIccProfileSpecifierFactory::CreateFactoryV1 ? 44459 : 25193;
        // Tries each ID up to 500 and then every 97th. These steps pass over the largest ID in
        // both versions, so it is tested on its own after the loop.
        for (long long id = 0; id <= largest; id += (id < 500 ? 1 : 97)) {
            std::string const text = Qualifier(factory, id);
            EXPECT_EQ(DecodeText(factory, text.c_str()), id);
        }
        EXPECT_EQ(DecodeText(factory, Qualifier(factory, largest).c_str()), largest);
        EXPECT_EQ(Qualifier(factory, largest).size(), 38u);
    }
}

TEST(IccProfileSpecifier, OutOfRangeAndEmptyRaise)
{
    FactoryPtr v1(ICupsIccProfileSpecifierFactory::CreateFactoryV1(), false);
    FactoryPtr v2(ICupsIccProfileSpecifierFactory::CreateFactoryV2(), false);
    // The same text is ID 34 in version 2, as the base there is 34 and here 60.
    EXPECT_EQ(Qualifier(v1, 60), "z0");
    EXPECT_NO_THROW(Qualifier(v1, 44459));

    struct Case {
        FactoryPtr const* factory;
        long long id;
    } const outside[] = {{&v2, 25194}, {&v2, -1}, {&v1, 44460}};
    for (Case const& c : outside) {
        SpecifierPtr specifier((*c.factory)->CreateSpecifier(c.id), false);
        ASSERT_TRUE(specifier);  // the range is tested only when encoding
        EXPECT_EQ(specifier->GetProfileID(), c.id);
        EXPECT_THROW(specifier->GetQualifier(), tu::AQVBadParameterException) << c.id;
        EXPECT_THROW(specifier->GetProfileHash(), tu::AQVBadParameterException) << c.id;
    }
    // An empty text has no last digit to decode and is refused at once, unlike an ID out of range.
    EXPECT_THROW(v2->CreateSpecifier(AQVString("")), tu::AQVBadParameterException);
    // The z gives 34 and the bad digit another 34, so the text decodes to 68, whose own text is
    // "y0".
    EXPECT_EQ(DecodeText(v2, "z!"), 34 + 34);  // a digit outside the alphabet counts as L
}

TEST(IccProfileSpecifier, Hash)
{
    FactoryPtr v2(ICupsIccProfileSpecifierFactory::CreateFactoryV2(), false);
    // The hash is 138 plus each character code times its place, counted from 3. For "0" that is
    // 138 + 48 * 3 = 282.
    struct Case {
        long long id;
        unsigned int hash;
    } const cases[] = {
        {0, 282},                       // 138 + '0' * 3
        {34, 138 + 'z' * 3 + '0' * 4},  // "z0"
        {170, 138 + 'z' * 3 + 'y' * 4 + '0' * 5},
    };
    for (Case const& c : cases) {
        SpecifierPtr specifier(v2->CreateSpecifier(c.id), false);
        EXPECT_EQ(specifier->GetProfileHash(), c.hash) << c.id;
    }
    unsigned int expected = 138;
    // Follows the longest text: z at indexes 0 to 35, then y at 36 and x at 37, each weighted by
    // its index plus 3.
    for (unsigned int i = 0; i < 36; ++i)
        expected += 'z' * (i + 3);
    expected += 'y' * (36 + 3) + 'x' * (37 + 3);
    SpecifierPtr largest(v2->CreateSpecifier(25193), false);
    EXPECT_EQ(largest->GetProfileHash(), expected);
}

}  // namespace
