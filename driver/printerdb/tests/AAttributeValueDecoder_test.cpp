/*
 * Checks how AAttributeValueDecoder reads typed values from nodes of a rules database loaded for
 * the test. A table names a node, a kind of read and a key, and each read reduces its result to a
 * status and a text, so one loop can compare integers, strings, lists and raw data alike. The
 * reads start from marker values, which shows whether a failed call left its output alone or
 * cleared it. A second test covers a broken link, which some reads turn into a status and others
 * let through as an exception.
 */
#include <printerdb/AAttributeValueDecoder.h>

#include <printerdb/AAttribute.h>

#include "JSRuleSupport.h"

#include <testsupport/QVText.h>
#include <trvutils/AQVException.h>

#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>
#include <vector>

using trvutils::AQVString;

namespace {

using testsupport::Text;

// Writes values with commas between them and none at the ends, so an empty list gives an empty
// string.
template <class T>
std::string Joined(std::vector<T> const& values)
{
    std::ostringstream out;
    for (std::size_t i = 0; i < values.size(); ++i)
        out << (i ? "," : "") << values[i];
    return out.str();
}

// AQVString goes through Text to become a std::string. Being a non-template overload, this one is
// preferred for lists of AQVString.
std::string Joined(std::vector<AQVString> const& values)
{
    std::string out;
    for (std::size_t i = 0; i < values.size(); ++i)
        out += (i ? "," : "") + Text(values[i]);
    return out;
}

// One read: its status and the output after it ("-1" / "unset" / "" are the
// untouched starting values of the scalar outputs).
using Read = std::function<int(AAttributeValueDecoder const&, AQVString const*, std::string&)>;

// A null key selects the overload that reads the node's own value. The same choice is made in all
// the reads below.
Read const kInteger = [](auto const& d, AQVString const* key, std::string& out) {
    int v = -1;
    int status = key ? d.DecodeInteger(*key, v) : d.DecodeInteger(v);
    out = std::to_string(v);
    return status;
};
// Printed through a stream, which gives "2" and "1.5" where std::to_string would add trailing
// zeros and miss the table's text.
Read const kDouble = [](auto const& d, AQVString const* key, std::string& out) {
    double v = -1;
    int status = key ? d.DecodeDouble(*key, v) : d.DecodeDouble(v);
    std::ostringstream s;
    s << v;
    out = s.str();
    return status;
};
// The starting value is false, so the output alone can't show a failed read; the status in the
// table does.
Read const kBool = [](auto const& d, AQVString const* key, std::string& out) {
    bool v = false;
    int status = key ? d.DecodeBool(*key, v) : d.DecodeBool(v);
    out = v ? "true" : "false";
    return status;
};
Read const kString = [](auto const& d, AQVString const* key, std::string& out) {
    AQVString v("unset");
    int status = key ? d.DecodeString(*key, v) : d.DecodeString(v);
    out = Text(v);
    return status;
};
Read const kURL = [](auto const& d, AQVString const* key, std::string& out) {
    AQVString v("unset");
    int status = key ? d.DecodeURLText(*key, v) : d.DecodeURLText(v);
    out = Text(v);
    return status;
};
// Copies by length, not up to a terminator, so zero bytes in the data would be kept and compared.
Read const kData = [](auto const& d, AQVString const* key, std::string& out) {
    trvutils::ABuffer v;
    int status = key ? d.DecodeData(*key, v) : d.DecodeData(v);
    out.assign(reinterpret_cast<char const*>(v.data()), v.size());
    return status;
};
// Starts with a leftover entry. The table expects an empty output for a missing key, which proves
// that the list is cleared even when the read fails.
Read const kStrings = [](auto const& d, AQVString const* key, std::string& out) {
    std::vector<AQVString> v{AQVString("stale")};
    int status = key ? d.DecodeStringList(*key, v) : d.DecodeStringList(v);
    out = Joined(v);
    return status;
};
// Elements decoded before a failure stay in the list: the "mixed" row expects status 2 together
// with "1", and the starting -1 is gone.
Read const kIntegers = [](auto const& d, AQVString const* key, std::string& out) {
    std::vector<int> v{-1};
    int status = key ? d.DecodeIntegerList(*key, v) : d.DecodeIntegerList(v);
    out = Joined(v);
    return status;
};
Read const kDoubles = [](auto const& d, AQVString const* key, std::string& out) {
    std::vector<double> v{-1};
    int status = key ? d.DecodeDoubleList(*key, v) : d.DecodeDoubleList(v);
    out = Joined(v);
    return status;
};

// One row of the table. The output is the text that the read produces, also when the status
// reports a failure.
struct DecoderCase {
    char const* node;  // below the decoder fixture node
    Read read;
    char const* key;  // null for the node's own value
    int status;
    char const* output;
};

TEST(AAttributeValueDecoder, StatusesAndValuesOnFixtureNodes)
{
    // In these rows status 0 goes with a value that was read, 1 with a path that leads nowhere,
    // and 2 with a node that exists but holds another type. Scalar outputs keep their starting
    // value for 1 and 2.
    DecoderCase const cases[] = {
        // special keys
        {"paper", kInteger, "ordinal", 0, "4"},
        {"paper", kString, "code-name", 0, "paper"},
        {"paper", kString, "user-name", 0, "Paper"},
        // "value": a child of that name, else the node's own value
        {"paper", kDouble, "value", 0, "2"},
        {"leaf", kDouble, "value", 0, "1.5"},
        {"int-leaf", kDouble, "value", 2, "-1"},
        {"int-leaf", kInteger, "value", 0, "7"},
        {"untyped", kBool, "value", 2, "false"},
        // paths, absence and type mismatches
        {"paper", kInteger, "size-information Physical-Width", 0, "5100"},
        {"paper", kInteger, "size-information Physical-Length", 1, "-1"},
        {"paper", kInteger, "user-name", 2, "-1"},
        {"paper", kBool, "enabled", 0, "true"},
        {"paper", kData, "blob", 0, "ab"},
        {"paper", kInteger, "broken other", 1, "-1"},
        {"paper", kString, "missing", 1, "unset"},
        // keyless reads: failures are type failures
        {"leaf", kDouble, nullptr, 0, "1.5"},
        {"leaf", kInteger, nullptr, 2, "-1"},
        {"untyped", kBool, nullptr, 2, "false"},
        {"paper", kString, nullptr, 2, "unset"},
        // lists
        {"paper", kStrings, "names", 0, "A4,Letter"},
        {"paper", kStrings, "one", 0, "Letter"},
        {"paper", kStrings, "missing", 1, ""},
        {"untyped", kStrings, nullptr, 0, ""},
        {"paper", kIntegers, "mixed", 2, "1"},
        {"paper", kDoubles, "floats", 0, "1.5,2.5"},
        {"paper", kDoubles, "names", 2, ""},
        // text with the manager's variables expanded
        {"paper", kURL, "url", 0, "/Library/Res/profile.icc"},
        {"paper", kURL, "plain-url", 0, "/x/y"},
        {"paper", kURL, "missing", 1, "unset"},
        {"paper url", kURL, nullptr, 0, "/Library/Res/profile.icc"},
        {"paper", kURL, "size-information", 2, "unset"},
    };
    auto manager = jsrules_test::LoadRulesDatabase();
    AAttribute* fixture = manager->GetAttribute(AAttributePath("tamsel printers model-r decoder"));
    for (DecoderCase const& c : cases) {
        // The second argument is the ordinal, which the first row reads back under the key
        // "ordinal".
        AAttributeValueDecoder decoder(fixture->GetRelativeChild(AAttributePath(c.node), true), 4);
        // The string is built for every row, but for a null key its address isn't passed on, so
        // such a row reaches the keyless overload and not a lookup with an empty key.
        AQVString key(c.key ? c.key : "");
        std::string output;
        // The expectations don't stop the loop, so one run shows all failing rows, each labelled
        // with its node and key.
        EXPECT_EQ(c.read(decoder, c.key ? &key : nullptr, output), c.status)
            << c.node << " / " << (c.key ? c.key : "-");
        EXPECT_EQ(output, c.output) << c.node << " / " << (c.key ? c.key : "-");
    }
}

TEST(AAttributeValueDecoder, BrokenLinkReachesTheCallerOfPresenceAndListReads)
{
    // The database raises for a broken link only the first time it meets it,
    // so each read gets a database of its own.
    AQVString const key("broken other");
    // These calls let the exception out, whereas DecodeInteger answers status 1 for the same key
    // in the table above. Return values are ignored because only the exception matters.
    std::function<void(AAttributeValueDecoder const&)> const reads[] = {
        [&](auto const& d) { d.ContainsKey(key); },
        [&](auto const& d) {
            std::vector<AQVString> list;
            d.DecodeStringList(key, list);
        },
        [&](auto const& d) {
            std::vector<int> list;
            d.DecodeIntegerList(key, list);
        },
        [&](auto const& d) {
            AQVString text;
            d.DecodeURLText(key, text);
        },
    };
    for (auto const& read : reads) {
        // Loaded inside the loop on purpose: with a shared database only the first read would meet
        // the exception, and the later ones would fail the test.
        auto manager = jsrules_test::LoadRulesDatabase();
        AAttributeValueDecoder decoder(manager->GetAttribute(AAttributePath("tamsel printers model-r decoder paper")),
                                       0);
        EXPECT_THROW(read(decoder), trvutils::AQVNotFoundException);
    }
    auto manager = jsrules_test::LoadRulesDatabase();
    AAttributeValueDecoder decoder(manager->GetAttribute(AAttributePath("tamsel printers model-r decoder paper")), 0);
    // The counterpart with intact paths: an existing child is found, and a missing one gives false
    // without an exception.
    EXPECT_TRUE(decoder.ContainsKey(AQVString("size-information Physical-Width")));
    EXPECT_FALSE(decoder.ContainsKey(AQVString("size-information other")));
}

}  // namespace
