// The file option encoder: each entity reaches the file as it ends; an
// appending mode collects them, a truncating one keeps only the latest.
#include <ticketsettings/AToFileOptionEncoder.h>

#include <legacyutility/ClassicTypes.h>

#include <testsupport/TempFolder.h>

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

using namespace classic;

namespace {

// Feeds key and value pairs to AToFileOptionEncoder and reads the file back as text. A key waits
// until its value arrives; then the whole entity is written with a space in front. The file is
// read while the encoder still exists, so the text must not wait in a buffer for its destruction.
std::string FileText(std::string const& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The five kinds of entity: a string, 2.5, 3, false and true.
void EncodeFive(IEntityEncoder& encoder)
{
    double const real = 2.5;
    int const integer = 3;
    // One number is stored as a double and one as an int, so that both number formats appear in
    // the output.
    TRVCFOwner<CFNumberRef> const two(CFNumberCreate(nullptr, kCFNumberDoubleType, &real));
    TRVCFOwner<CFNumberRef> const three(CFNumberCreate(nullptr, kCFNumberIntType, &integer));
    encoder.EncodeKey(CFSTR("k"));
    encoder.EncodeString(CFSTR("v"));
    encoder.EncodeKey(CFSTR("k2"));
    encoder.EncodeNumber(two.get());
    encoder.EncodeKey(CFSTR("k3"));
    encoder.EncodeNumber(three.get());
    encoder.EncodeKey(CFSTR("k4"));
    encoder.EncodeBoolean(kCFBooleanFalse);
    encoder.EncodeKey(CFSTR("k5"));
    encoder.EncodeBoolean(kCFBooleanTrue);
}

TEST(FileOptionEncoder, EachEndedEntityReachesTheFile)
{
    testsupport::TempFolder folder;
    std::string const appended = folder.Path() + "/appended";
    std::string const truncated = folder.Path() + "/truncated";
    {
        AToFileOptionEncoder encoder(appended.c_str(), "a");
        encoder.EncodeKey(CFSTR("unended"));
        EXPECT_FALSE(std::ifstream(appended).good());  // not touched before an entity ends
    }
    // Destroying the encoder doesn't write the waiting key either.
    EXPECT_FALSE(std::ifstream(appended).good());
    {
        AToFileOptionEncoder encoder(appended.c_str(), "a");
        EncodeFive(encoder);
        // 2.5 is written with two decimals and 3 with none; false puts "no" before the key and
        // true leaves the bare key.
        EXPECT_EQ(FileText(appended), " k=v k2=2.50 k3=3 nok4 k5");
    }
    {
        AToFileOptionEncoder encoder(truncated.c_str(), "w");
        EncodeFive(encoder);
        EXPECT_EQ(FileText(truncated), " k5");
        encoder.EncodeKey(CFSTR("last"));
        encoder.EncodeString(CFSTR("a b=c"));
    }
    // The value's space and equals sign are written as they are, without quotes or escapes.
    EXPECT_EQ(FileText(truncated), " last=a b=c");

    EXPECT_THROW(AToFileOptionEncoder(nullptr, "a"), AQVBadParameterException);
    std::string const missing = folder.Path() + "/missing/file";
    // Unlike a null path, a path that can't be opened passes the constructor and EncodeKey; the
    // exception comes with the first value.
    AToFileOptionEncoder nowhere(missing.c_str(), "a");
    nowhere.EncodeKey(CFSTR("k"));
    EXPECT_THROW(nowhere.EncodeString(CFSTR("v")), AQVNotReadyException);
}

}  // namespace
