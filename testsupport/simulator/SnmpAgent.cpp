/*
 * Decodes an SNMP request, looks its names up and encodes the response, all in BER. Answer reads
 * the message through nested Readers, each confined to its parent's contents, and gives up at the
 * first element that does not fit. After the whole request has parsed, it fetches the table,
 * resolves the names and wraps the results from the inside out with the Element functions, since a
 * BER length must be known before its contents are written. ParseOid and OidText convert between
 * dotted text and the numeric form that keys the table.
 */
#include "SnmpAgent.h"

#include <charconv>

namespace snmpsim {
namespace {

enum : std::uint8_t {
    kInteger = 0x02,
    kOctetString = 0x04,
    kNull = 0x05,
    kObjectIdentifier = 0x06,
    kSequence = 0x30,
    kCounter32 = 0x41,
    kGauge32 = 0x42,
    kGetRequest = 0xA0,
    kGetNextRequest = 0xA1,
    kGetResponse = 0xA2,
    kNoSuchObject = 0x80,
    kEndOfMibView = 0x82,
};
constexpr std::int64_t kNoSuchName = 2;  // SNMPv1's error status

// A reader of one element after another within [at, end).
class Reader {
public:
    Reader(const std::uint8_t* at, const std::uint8_t* end) : at_(at), end_(end) {}

    // The next element's tag and contents; false when it does not fit.
    bool Next(std::uint8_t& tag, Reader& contents)
    {
        // Sizes are compared with the bytes left before the pointer moves, so at_ never passes
        // end_. After a failure the position may lie inside an element, so the caller must stop
        // reading.
        if (end_ - at_ < 2)
            return false;
        tag = *at_++;
        std::size_t length = *at_++;
        // With the high bit set, the low seven bits count the length bytes that follow: 82 01 2C
        // means 300. No length bytes (the indefinite form) or more than two are refused, as two
        // already exceed the largest message.
        if (length & 0x80) {
            const std::size_t bytes = length & 0x7F;
            if (bytes == 0 || bytes > 2 || static_cast<std::size_t>(end_ - at_) < bytes)
                return false;
            length = 0;
            for (std::size_t i = 0; i < bytes; ++i)
                length = length << 8 | *at_++;
        }
        if (static_cast<std::size_t>(end_ - at_) < length)
            return false;
        contents = Reader(at_, at_ + length);
        at_ += length;
        return true;
    }

    bool Expect(std::uint8_t tag, Reader& contents)
    {
        std::uint8_t got = 0;
        return Next(got, contents) && got == tag;
    }

    bool Integer(std::int64_t& value)
    {
        Reader c(nullptr, nullptr);
        // Five bytes hold a full unsigned 32-bit number with its leading zero byte, and leave the
        // 64-bit result far from overflow.
        if (!Expect(kInteger, c) || c.size() == 0 || c.size() > 5)
            return false;
        value = static_cast<std::int8_t>(*c.at_);  // sign of the first byte
        // Multiplying instead of shifting keeps negative values well defined: FF 38 gives -1 * 256
        // + 56 = -200.
        for (const std::uint8_t* p = c.at_ + 1; p < c.end_; ++p)
            value = value * 256 + *p;
        return true;
    }

    bool ObjectID(Oid& oid)
    {
        Reader c(nullptr, nullptr);
        if (!Expect(kObjectIdentifier, c) || c.size() == 0)
            return false;
        // The first byte packs two parts as 40 * first + second, so 2B (43) is 1.3. From 80 on the
        // first part is 2, whose second part may exceed 39.
        oid = {static_cast<std::uint32_t>(*c.at_ / 40), static_cast<std::uint32_t>(*c.at_ % 40)};
        if (*c.at_ >= 80)
            oid = {2, static_cast<std::uint32_t>(*c.at_ - 80)};
        std::uint64_t part = 0;
        std::size_t bytes = 0;
        for (const std::uint8_t* p = c.at_ + 1; p < c.end_; ++p) {
            // Later parts come in groups of seven bits, high group first, with the top bit set on
            // all but the last: 95 0B is 21 * 128 + 11 = 2699. Five groups carry 35 bits, so the
            // value is checked as well as the count.
            part = part << 7 | (*p & 0x7F);
            if (++bytes > 5 || part > 0xFFFFFFFFu)
                return false;
            if (!(*p & 0x80)) {
                if (oid.size() == kMaxSubIdentifiers)
                    return false;
                oid.push_back(static_cast<std::uint32_t>(part));
                part = 0;
                bytes = 0;
            }
        }
        return bytes == 0;  // the last part ended
    }

