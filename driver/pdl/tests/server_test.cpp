/*
 * Checks placeholder expansion and parameter formatting on their own, then the servers that build
 * commands from them. The server tests share a fixture that loads the test database, describes one
 * printer from it and supplies a job-settings fake. Two observers carry most of the evidence: the
 * fake's reference count shows what a server retains and releases, and the printer information's
 * read counts show when a template is fetched rather than reused.
 */
#include "PDLTestSupport.h"

#include <pdl/APCLServer.h>
#include <pdl/APDLServer.h>
#include <pdl/AQLMPCLServer.h>
#include <pdl/PDLServerRegistry.h>
#include <pdl/PlaceholderExpansion.h>

#include <trvutils/AQVException.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace pdl_test;
using trvutils::ABuffer;
using trvutils::AQVString;

namespace {

// The length is passed along, so a zero byte inside the text does not end the buffer.
ABuffer B(std::string const& text)
{
    return ABuffer(text.data(), text.size());
}

char const kNotEnough[] = "Not enough parameters provided in APrinter::GetPCLString";
// The same text is expected for "$%%$", so an empty number has to read as 0.
char const kBadNumber[] = "Bad parameter number (0) in the XML file in APrinter::GetPCLString";

// A placeholder is "$%N%$" with N counted from 1: in "AB$%2%$KL$%1%$" with {"x", "yy"}, number 2
// gives "yy" and number 1 gives "x", hence "AByyKLx". The 30-digit rows guard the number parsing:
// 18446744073709551617 is 2^64 + 1, so arithmetic that wraps at 64 bits would take it for
// parameter 1 instead of refusing it.
TEST(Expansion, PlaceholdersOnOneTable)
{
    // A null error selects the comparison with the expected bytes. Rows with an error leave
    // expected empty, and it is not looked at.
    struct Case {
        char const* name;
        std::string pattern;
        std::vector<std::string> parameters;
        std::string expected;  // or the error text
        char const* error;
    } const cases[] = {
        {"order and repeats", "AB$%2%$KL$%1%$", {"x", "yy"}, "AByyKLx", nullptr},
        {"one parameter twice", "$%1%$$%1%$", {"Q"}, "QQ", nullptr},
        {"inserted bytes are not scanned again", "<$%1%$>", {"$%1%$"}, "<$%1%$>", nullptr},
        {"opener before a non-digit is text", "A$%x%$B$%1%$", {"z"}, "A$%x%$Bz", nullptr},
        {"opener without closer is text", "A$%1", {"p"}, "A$%1", nullptr},
        {"opener without closer, no parameters", "A$%1", {}, "A$%1", nullptr},
        {"no placeholder",
         "\x1B"
         "E",
         {"p"},
         "\x1B"
         "E",
         nullptr},
        {"unused parameters are ignored", "[$%2%$]", {"a", "b", "c"}, "[b]", nullptr},
        {"digits 0 1 take parameter 1", "$%01%$", {"one"}, "one", nullptr},
        {"empty parameter", "a$%1%$b", {""}, "ab", nullptr},
        {"empty template", "", {"a"}, "", nullptr},
        {"placeholder in a text opener", "$%$%1%$", {"v"}, "$%v", nullptr},
        {"[3] with two parameters", "$%3%$", {"a", "b"}, "", kNotEnough},
        {"[0]", "$%0%$", {"a"}, "", kBadNumber},
        {"[0] without parameters", "$%0%$", {}, "", kBadNumber},
        {"empty number", "$%%$", {"a"}, "", kBadNumber},
        {"empty number without parameters", "x$%%$", {}, "", kBadNumber},
        {"30 digits", "$%100000000000000000000000000001%$", {"a"}, "", kNotEnough},
        {"30 digits that wrap to 1 in 64 bits", "$%000000000018446744073709551617%$", {"a"}, "", kNotEnough},
        {"an error after a replacement", "$%1%$$%2%$", {"a"}, "", kNotEnough},
    };
    for (Case const& c : cases) {
        // Names the row in a failure message, since all rows share the same check lines.
        SCOPED_TRACE(c.name);
        PDLParameters parameters;
        for (std::string const& p : c.parameters)
            parameters.push_back(B(p));
        // Kept in a variable so that it can be compared with the row's pattern after the
        // expansion.
        ABuffer pattern = B(c.pattern);
        if (c.error == nullptr) {
            EXPECT_EQ(Bytes(ExpandPlaceholders(pattern, parameters)), c.expected);
            EXPECT_EQ(Bytes(pattern), c.pattern);  // the template is not changed
        } else {
            try {
                ExpandPlaceholders(pattern, parameters);
                // Reached only when the expansion returns. An exception of another type passes the
                // handler below and fails the test as well.
                ADD_FAILURE() << "no error";
            } catch (trvutils::AQVBadParameterException const& e) {
                // rfind with position 0 can match only at the start, so this is a prefix test: the
                // exception may add text after the expected message.
                EXPECT_EQ(std::string(e.what()).rfind(c.error, 0), 0u) << e.what();
            }
        }
    }
}

TEST(Expansion, ParametersFormatLikePrintf)
{
    EXPECT_EQ(Bytes(APDLServer::ToParameter(600.0)), "600");
    EXPECT_EQ(Bytes(APDLServer::ToParameter(0.1)), "0.1");
    // The largest 64-bit value, 2^64 - 1, would come out wrong if it went through a signed integer
    // or a double.
    EXPECT_EQ(Bytes(APDLServer::ToParameter(18446744073709551615ULL)), "18446744073709551615");
    EXPECT_EQ(Bytes(APDLServer::ToParameter(-5LL)), "-5");
    // An 8-bit integer becomes one raw byte, not decimal text: 0xC9 gives that byte and not "201".
    // The signed -16 below likewise gives its two's complement byte, 0xF0.
    EXPECT_EQ(Bytes(APDLServer::ToParameter(static_cast<std::uint8_t>(0xC9))), "\xC9");
    EXPECT_EQ(Bytes(APDLServer::ToParameter(static_cast<std::int8_t>(-16))), "\xF0");
    EXPECT_EQ(Bytes(APDLServer::ToParameter("text")), "text");
    EXPECT_EQ(Bytes(APDLServer::ToParameter(AQVString("d\xC3\xA9j\xC3\xA0"))), "d\xC3\xA9j\xC3\xA0");
    // A word is two bytes, high byte first: 300 is 0x012C, so 01 then 2C. Only the low 16 bits
    // remain, so 65536 (0x10000) gives two zero bytes. The explicit length 2 is needed because a
    // string built from the literal alone would end at the first zero.
    EXPECT_EQ(Bytes(APDLServer::ToWordParameter(300)), std::string("\x01\x2C", 2));
    EXPECT_EQ(Bytes(APDLServer::ToWordParameter(65536)), std::string("\x00\x00", 2));
}

// Fresh state for each test: nothing one test reads or retains shows in the counts of the next.
class Servers : public ::testing::Test {
protected:
    Servers() : manager_(LoadTestDatabase()), info_(MakePrinterInformation(manager_.Get(), "PDL_Test_Printer")) {}

