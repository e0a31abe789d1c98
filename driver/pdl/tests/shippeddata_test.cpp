// The flow files and the set-offsets template of the shipped bundle: the
// files the flow-file renderer reads, under the names it reads them by.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

namespace {

// Reads a whole file of the bundle below TRV_SOURCE_DIR, or below the working directory when that
// is unset. A file that cannot be opened records a failure but still returns an empty string, so
// callers check for content before they go on.
std::string Resource(char const* path)
{
    char const* source = std::getenv("TRV_SOURCE_DIR");
    std::string file =
        std::string(source != nullptr ? source : ".") + "/data/Platterline.bundle/Contents/Resources/" + path;
    // Binary mode keeps the bytes exact, without line-end translation.
    std::ifstream in(file, std::ios::binary);
    EXPECT_TRUE(in.good()) << file;
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(ShippedPrinterLanguage, FlowFilesArePJLBlocksOfTheirSubtype)
{
    std::string const uel = "\x1B%-12345X";
    for (auto [file, profile] : {std::pair{"FlowFiles/Quenby_Brask_flows", "FLOWPROFILE=BRASK"},
                                 std::pair{"FlowFiles/Quenby_Vorn_flows", "FLOWPROFILE=VORN"}}) {
        SCOPED_TRACE(file);
        std::string const bytes = Resource(file);
        // The marker has 9 bytes, so more than 18 are required. On a file shorter than 9 bytes the
        // subtraction below would wrap around and compare would throw.
        ASSERT_GT(bytes.size(), 2 * uel.size());
        EXPECT_EQ(bytes.compare(0, uel.size(), uel), 0);
        EXPECT_EQ(bytes.compare(bytes.size() - uel.size(), uel.size(), uel), 0);
        EXPECT_NE(bytes.find(profile), std::string::npos);
    }
}

TEST(ShippedPrinterLanguage, SetOffsetsTemplateIsASCIIWithBothPlaceholders)
{
    std::string const text = Resource("DataFiles/Brask_set_offsets.pcl");
    ASSERT_FALSE(text.empty());
    // The unsigned type matters: as a signed char, a byte from 0x80 up is negative and would pass
    // the test.
    for (unsigned char c : text)
        EXPECT_LT(c, 0x80);
    EXPECT_NE(text.find("%topOffset"), std::string::npos);
    EXPECT_NE(text.find("%leftOffset"), std::string::npos);
}

}  // namespace
