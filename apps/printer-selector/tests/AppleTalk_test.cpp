/*
 * Tests the decoding of AppleTalk zone lists and name lookup replies, and the printer dictionaries
 * made from them. Helpers lay out raw tuples byte by byte, and the zone walk gets functions in
 * place of a real AppleTalk stack, so fixed bytes drive the cases on decoding and zones.
 */
#include <PrinterSelector/AppleTalk.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

using selector::kNbpTupleSize;

std::vector<std::uint8_t> Tuple(const std::string& object, const std::string& type, const std::string& zone)
{
    std::vector<std::uint8_t> t(kNbpTupleSize, 0);
    // A field is a length byte followed by its text. The fields start 33 bytes apart, which leaves
    // room for 32 characters; a longer text would spill into the next field.
    const auto put = [&](std::size_t offset, const std::string& text) {
        t[offset] = static_cast<std::uint8_t>(text.size());
        std::copy(text.begin(), text.end(), t.begin() + static_cast<long>(offset) + 1);
    };
    put(5, object);
    put(38, type);
    put(71, zone);
    return t;
}

std::vector<std::uint8_t> Joined(std::initializer_list<std::vector<std::uint8_t>> tuples)
{
    std::vector<std::uint8_t> all;
    for (const auto& t : tuples)
        all.insert(all.end(), t.begin(), t.end());
    return all;
}

std::vector<selector::PrinterDict> Printers(const std::vector<std::uint8_t>& run)
{
    // The lookup takes a count of tuples, not bytes, so the run must be made of whole tuples.
    return selector::PrintersOfLookup(run.data(), run.size() / kNbpTupleSize);
}

TEST(AppleTalk, NoStackMeansNothingIsAsked)
{
    EXPECT_FALSE(selector::AppleTalkStackUsable());
}

TEST(AppleTalk, ZoneBufferLengthsStayInsideTheirFieldAndTheBuffer)
{
    std::vector<std::uint8_t> buffer(selector::kZoneBufferSize, 0);
    const std::string names[] = {"Lab", "Front Office"};
    std::size_t at = 0;
    for (const std::string& name : names) {
        buffer[at] = static_cast<std::uint8_t>(name.size());
        std::copy(name.begin(), name.end(), buffer.begin() + static_cast<long>(at) + 1);
        at += 1 + name.size();
    }
    // "Lab" takes 4 bytes with its length and "Front Office" 13, so `at` is now 17, just past the
    // second name.
    EXPECT_EQ(selector::DecodeZoneBuffer(buffer.data(), buffer.size(), 2),
              (std::vector<std::string>{"Lab", "Front Office"}));
    // A length byte above 32 ends the names there.
    buffer[at] = 33;
    // Three names are asked for, but the 33 at offset 17 leaves two.
    EXPECT_EQ(selector::DecodeZoneBuffer(buffer.data(), buffer.size(), 3).size(), 2u);
    // A name that would run past the buffer's end is not read.
    std::vector<std::uint8_t> tail(selector::kZoneBufferSize, 'z');
    tail[selector::kZoneBufferSize - 5] = 20;
    // Lengths of 32 are set at 0, 33, 66 and so on, so the names follow one another without a gap
    // as far as they fit before the last five bytes.
    for (std::size_t i = 0; i + 33 <= selector::kZoneBufferSize - 5; i += 33)
        tail[i] = 32;
    const std::size_t whole = (selector::kZoneBufferSize - 5) / 33;
    // The count of 1000 is more than the buffer can hold, so the buffer's contents and not the
    // count must end the walk.
    EXPECT_EQ(selector::DecodeZoneBuffer(tail.data(), tail.size(), 1000).size(), whole);
}