    // The false makes the pointer take over the reference that Create returns instead of adding
    // one. A refused creation gives a pointer that tests as false.
    ASharedObjectPtr<IPDLServer> Create(IPrinterInformation* info)
    {
        return ASharedObjectPtr<IPDLServer>(IPDLServer::Create(info, &job_), false);
    }

    // Must stay declared before info_, whose initializer uses it: members are initialized in
    // declaration order.
    ASharedObjectPtr<IAttributeMgr> manager_;
    ASharedObjectPtr<CountingPrinterInformation> info_;
    FakeJobSettings job_;
};

// Compares the two ways to a server: IPDLServer::Create picks the class from the printer
// information and returns a server ready for use, while the registry makes one by name that still
// needs Init.
TEST_F(Servers, MadeByTheNameTheModelGives)
{
    auto qlm = Create(info_.Get());
    ASSERT_TRUE(qlm);
    EXPECT_NE(dynamic_cast<AQLMPCLServer*>(qlm.Get()), nullptr);
    // An exact count, here and for the other server below, so adding or removing a generator means
    // updating the number.
    EXPECT_EQ(static_cast<APDLServer*>(qlm.Get())->GetGeneratorCount(), 72u);
    EXPECT_EQ(job_.Count(), 2);  // retained by the server

    ASharedObjectPtr<IPDLServer> pcl(CreateRegisteredPDLServer("APCLServer"), false);
    ASSERT_TRUE(pcl);
    pcl->Init(info_.Get(), &job_);
    EXPECT_EQ(dynamic_cast<AQLMPCLServer*>(pcl.Get()), nullptr);
    EXPECT_EQ(static_cast<APDLServer*>(pcl.Get())->GetGeneratorCount(), 59u);
    // A QLM key is no key of the PCL server: nothing to send.
    EXPECT_TRUE(pcl->GetCommand(AQVString("pdl-color-mode")).empty());

    // With no server name in the model, or no printer information at all, the answer is null and
    // not an exception.
    auto unnamedInfo = MakePrinterInformation(manager_.Get(), "PDL_Unnamed_Printer");
    EXPECT_FALSE(Create(unnamedInfo.Get()));
    EXPECT_EQ(IPDLServer::Create(nullptr, &job_), nullptr);

    qlm.Reset();
    pcl.Reset();
    // Back at the fixture's own reference, which also shows that the refused creations above kept
    // none.
    EXPECT_EQ(job_.Count(), 1);  // released with the servers
}

// A creator that is easy to recognise: had it replaced a registered one, creating by that name
// would give null.
IPDLServer* NoServer()
{
    return nullptr;
}

TEST_F(Servers, RegistryKeepsTheFirstCreatorOfAName)
{
    EXPECT_FALSE(RegisterPDLServerClass("APCLServer", &NoServer));
    EXPECT_FALSE(RegisterPDLServerClass("AQLMPCLServer", &NoServer));
    // The registry hands out a plain pointer whose reference belongs to the caller, hence the
    // Release below.
    IPDLServer* made = CreateRegisteredPDLServer("APCLServer");
    ASSERT_NE(made, nullptr);
    made->Release();
    EXPECT_EQ(CreateRegisteredPDLServer("ANoSuchServer"), nullptr);
    EXPECT_EQ(CreateRegisteredPDLServer("apclserver"), nullptr);  // exact names
    EXPECT_TRUE(RegisterPDLServerClass("ATestOnlyServer", &NoServer));
    // This null comes from the registered creator itself, whereas the unknown names above have no
    // creator to call.
    EXPECT_EQ(CreateRegisteredPDLServer("ATestOnlyServer"), nullptr);
}

// The generator is looked up before the template, so a key without one costs no read. A template
// that was found is kept by the server, while a failed lookup is not remembered.
TEST_F(Servers, KeysWithoutGeneratorGiveNothingAndTemplatesAreReadOnce)
{
    auto server = Create(info_.Get());
    ASSERT_TRUE(server);
    EXPECT_TRUE(server->GetCommand(AQVString("pdl-no-such-command")).empty());
    EXPECT_TRUE(server->GetCommand(AQVString("pdl-quality-normal")).empty());  // a template, not a key
    // Uses count because indexing the map would insert the very entry whose absence is checked.
    EXPECT_EQ(info_->reads.count("pdl-no-such-command"), 0u);

    EXPECT_EQ(Bytes(server->GetCommand(AQVString("pdl-reset"))), "<reset>");
    EXPECT_EQ(Bytes(server->GetCommand(AQVString("pdl-reset"))), "<reset>");
    EXPECT_EQ(Bytes(server->GetCommand(AQVString("pdl-color-on-page"))), "color-on-page[\x01]");
    EXPECT_EQ(Bytes(server->GetCommand(AQVString("pdl-color-on-page"))), "color-on-page[\x01]");
    EXPECT_EQ(info_->reads["pdl-reset"], 1);
    EXPECT_EQ(info_->reads["pdl-color-on-page"], 1);

    // A missing template is asked for on every use.
    auto* pcl = static_cast<APDLServer*>(server.Get());
    EXPECT_THROW(pcl->GetTemplate(AQVString("pdl-missing")), trvutils::AQVNotFoundException);
    EXPECT_THROW(pcl->GetTemplate(AQVString("pdl-missing")), trvutils::AQVNotFoundException);
    EXPECT_EQ(info_->reads["pdl-missing"], 2);
    // Goes past the generators: the caller supplies the parameters, and the template is expanded
    // with them directly.
    EXPECT_EQ(Bytes(pcl->GetPCLString(AQVString("pdl-media-size"), {B("a"), B("b")})), "media-size[a][b]");
}

// RasterWidth goes from 100 to 200 while DynamicCounterValue, absent from the second dictionary,
// stays. The last check shows that a command is built from the merged values.
TEST_F(Servers, ParametersMergeAndKeepTheLastValue)
{
    auto server = Create(info_.Get());
    ASSERT_TRUE(server);
    auto* base = static_cast<APDLServer*>(server.Get());
    trvutils::ADictionary first;
    first.SetData(AQVString("RasterWidth"), 100u);
    first.SetData(AQVString("DynamicCounterValue"), static_cast<signed char>(0));
    server->SetParameters(first);
    trvutils::ADictionary second;
    second.SetData(AQVString("RasterWidth"), 200u);
    server->SetParameters(second);
    server->SetParameters(trvutils::ADictionary());  // nothing to merge
    // Starts at 0 so that a lookup that finds nothing cannot pass for the expected 200.
    unsigned int width = 0;
    base->GetParameters().GetData(AQVString("RasterWidth"), &width);
    EXPECT_EQ(width, 200u);
    EXPECT_TRUE(base->GetParameters().ContainsKey(AQVString("DynamicCounterValue")));
    EXPECT_EQ(Bytes(server->GetCommand(AQVString("pdl-max-raster-width"))), "max-raster-width[200]");
}

}  // namespace
