/*
 * Checks the provider that lists the PDL command keys for each step of a job. The provider is
 * obtained from a printer information object, and GetCommandNames then appends the keys of one
 * group to an array supplied by the caller. The tests fix the order of the keys, what happens to
 * entries already in the array, and the difference between an empty group, a missing group and a
 * missing provider.
 */
#include <printerinfo/AXMLPDLProvider.h>
#include <printerinfo/IPrinterInformation.h>

#include "PrinterInfoTestSupport.h"

#include <trvutils/AArray.h>
#include <trvutils/AQVException.h>

#include <CoreFoundation/CFString.h>

#include <gtest/gtest.h>

using namespace printerinfo_test;
using trvutils::AQVString;

namespace {

std::vector<std::string> Names(trvutils::AArray const& names)
{
    std::vector<std::string> out;
    // The array hands out untyped values, so the cast holds only for arrays filled with CFStrings,
    // as these are.
    for (unsigned long long i = 0; i < names.GetCount(); ++i)
        out.push_back(Text(AQVString(static_cast<CFStringRef>(names.GetValue(i)))));
    return out;
}

class PDLProvider : public PrinterInfoFixture, public ::testing::Test {};

TEST_F(PDLProvider, MadeOnceAndOwnedByThePrinterInformation)
{
    // A plain pointer, not wrapped in Owned: the printer information keeps the provider, and the
    // test must not release it.
    AXMLPDLProvider* provider = info_->GetPDLProvider();
    ASSERT_NE(provider, nullptr);
    EXPECT_EQ(info_->GetPDLProvider(), provider);

    // Without a node for the model there is no provider, and no exception.
    Owned<IPrinterInformation> lost(CreateRegisteredPrinterInformation("APrinterInformation"), false);
    EXPECT_THROW(lost->Init("No Such Printer", manager_.Get()), trvutils::AQVNotFoundException);
    EXPECT_EQ(lost->GetPDLProvider(), nullptr);
}

TEST_F(PDLProvider, GroupsListTheirKeysInDocumentOrderAfterWhatIsThere)
{
    // "end-page" is present but empty, so it adds nothing and does not throw; a group that is
    // absent does throw.
    struct Case {
        char const* group;
        std::vector<std::string> keys;
    } const cases[] = {
        {"begin-page", {"pdl-reset", "pdl-form-feed"}},
        {"begin-job initial-reset", {"pdl-reset"}},
        {"begin-job pjl-job-header", {"pdl-pjl-born-on-date", "pdl-language-version"}},
        // Placed after the key it names.
        {"end-job", {"pdl-end-job", "pdl-cancel", "pdl-end-job-pjl"}},
        {"end-page", {}},
    };
    AXMLPDLProvider* provider = info_->GetPDLProvider();
    ASSERT_NE(provider, nullptr);
    for (Case const& c : cases) {
        SCOPED_TRACE(c.group);
        trvutils::AArray names;
        names.Append(AQVString("gathered-before").GetCFString());
        provider->GetCommandNames(c.group, names);
        std::vector<std::string> expected{"gathered-before"};
        expected.insert(expected.end(), c.keys.begin(), c.keys.end());
        EXPECT_EQ(Names(names), expected);
    }
}

TEST_F(PDLProvider, MissingGroupsAreNotFound)
{
    AXMLPDLProvider* provider = info_->GetPDLProvider();
    ASSERT_NE(provider, nullptr);
    // The first group shows that a missing child is an error even though its parent "begin-job"
    // exists; there is no fallback to the parent's keys.
    for (char const* group : {"begin-job pcl-job-header", "no-such-step", ""}) {
        SCOPED_TRACE(group);
        trvutils::AArray names;
        names.Append(AQVString("kept").GetCFString());
        EXPECT_THROW(provider->GetCommandNames(group, names), trvutils::AQVNotFoundException);
        // The exception must come before anything is appended, so the caller's array is unchanged.
        EXPECT_EQ(Names(names), std::vector<std::string>{"kept"});
    }

    // A model without "pdl-commands" has a provider whose every group is missing.
    Owned<IPrinterInformation> bare(IPrinterInformation::Create("Bare_Model", manager_.Get()), false);
    // Only a missing model node gives a null provider. Missing commands show up later, when a
    // group is asked for.
    ASSERT_NE(bare->GetPDLProvider(), nullptr);
    trvutils::AArray names;
    EXPECT_THROW(bare->GetPDLProvider()->GetCommandNames("begin-page", names), trvutils::AQVNotFoundException);
}

}  // namespace
