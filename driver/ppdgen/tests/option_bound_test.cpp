// A PPD with more options than any printer has is refused before libcups,
// whose reading time grows with the square of the options, reads it; one
// at the bound still opens.
#include <ppdgen/IPPD.h>

#include "PPDOpen.h"
#include "PPDOptionBound.h"
#include "PPDReport.h"

#include <cups/ppd.h>

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>

using namespace PPDGeneration;

namespace {

// Builds a small but complete PPD whose size grows with the number of options. Each one has an
// opening line, a default, a single choice and a closing line.
std::string PPDWithOptions(std::uint64_t options, char const* keyword)
{
    std::string text = "*PPD-Adobe: \"4.3\"\n*FormatVersion: \"4.3\"\n*FileVersion: \"1.0\"\n"
                       "*LanguageVersion: English\n*LanguageEncoding: ISOLatin1\n*PCFileName: \"BOUND.PPD\"\n"
                       "*Manufacturer: \"Test\"\n*Product: \"(Bound)\"\n*ModelName: \"Bound\"\n"
                       "*ShortNickName: \"Bound\"\n*NickName: \"Bound\"\n*PSVersion: \"(3010.000) 0\"\n";
    for (std::uint64_t k = 0; k < options; ++k) {
        std::string const name = "Opt" + std::to_string(k);
        // The closing keyword has to match the opening one, so a keyword beginning with J gets
        // JCLCloseUI.
        text += std::string("*") + keyword + " *" + name + "/Option: PickOne\n*Default" + name + ": A\n*" + name +
            " A/A: \"\"\n*" + (keyword[0] == 'J' ? "JCLCloseUI" : "CloseUI") + ": *" + name + "\n";
    }
    return text;
}

}  // namespace

TEST(PPDOptionBound, MoreOptionsThanAnyPrinterAreRefusedBeforeLibcups)
{
    // The bound is inclusive: exactly kMaxPPDOptions still opens and one more does not. JCL
    // options count in the same way.
    struct Case {
        std::uint64_t options;
        char const* keyword;
        bool opens;
    } const cases[] = {
        {kMaxPPDOptions, "OpenUI", true},
        {kMaxPPDOptions + 1, "OpenUI", false},
        {kMaxPPDOptions + 1, "JCLOpenUI", false},
    };
    // The process number keeps test runs at the same time from writing to one file.
    std::string const path = "/tmp/ppdgen-option-bound-" + std::to_string(::getpid()) + ".ppd";
    for (Case const& c : cases) {
        SCOPED_TRACE(std::to_string(c.options) + " " + c.keyword);
        std::ofstream(path, std::ios::binary) << PPDWithOptions(c.options, c.keyword);
        // The counter runs on for the whole process, so the difference is compared: one report for
        // a refusal and none for a file that opens.
        unsigned long const reported = ReportedPPDProblems();
        ppd_file_s* ppd = OpenPPDFile(path.c_str());
        EXPECT_EQ(ppd != nullptr, c.opens);
        EXPECT_EQ(ReportedPPDProblems() - reported, c.opens ? 0U : 1U);
        if (ppd != nullptr)
            ppdClose(ppd);
    }
    std::remove(path.c_str());
}
