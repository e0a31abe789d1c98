/*
 * Turns pieces of a printer's status text into numbers and moves the reading position along. The
 * text itself is the position: a step erases what it has used from the front, so the next one
 * starts at the first unread character. A step that does not find what it needs raises
 * AQVBadParameterException before erasing anything; a tolerant strip returns quietly instead.
 */
#include <devicestate/ADeviceStateParser.h>
#include <devicestate/DeviceStateSubParsers.h>

#include <trvutils/AQVException.h>

#include <cstdlib>
#include <string>

using trvutils::ADictionary;
using trvutils::AQVBadParameterException;
using trvutils::AQVString;

namespace devicestate {

unsigned long long ConvertToNumber(AQVString const& text, unsigned long long position, unsigned long long count,
                                   int base)
{
    AQVString digits = text.GetSubString(position, count);
    char const* bytes = nullptr;
    try {
        bytes = digits.GetCString(AQVString::GetDefaultEncoding());
    } catch (trvutils::AQVException const&) {
        // A character beyond U+FFFF is two units: the field cut it in two.
    }
    if (bytes == nullptr)
        throw AQVBadParameterException(
            "The device state holds a character beyond U+FFFF, which its fields do not take");
    // Base 0 lets strtoull choose by prefix; other bases outside its range give 0 here without
    // calling it.
    if (base != 0 && (base < 2 || base > 36))
        return 0;
    // The conversion stops at the first character that is no digit of the base: "1G" in base 16
    // gives 1, and an empty field gives 0.
    return std::strtoull(bytes, nullptr, base);
}

long long FindIgnoringCase(AQVString const& text, unsigned short unit)
{
    return text.Find(AQVString(unit), 0ull, false, false);
}

long long FindIgnoringCase(AQVString const& text, AQVString const& find)
{
    return text.Find(find, 0ull, false, false);
}

}  // namespace devicestate

// Each character counts as four bits, bit 0 being the top bit of the first one. With offset 8 and
// count 5 on "41A8", first is 2, two characters are read, 0xA8 is shifted right by 3 and the
// result is 21.
unsigned long long ADeviceStateSubParser::GetNumFromString(AQVString const& status, unsigned long long bitOffset,
                                                           unsigned long long bitCount, int base)
{
    unsigned long long first = bitOffset / 4;
    unsigned long long span = bitOffset % 4 + bitCount;
    unsigned long long characters = span / 4 + (span % 4 != 0 ? 1 : 0);
    unsigned long long rest = span % 4;
    // Testing the length against first beforehand keeps the unsigned subtraction from wrapping.
    if (status.GetLength() < first || status.GetLength() - first < characters)
        throw AQVBadParameterException("ADeviceStateSubParser::GetNumFromString(), not enough chars");
    unsigned long long value = devicestate::ConvertToNumber(status, first, characters, base);
    if (rest != 0)
        value >>= 4 - rest;
    // Shifting a 64-bit one by 64 or more is undefined, so wide fields skip the mask.
    if (bitCount >= 64)
        return value;
    return value & ((1ull << bitCount) - 1);
}

// Takes ownership of the raw pointers. The first null ends the list, so fewer than fourteen
// parsers can be given.
ParserList MakeParserList(ADeviceStateParser* p1, ADeviceStateParser* p2, ADeviceStateParser* p3,
                          ADeviceStateParser* p4, ADeviceStateParser* p5, ADeviceStateParser* p6,
                          ADeviceStateParser* p7, ADeviceStateParser* p8, ADeviceStateParser* p9,
                          ADeviceStateParser* p10, ADeviceStateParser* p11, ADeviceStateParser* p12,
                          ADeviceStateParser* p13, ADeviceStateParser* p14)
{
    ADeviceStateParser* const given[] = {p1, p2, p3, p4, p5, p6, p7, p8, p9, p10, p11, p12, p13, p14};
    ParserList list;
    bool ended = false;
    for (ADeviceStateParser* parser : given) {
        if (parser == nullptr)
            ended = true;
        if (ended) {
            delete parser;  // nothing after the first null belongs to the list
            continue;
        }
        list.emplace_back(parser);
    }
    return list;
}

void AStripThruCharParser::Parse(AQVString& status, ADictionary&)
{
    long long found = devicestate::FindIgnoringCase(status, character_);
    if (found < 0)
        throw AQVBadParameterException("AStripThruCharParser::Parse(), char not found");
    // The character found goes too: stripping through ';' turns "ab;cd" into "cd".
    status.Erase(0, static_cast<unsigned long long>(found) + 1);
}

void AStripThruStringParser::Parse(AQVString& status, ADictionary&)
{
    long long found = devicestate::FindIgnoringCase(status, text_);
    if (found < 0) {
        char const* text = text_.GetCString(AQVString::GetDefaultEncoding());
        std::string message =
            std::string("AStripThruStringParser::Parse(), string \"") + (text ? text : "") + "\" is not found";
        throw AQVBadParameterException(message.c_str());
    }
    status.Erase(0, static_cast<unsigned long long>(found) + text_.GetLength());
}

void AStripNumCharsParser::Parse(AQVString& status, ADictionary&)
{
    if (status.GetLength() < count_) {
        if (tolerant_)
            return;
        throw AQVBadParameterException("AStripNumCharsParser::Parse(), not enough chars");
    }
    status.Erase(0, count_);
}

void AReadToCharAndConvertToNumParser::Parse(AQVString& status, ADictionary& result)
{
    long long found = devicestate::FindIgnoringCase(status, character_);
    if (found < 0)
        throw AQVBadParameterException("AReadToCharAndConvertToNumParser::Parse(), char not found");
    // The digits stand in front of the character, so they are converted before the erase; nothing
    // in front gives 0.
    unsigned long long number = devicestate::ConvertToNumber(status, 0, static_cast<unsigned long long>(found), base_);
    devicestate::StoreValue(result, key_, devicestate::NumberAs<std::int32_t>(number));
    status.Erase(0, static_cast<unsigned long long>(found) + 1);
}
