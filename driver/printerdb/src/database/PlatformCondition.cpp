// "Platform" conditions: clauses on the system name, its version and the
// code base, such as "OSX GE 10.5" or "OSX IN 10.4-10.5 Tessik".
#include <printerdb/AAttribute.h>

#include "CurrentSystemVersion.h"

#include <trvutils/AQVException.h>

#include <cstdlib>
#include <string>

using trvutils::AQVString;

namespace {

// Serves every level of the syntax: ',' between clauses, ' ' between words, '-' within a range and
// '.' within a version.
std::vector<AQVString> SplitCondition(AQVString const& text, unsigned short delimiter)
{
    std::vector<AQVString> pieces;
    text.ParseDelimitedString(delimiter, pieces);
    return pieces;
}

bool SameIgnoringCase(AQVString const& a, AQVString const& b)
{
    return a.Compare(b, kCFCompareCaseInsensitive) == kCFCompareEqualTo;
}

// "10.4" -> 0x1040, "10.5" -> 0x1050, "10.4.11" -> 0x10411.
unsigned long VersionNumber(AQVString const& version)
{
    std::string digits;
    for (AQVString const& piece : SplitCondition(version, '.'))
        digits += piece.GetUTF8String();
    // Padding on the right lets short versions compare with longer ones: "10.4" becomes "1040" and
    // so 0x1040, below the 0x1043 of "10.4.3" and the 0x1050 of "10.5".
    while (digits.size() < 4)
        digits += '0';
    return static_cast<unsigned long>(std::strtol(digits.c_str(), nullptr, 16));
}

// Throws instead of returning a mismatch, so that a malformed clause is not taken for one that
// merely does not apply.
[[noreturn]] void Illegal(char const* what, AQVString const& clause)
{
    std::string message = std::string(what) + "\"" + clause.GetUTF8String() + "\" in AAttribute::IsPlatformSupported";
    throw trvutils::AQVBadParameterException(message.c_str());
}

// The number of words selects the form: "OSX" tests the system, "OSX Tessik" adds the code base,
// "OSX GE 10.5" compares the version, and a fourth word adds the code base to that comparison.
bool ClauseMatches(AQVString const& clause, AQVString const& systemName, unsigned long version,
                   AQVString const& codeBase)
{
    std::vector<AQVString> words = SplitCondition(clause, ' ');
    if (words.empty() || words.size() > 4)
        Illegal("Illegal Platform tag found: ", clause);
    AQVString system(words[0]);
    system.TrimWhitespace();
    // Decided before the operator is looked at, so a clause for another system returns false even
    // if its operator is unknown.
    if (!SameIgnoringCase(system, systemName))
        return false;
    if (words.size() == 1)
        return true;
    if (words.size() == 2)
        return SameIgnoringCase(words[1], codeBase);

    std::vector<unsigned long> versions;
    for (AQVString const& text : SplitCondition(words[2], '-'))
        versions.push_back(VersionNumber(text));
    // Operators other than IN compare with the first version alone.
    unsigned long first = versions.empty() ? 0 : versions[0];
    AQVString const& op = words[1];
    bool passed = false;
    if (SameIgnoringCase(op, "GT"))
        passed = version > first;
    else if (SameIgnoringCase(op, "EQ"))
        passed = version == first;
    else if (SameIgnoringCase(op, "LT"))
        passed = version < first;
    else if (SameIgnoringCase(op, "GE"))
        passed = version >= first;
    else if (SameIgnoringCase(op, "LE"))
        passed = version <= first;
    else if (SameIgnoringCase(op, "IN")) {
        if (versions.size() != 2)
            Illegal("Illegal Platform range tag found: ", clause);
        // The upper end is excluded: "IN 10.4-10.5" accepts 0x1040 and 0x1043 but not 0x1050.
        passed = first <= version && version < versions[1];
    } else {
        Illegal("Platform tag with illegal operator found: ", clause);
    }
    // The code base can only narrow a comparison that has passed.
    if (passed && words.size() == 4)
        return SameIgnoringCase(words[3], codeBase);
    return passed;
}

}  // namespace

// Clauses are alternatives, and one match is enough. For "OSX GE 10.5,OSX LT 10.4" and the version
// 0x1043 neither holds, so the result is false.
bool AAttribute::IsPlatformSupported(AQVString const& platform, AQVString const& systemName,
                                     unsigned long systemVersion, AQVString const& codeBase)
{
    for (AQVString const& clause : SplitCondition(platform, ',')) {
        if (ClauseMatches(clause, systemName, systemVersion, codeBase))
            return true;  // later clauses are not examined
    }
    return false;
}

// A missing or empty Platform attribute means no restriction, and a systemVersion of 0 stands for
// the version of the running system.
bool AAttribute::CheckPlatform(unsigned long systemVersion, AQVString const& codeBase)
{
    AQVString platform;
    if (!GetOwnXMLAttribute(AQVString("Platform"), platform) || platform.IsEmpty())
        return true;
    return IsPlatformSupported(platform, AQVString("OSX"), systemVersion ? systemVersion : CurrentSystemVersion(),
                               codeBase);
}
