/*
 * Answers PJL disc setting requests from values seeded by the scenario. DiscSettingsLines::Feed
 * cuts a channel's bytes into lines, carrying an unfinished one over to the next call, and hands
 * complete lines to DiscSettingsValues::Answer, which reports or stores a value. The values live
 * apart from the pending line, so a later inquiry on the same DiscSettingsValues sees what an
 * earlier line stored.
 */
#include "DiscSettingsAnswer.h"

#include <cmath>
#include <cstdlib>

#include "DMFScenario.h"

namespace {

constexpr std::size_t kMaxLine = 256;
constexpr const char* kUEL = "\x1B%-12345X";

// A missing number, or one that does not convert exactly to int, counts as unknown.
std::optional<int> Tenths(const TRVCFOwner<CFNumberRef>& number)
{
    int value = 0;
    if (!number || !CFNumberGetValue(number, kCFNumberIntType, &value))
        return std::nullopt;
    return value;
}

std::optional<int> DeviceUnits(std::optional<int> tenths)
{
    if (!tenths)
        return std::nullopt;
    // One inch is 254 tenths of a millimetre, so 127 tenths become 1200 units, and 10 become
    // 94.49, rounded to 94.
    return static_cast<int>(std::lround(*tenths * 2400.0 / 254.0));
}

std::string Pair(const std::string& variable, const char* a, std::optional<int> first, const char* b,
                 std::optional<int> second)
{
    std::string answer = "@PJL INQUIRE " + variable + "\r\n";
    // One unknown value makes the whole answer "?", even when the other is known.
    if (first && second)
        answer += std::string(a) + "=" + std::to_string(*first) + "\r\n" + b + "=" + std::to_string(*second) + "\r\n";
    else
        answer += "?\r\n";
    return answer + "\f";
}

}  // namespace

DiscSettingsValues::DiscSettingsValues(const DMFScenario& scenario)
{
    if (!scenario.hasModelInfo)
        return;
    top_ = factoryTop_ = DeviceUnits(Tenths(scenario.topOffset));
    left_ = factoryLeft_ = DeviceUnits(Tenths(scenario.leftOffset));
    inner_ = Tenths(scenario.innerDiameter);
    outer_ = Tenths(scenario.outerDiameter);
}

std::string DiscSettingsValues::Answer(const std::string& line)
{
    const std::string inquire = "@PJL INQUIRE ";
    const std::string set = "@PJL SET ";
    if (line.compare(0, inquire.size(), inquire) == 0) {
        const std::string variable = line.substr(inquire.size());
        if (variable == "DISCOFFSETS")
            return Pair(variable, "TOP", top_, "LEFT", left_);
        if (variable == "DISCFACTORYOFFSETS")
            return Pair(variable, "TOP", factoryTop_, "LEFT", factoryLeft_);
        if (variable == "DISCDIAMETERS")
            return Pair(variable, "INNER", inner_, "OUTER", outer_);
        return line.compare(inquire.size(), 4, "DISC") == 0 ? Pair(variable, "", {}, "", {}) : std::string();
    }
    if (line.compare(0, set.size(), set) == 0) {
        const std::size_t equals = line.find('=');
        if (equals == std::string::npos)
            return {};
        const std::string name = line.substr(set.size(), equals - set.size());
        const char* digits = line.c_str() + equals + 1;
        char* end = nullptr;
        const long value = std::strtol(digits, &end, 10);
        // Refuses a value without digits, with text after the number, or outside a range that fits
        // int, so the cast below loses nothing.
        if (end == digits || *end != '\0' || value < -99999 || value > 99999)
            return {};
        std::optional<int>* target = name == "DISCTOP" ? &top_
            : name == "DISCLEFT"                       ? &left_
            : name == "DISCINNER"                      ? &inner_
            : name == "DISCOUTER"                      ? &outer_
                                                       : nullptr;
        if (target)
            *target = static_cast<int>(value);
    }
    return {};
}

std::string DiscSettingsLines::Feed(DiscSettingsValues& values, const char* bytes, std::size_t length)
{
    std::string answers;
    for (std::size_t i = 0; i < length; ++i) {
        const char c = bytes[i];
        if (c != '\n') {
            // The 257th byte, a carriage return included, starts the drop, which lasts until the
            // next newline.
            if (!dropping_ && pending_.size() < kMaxLine)
                pending_ += c;
            else
                dropping_ = true;
            continue;
        }
        std::string line;
        // The swap empties pending_ and the flag is cleared before the continue, so a dropped line
        // leaves nothing behind for the next.
        line.swap(pending_);
        const bool dropped = dropping_;
        dropping_ = false;
        if (dropped)
            continue;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        // The nine-byte UEL sequence can stand before a PJL command on the same line, also several
        // times in a row.
        while (line.compare(0, 9, kUEL) == 0)
            line.erase(0, 9);
        answers += values.Answer(line);
    }
    return answers;
}
