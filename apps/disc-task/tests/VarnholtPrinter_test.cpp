// The disc settings exchange against the simulated printer: values read in
// device units and tenths of a millimetre, a value the printer lacks, a
// store that the printer keeps and records, a printer gone, the model code
// of a serial number, and the answer parser's refusals.
#include <gtest/gtest.h>

#include "DiscTask/DiscExchange.h"
#include "DiscTask/KLDVarnholtPrinter.h"
#include "SimulatedPrinter.h"

namespace disctask::test {
namespace {

// The scenario is written in tenths of a millimetre and the offsets are read in device units: 20 *
// 2400 / 254 = 188.98 gives 189, and -10 gives -94.49, so -94. Diameters pass through unconverted.
TEST(VarnholtPrinter, ReadsAndStoresOverThePrintChannel)
{
    testsupport::TempFolder folder;
    testsupport::WriteFile(folder / "s.plist", Scenario("Drell7", ModelInfo(20, -10, 240, 1180), folder / "record"));
    SimulatedPrinter simulator(folder / "s.plist");
    auto connection = simulator.connection();
    ASSERT_TRUE(connection) << simulator.uri();
    // The printer keeps the bare pointer, so connection has to outlive it; being declared first,
    // it is destroyed last.
    auto printer = KLDVarnholtPrinter::printerWithConnection(connection.get());
    EXPECT_EQ(printer->printerModel(), KLDVarnholtPrinter::kBraskModel);

    int top = 0, left = 0, inner = 0, outer = 0;
    ASSERT_TRUE(printer->retriveOffsetsTop(&top, &left));
    EXPECT_EQ(top, 189);  // 2.0 mm in 1/2400 inch
    EXPECT_EQ(left, -94);
    ASSERT_TRUE(printer->retriveDiametersInner(&inner, &outer));
    EXPECT_EQ(inner, 240);
    EXPECT_EQ(outer, 1180);

    // A store succeeds only if the read-back sent along with the SET lines returns the same two
    // numbers.
    ASSERT_TRUE(printer->storeOffsetsTop(992, 47));
    ASSERT_TRUE(printer->storeDiametersInner(400, 1100));
    ASSERT_TRUE(printer->retriveOffsetsTop(&top, &left));
    EXPECT_EQ(top, 992);
    EXPECT_EQ(left, 47);
    // The factory offsets stay those the printer came with.
    ASSERT_TRUE(printer->retrieveFactoryOffsetsTop(&top, &left));
    EXPECT_EQ(top, 189);
    EXPECT_EQ(left, -94);
    connection->printChannel().close();
    const std::string record = testsupport::ReadFile(folder / "record");
    // The two SET lines must be adjacent in one request, top before left, each ended by \r\n.
    EXPECT_NE(record.find("@PJL SET DISCTOP=992\r\n@PJL SET DISCLEFT=47\r\n"), std::string::npos) << record;
    EXPECT_NE(record.find("@PJL SET DISCINNER=400\r\n@PJL SET DISCOUTER=1100\r\n"), std::string::npos);
}

// This scenario names no diameters, so that inquiry fails while the offsets, both zero, still read
// well. The 7 and 8 are marks: outputs are written after the whole answer has parsed, so a failed
// read must leave them alone.
TEST(VarnholtPrinter, AValueThePrinterLacksOrAPrinterGoneFails)
{
    testsupport::TempFolder folder;
    testsupport::WriteFile(folder / "s.plist", Scenario("Drellmar1", ModelInfo(0, 0), folder / "record"));
    SimulatedPrinter simulator(folder / "s.plist");
    auto connection = simulator.connection();
    auto printer = KLDVarnholtPrinter::printerWithConnection(connection.get());
    EXPECT_EQ(printer->printerModel(), KLDVarnholtPrinter::kVornModel);
    int inner = 7, outer = 8, top = 0, left = 0;
    EXPECT_TRUE(printer->retriveOffsetsTop(&top, &left));
    EXPECT_FALSE(printer->retriveDiametersInner(&inner, &outer));
    EXPECT_EQ(inner, 7);
    EXPECT_EQ(outer, 8);
    // A null output is refused before anything is sent, so no unread answer stays behind in the
    // channel.
    EXPECT_FALSE(printer->retriveOffsetsTop(nullptr, &left));

    simulator.stop();
    printer->setAnswerTimeout(std::chrono::milliseconds(300));
    EXPECT_FALSE(printer->retriveOffsetsTop(&top, &left));
    // Closing makes the next inquiry go through open() again, which must fail as well once the
    // simulator has stopped.
    connection->printChannel().close();
    EXPECT_FALSE(printer->retriveOffsetsTop(&top, &left));
    EXPECT_FALSE(connection->deviceIDString());
}

TEST(VarnholtPrinter, ModelCodesAndUnits)
{
    // The prefix match is case-sensitive, so "drell1" is unknown, and serials too short for a
    // prefix, even an empty one, give 0 instead of an error.
    const std::pair<const char*, int> models[] = {{"Drellmar9", 12}, {"Drell1", 10}, {"Vosk", 10},
                                                  {"drell1", 0},     {"Vor", 0},     {"", 0}};
    for (const auto& [serial, code] : models)
        EXPECT_EQ(KLDVarnholtPrinter::printerWithSerialNumber(serial)->printerModel(), code) << serial;
    // 105 * 2400 / 254 = 992.13 rounds to 992, and 992 * 254 / 2400 = 104.99 rounds back to 105.
    // Negative offsets round to the nearest unit too: -28.35 becomes -28.
    EXPECT_EQ(KLDVarnholtPrinter::converToDeviceUnits(105), 992);
    EXPECT_EQ(KLDVarnholtPrinter::converTo10mm(992), 105);
    EXPECT_EQ(KLDVarnholtPrinter::converToDeviceUnits(-3), -28);
    EXPECT_EQ(KLDVarnholtPrinter::converTo10mm(-28), -3);
}

TEST(DiscExchange, AnswersAreReadWithBounds)
{
    const std::string good = "@PJL INQUIRE DISCOFFSETS\r\nTOP=12\r\nLEFT=-3\r\n\f";
    const auto values = ParseDiscAnswer(good, "DISCOFFSETS", "TOP", "LEFT");
    ASSERT_TRUE(values);
    EXPECT_EQ((*values)[0], 12);
    EXPECT_EQ((*values)[1], -3);
    // Bare \n line ends, a plus sign and the largest five-digit values of both signs are accepted.
    EXPECT_TRUE(ParseDiscAnswer("@PJL INQUIRE DISCOFFSETS\nTOP=+99999\nLEFT=-99999\n\f", "DISCOFFSETS", "TOP", "LEFT"));
    // Besides the bare "?" and the empty text, these answers each break one rule: the variable,
    // the key order, the closing form feed, nothing after it, no further line, at most five
    // digits, digits alone after the sign, at least one digit.
    const char* refused[] = {
        "@PJL INQUIRE DISCOFFSETS\r\n?\r\n\f",
        "@PJL INQUIRE DISCDIAMETERS\r\nTOP=12\r\nLEFT=-3\r\n\f",
        "@PJL INQUIRE DISCOFFSETS\r\nLEFT=-3\r\nTOP=12\r\n\f",
        "@PJL INQUIRE DISCOFFSETS\r\nTOP=12\r\nTOP=12\r\n\f",
        "@PJL INQUIRE DISCOFFSETS\r\nTOP=12\r\nLEFT=-3\r\n",
        "@PJL INQUIRE DISCOFFSETS\r\nTOP=12\r\nLEFT=-3\r\n\fX",
        "@PJL INQUIRE DISCOFFSETS\r\nTOP=12\r\nLEFT=-3\r\nMORE=1\r\n\f",
        "@PJL INQUIRE DISCOFFSETS\r\nTOP=100000\r\nLEFT=-3\r\n\f",
        "@PJL INQUIRE DISCOFFSETS\r\nTOP=1x\r\nLEFT=-3\r\n\f",
        "@PJL INQUIRE DISCOFFSETS\r\nTOP=\r\nLEFT=-3\r\n\f",
        "@PJL INQUIRE DISCOFFSETS\r\nTOP=-\r\nLEFT=-3\r\n\f",
        "@PJL INQUIRE DISCOFFSETSX\r\nTOP=1\r\nLEFT=-3\r\n\f",
        "",
    };
    for (const char* answer : refused)
        EXPECT_FALSE(ParseDiscAnswer(answer, "DISCOFFSETS", "TOP", "LEFT")) << answer;
    std::string padded = "@PJL INQUIRE DISCOFFSETS\r\nTOP=12\r\nLEFT=-3\r\n\f";
    // The padding alone is as long as the limit, so the whole answer exceeds it and is refused by
    // size before a line is read.
    padded.insert(padded.find("TOP"), std::string(kMaxDiscAnswerBytes, '\n'));
    EXPECT_FALSE(ParseDiscAnswer(padded, "DISCOFFSETS", "TOP", "LEFT"));
}

}  // namespace
}  // namespace disctask::test
