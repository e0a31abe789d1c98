/*
 * Parses the pieces of a command line: a plain or quoted argument, and a version text that is
 * packed into a 32-bit number. A missing argument throws, while a version that does not parse
 * gives 0.
 */
#include <repository/CommandArguments.h>

#include <exception>

namespace classic {

void ReadArgument(std::istream& in, std::string& value)
{
    char first = 0;
    if (!(in >> first))
        throw std::exception();
    if (first == '"') {
        // An empty pair of quotes gives an empty value. A quote that ends the line throws, and
        // text without its closing quote runs to the end.
        std::getline(in, value, '"');
        if (in.fail())
            throw std::exception();
        return;
    }
    // The character read to test for a quote is part of the word.
    in.unget();
    in >> value;
}

bool IsDecimalDigit(unsigned short character)
{
    return character >= '0' && character <= '9';
}

// The major number takes two decimal digits, one per four bits: "10.2.1b3" gives 0x10216003.
std::uint32_t StringToNumVersion(AQVString const& text)
{
    if (text.GetCFString() == nullptr)
        return 0;
    unsigned long long const length = text.GetLength();
    if (length == 0 || length > 10)
        return 0;
    unsigned long long i = 0;
    auto digitAt = [&](unsigned long long at) { return at < length && IsDecimalDigit(text[at]); };
    auto value = [&](unsigned long long at) { return static_cast<std::uint32_t>(text[at] - '0'); };

    std::uint32_t major = 0, minor = 0, fix = 0;
    if (digitAt(0)) {
        major = value(0);
        i = 1;
        if (digitAt(1)) {
            major = major << 4 | value(1);
            i = 2;
            if (digitAt(2))
                return 0;
        }
    }
    // The minor and the fix-level parts: a dot, then nothing, one digit or
    // the stage.
    std::uint32_t* const parts[] = {&minor, &fix};
    bool toStage = false;
    for (std::uint32_t* part : parts) {
        if (i == length || text[i] != '.') {
            toStage = i != length;
            break;
        }
        ++i;
        if (i == length)
            break;
        if (!digitAt(i)) {
            toStage = true;
            break;
        }
        *part = value(i++);
        if (digitAt(i))
            return 0;
    }
    if (!toStage && i != length)
        toStage = true;

    std::uint32_t stage = 0x80, revision = 0;
    if (toStage) {
        switch (text[i]) {
        case 'd':
            stage = 0x20;
            break;
        case 'a':
            stage = 0x40;
            break;
        case 'b':
            stage = 0x60;
            break;
        default:
            return 0;
        }
        ++i;
        int digits = 0;
        while (digitAt(i) && digits < 3) {
            revision = revision * 10 + value(i++);
            ++digits;
        }
        // The revision has one byte, so 256 is refused.
        if (i != length || revision > 255)
            return 0;
    }
    return major << 24 | minor << 20 | fix << 16 | stage << 8 | revision;
}

}  // namespace classic