    std::size_t size() const { return static_cast<std::size_t>(end_ - at_); }
    const std::uint8_t* at() const { return at_; }

private:
    const std::uint8_t* at_;
    const std::uint8_t* end_;
};

std::string Element(std::uint8_t tag, const std::string& contents)
{
    std::string out(1, static_cast<char>(tag));
    const std::size_t n = contents.size();
    // Lengths below 128 take one byte; 200 becomes 81 C8 and 300 becomes 82 01 2C. Contents must
    // stay below 65536 bytes to fit the two-byte form.
    if (n < 0x80) {
        out += static_cast<char>(n);
    } else if (n < 0x100) {
        out += '\x81';
        out += static_cast<char>(n);
    } else {
        out += '\x82';
        out += static_cast<char>(n >> 8);
        out += static_cast<char>(n & 0xFF);
    }
    return out + contents;
}

std::string IntegerElement(std::uint8_t tag, std::int64_t value)
{
    std::string bytes;
    // The fewest bytes that keep the sign (two's complement, big-endian).
    for (int shift = 32; shift >= 0; shift -= 8)
        bytes += static_cast<char>((value >> shift) & 0xFF);
    // A leading byte goes when the next one's top bit already shows the same sign. 75 shrinks to
    // 4B, while 200 stays 00 C8, because C8 alone would read as negative. Five starting bytes let
    // a counter of 0xFFFFFFFF keep its zero byte.
    while (bytes.size() > 1 && ((bytes[0] == '\0' && !(bytes[1] & 0x80)) || (bytes[0] == '\xFF' && (bytes[1] & 0x80))))
        bytes.erase(0, 1);
    return Element(tag, bytes);
}

std::string ObjectIDElement(const Oid& oid)
{
    std::string bytes;
    if (oid.size() >= 2) {
        bytes += static_cast<char>(oid[0] * 40 + oid[1]);
        for (std::size_t i = 2; i < oid.size(); ++i) {
            // The lowest seven bits come last and without the top bit; higher groups are put in
            // front with it set, the reverse of Reader::ObjectID.
            std::string part(1, static_cast<char>(oid[i] & 0x7F));
            for (std::uint32_t rest = oid[i] >> 7; rest; rest >>= 7)
                part.insert(part.begin(), static_cast<char>(0x80 | (rest & 0x7F)));
            bytes += part;
        }
    }
    return Element(kObjectIdentifier, bytes);
}

std::string ValueElement(const Value& v)
{
    switch (v.type) {
    case Value::Type::kInteger:
        return IntegerElement(kInteger, v.number);
    case Value::Type::kOctets:
        return Element(kOctetString, v.octets);
    case Value::Type::kObjectID:
        return ObjectIDElement(v.oid);
    case Value::Type::kCounter:
        return IntegerElement(kCounter32, v.number);
    case Value::Type::kGauge:
        return IntegerElement(kGauge32, v.number);
    }
    return Element(kNull, "");
}

}  // namespace

Oid ParseOid(const std::string& text)
{
    Oid oid;
    std::size_t at = text.size() > 0 && text[0] == '.' ? 1 : 0;
    // The loop also runs once at the end of the text, where from_chars finds no digits; that is
    // how a trailing dot is refused. Empty parts, signs and values above 32 bits fail there too.
    while (at <= text.size()) {
        std::uint32_t part = 0;
        const auto [end, error] = std::from_chars(text.data() + at, text.data() + text.size(), part);
        if (error != std::errc() || oid.size() == kMaxSubIdentifiers)
            return {};
        oid.push_back(part);
        at = static_cast<std::size_t>(end - text.data());
        if (at == text.size())
            break;
        if (text[at] != '.')
            return {};
        ++at;
    }
    return oid.size() >= 2 ? oid : Oid{};
}

std::string OidText(const Oid& oid)
{
    std::string out;
    for (std::uint32_t part : oid)
        out += (out.empty() ? "" : ".") + std::to_string(part);
    return out;
}

std::optional<std::string> Answer(const std::uint8_t* message, std::size_t length, const std::function<Table()>& table,
                                  Asked* asked)
{
    if (!message || length > kMaxMessageBytes)
        return std::nullopt;
    Reader whole(message, message + length), m(nullptr, nullptr), community(nullptr, nullptr), pdu(nullptr, nullptr),
        bindings(nullptr, nullptr);
    std::int64_t version = 0, id = 0, status = 0, index = 0;
    std::uint8_t kind = 0;
    // The order of the calls is the order of the fields in the message, and each moves its reader
    // on. Version 0 is SNMPv1 and 1 is v2c. The request's own status and index must be readable
    // but are not used.
    if (!whole.Expect(kSequence, m) || !m.Integer(version) || (version != 0 && version != 1) ||
        !m.Expect(kOctetString, community) || !m.Next(kind, pdu) || (kind != kGetRequest && kind != kGetNextRequest) ||
        !pdu.Integer(id) || !pdu.Integer(status) || !pdu.Integer(index) || !pdu.Expect(kSequence, bindings))
        return std::nullopt;
    std::vector<Oid> names;
    while (bindings.size() > 0) {
        Reader binding(nullptr, nullptr), value(nullptr, nullptr);
        Oid name;
        std::uint8_t valueTag = 0;
        if (names.size() == kMaxBindings || !bindings.Expect(kSequence, binding) || !binding.ObjectID(name) ||
            !binding.Next(valueTag, value))
            return std::nullopt;
        names.push_back(std::move(name));
    }
    // Filled before the lookup, so a request whose response turns out too big is still recorded;
    // an unreadable one leaves it untouched.
    if (asked)
        *asked = {kind == kGetRequest ? "get" : "getnext", names};

    // A single copy for the whole message, so its bindings are answered from the same moment.
    const Table objects = table();
    std::string answers;
    std::int64_t error = 0, errorIndex = 0;
    for (std::size_t i = 0; i < names.size(); ++i) {
        std::string answer;
        // Get needs the exact name, GetNext the first one strictly after it. A shorter identifier
        // sorts before those it begins, so GetNext on 1.3.6.1.2.1.1 can reach 1.3.6.1.2.1.1.1.0.
        auto found = kind == kGetRequest ? objects.find(names[i]) : objects.upper_bound(names[i]);
        if (found != objects.end()) {
            answer = ObjectIDElement(found->first) + ValueElement(found->second);
        } else {
            // SNMPv1 reports one error for the whole message, with the first failing binding
            // counted from 1. In v2c the error stays 0 and the marker stands in place of the
            // missing value.
            if (version == 0 && error == 0) {
                error = kNoSuchName;
                errorIndex = static_cast<std::int64_t>(i) + 1;
            }
            answer = ObjectIDElement(names[i]) +
                (version == 0 ? Element(kNull, "") : Element(kind == kGetRequest ? kNoSuchObject : kEndOfMibView, ""));
        }
        answers += Element(kSequence, answer);
    }
    if (error != 0) {  // SNMPv1 answers an error with the bindings as asked
        answers.clear();
        for (const Oid& name : names)
            answers += Element(kSequence, ObjectIDElement(name) + Element(kNull, ""));
    }
    // Echoed with its explicit length, as a community may contain zero bytes.
    const std::string communityText(reinterpret_cast<const char*>(community.at()), community.size());
    const std::string response = IntegerElement(kInteger, id) + IntegerElement(kInteger, error) +
        IntegerElement(kInteger, errorIndex) + Element(kSequence, answers);
    std::string out = Element(kSequence,
                              IntegerElement(kInteger, version) + Element(kOctetString, communityText) +
                                  Element(kGetResponse, response));
    if (out.size() > kMaxMessageBytes)
        return std::nullopt;  // too big for one datagram: a real agent answers tooBig; none of ours is
    return out;
}

}  // namespace snmpsim