TEST(AppleTalk, ZoneWalkFallsBackToLocalZonesThenTheOwnZone)
{
    const auto fill = [](std::uint8_t* buffer, const std::string& name) {
        buffer[0] = static_cast<std::uint8_t>(name.size());
        std::copy(name.begin(), name.end(), buffer + 1);
    };
    selector::ZoneSource source;
    // -1 stands for a failed call, which sends the walk on to the local zones.
    source.zoneList = [](int&, std::uint8_t*) { return -1; };
    source.localZones = [&](int& index, std::uint8_t* buffer) {
        fill(buffer, index == 1 ? "Near" : "Far");
        // The walk starts at index 1; this source answers "Near" and moves to 2, then answers
        // "Far" and sets 0, which ends the walk.
        index = index == 1 ? 2 : 0;
        return 1;
    };
    EXPECT_EQ(selector::WalkZones(source), (std::vector<std::string>{"Near", "Far"}));

    // No local zones at all leaves the machine's own zone as the last resort.
    source.localZones = [](int&, std::uint8_t*) { return 0; };
    source.myZone = [] { return std::optional<std::string>("Home"); };
    EXPECT_EQ(selector::WalkZones(source), (std::vector<std::string>{"Home"}));
    source.myZone = [] { return std::optional<std::string>(); };
    // With no own zone either, the result is no list, which differs from an empty one.
    EXPECT_FALSE(selector::WalkZones(source).has_value());
}

TEST(AppleTalk, TuplesWithOverrunningLengthsAreLeftOut)
{
    auto bad = Tuple("P", "LaserWriter", "Lab");
    bad[5] = 200;
    EXPECT_FALSE(selector::DecodeNbpTuple(bad.data()).has_value());
    auto badZone = Tuple("P", "Pelmont", "Lab");
    badZone[71] = 33;
    EXPECT_TRUE(Printers(Joined({bad, badZone})).empty());
    // 32 is the longest length a field holds and must still be accepted, where 33 and 200 above
    // are not.
    const auto full = Tuple(std::string(32, 'n'), "Pelmont", std::string(32, 'z'));
    const auto entity = selector::DecodeNbpTuple(full.data());
    ASSERT_TRUE(entity.has_value());
    EXPECT_EQ(entity->object.size(), 32u);
}

TEST(AppleTalk, PrintersOfOneZone)
{
    // A printer seen as "LaserWriter" and as its model: one dictionary.
    auto printers = Printers(Joined({Tuple("Disc P", "LaserWriter", "My Lab"), Tuple("Disc P", "Disc 1", "My Lab")}));
    ASSERT_EQ(printers.size(), 1u);
    EXPECT_EQ(printers[0].Text("Model"), "Disc 1");
    EXPECT_EQ(printers[0].Text("UserFriendlyName"), "Disc P");
    EXPECT_EQ(printers[0].Text("ConnectionType"), "AppleTalk");
    // The URI is zone, name and type and keeps "LaserWriter", while the model comes from the other
    // tuple. Spaces become %20.
    EXPECT_EQ(printers[0].Text("DeviceURI"), "pap://My%20Lab/Disc%20P/LaserWriter");
    const std::string address = printers[0].Text("PrinterAddress").value_or("");
    EXPECT_NE(address.find("<string>pap://Disc%20P:Disc%201@My%20Lab</string>"), std::string::npos) << address;
    EXPECT_NE(address.find("<key>Location</key>"), std::string::npos);

    // Only "Pelmont": the name is the model.
    printers = Printers(Joined({Tuple("Solo", "Pelmont", "Z")}));
    ASSERT_EQ(printers.size(), 1u);
    EXPECT_EQ(printers[0].Text("Model"), "Solo");
    EXPECT_EQ(printers[0].Text("DeviceURI"), "pap://Z/Solo/Pelmont");

    // Only "LaserWriter", or ignored types in any case: nothing.
    EXPECT_TRUE(Printers(Joined({Tuple("Old", "LaserWriter", "Z")})).empty());
    // The upper-case "WORKSTATION" shows that ignored types match in any case.
    EXPECT_TRUE(Printers(Joined({Tuple("Mac", "AfpServer", "Z"), Tuple("Mac", "WORKSTATION", "Z")})).empty());

    // Non-ASCII names are escaped in UTF-8.
    printers = Printers(Joined({Tuple("Dr\xC3\xBC"
                                      "cker",
                                      "Pelmont", "Z")}));
    // The name above is split into two literals because the "c" after \xBC would otherwise be read
    // as a further hex digit.
    ASSERT_EQ(printers.size(), 1u);
    EXPECT_EQ(printers[0].Text("DeviceURI"), "pap://Z/Dr%C3%BCcker/Pelmont");
}

}  // namespace
