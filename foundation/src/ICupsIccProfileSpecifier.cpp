/*
 * Maps numeric profile IDs to short text qualifiers and back, and computes a hash of the
 * qualifier. A factory carries one of two alphabets and passes it to each specifier it creates.
 * The specifier stores just the ID and the alphabet, so its qualifier is encoded afresh on every
 * request and the hash is taken from that text. Encode and Decode must therefore stay exact
 * inverses over the valid IDs.
 */
#include <trvutils/ICupsIccProfileSpecifier.h>

#include <trvutils/AQVException.h>
#include <trvutils/ASharedObject.h>

#include <cstring>
#include <string>
#include <string_view>

namespace com_trv_cups_disc_printer_util_1_0_0 {

namespace {

// A character's position is its digit value, so reordering changes the qualifiers of existing IDs.
// The markers y and z must stay out of both alphabets.
constexpr std::string_view kAlphabetV1 = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwx";
constexpr std::string_view kAlphabetV2 = "0123456789abcdefghijklmnopqrstuvwx";

// Texts of length n (1 to 38) encode n * L consecutive IDs: n - 1 markers
// ("z", at most one "y" whose place carries part of the ID) then one digit.
constexpr long long kMaxLength = 38;
constexpr char kMarker = 'z';
constexpr char kPlaceMarker = 'y';

// Sums L * n over all lengths: with 60 characters, 60 * 741 - 1 = 44459; with 34, 25193.
long long LargestID(std::string_view alphabet)
{
    auto const L = static_cast<long long>(alphabet.size());
    return L * kMaxLength * (kMaxLength + 1) / 2 - 1;
}

std::string Encode(long long id, std::string_view alphabet)
{
    if (id < 0 || id > LargestID(alphabet))
        throw AQVBadParameterException();
    auto const L = static_cast<long long>(alphabet.size());
    long long length = 1;
    long long block = L;
    // Skips the IDs of shorter texts. With L = 60, ID 130 passes the 60 one-character IDs, leaving
    // 70 in the block of length 2.
    while (id >= block && length < kMaxLength) {
        id -= block;
        ++length;
        block += L;
    }
    long long const place = id / L;
    std::string text(static_cast<std::size_t>(length - 1), kMarker);
    // Place 0 means no "y". Otherwise place is below length, so the index stays among the markers:
    // 70 gives place 1 and digit 10, hence "yA".
    if (place > 0)
        text[static_cast<std::size_t>(place - 1)] = kPlaceMarker;
    text += alphabet[static_cast<std::size_t>(id % L)];
    return text;
}

long long Decode(AQVString const& qualifier, std::string_view alphabet)
{
    std::string const text = qualifier.GetCString(AQVString::GetDefaultEncoding());
    if (text.empty())
        throw AQVBadParameterException();
    auto const L = static_cast<long long>(alphabet.size());
    auto const n = static_cast<long long>(text.size());
    std::size_t const digitIndex = alphabet.find(text.back());
    long long const digit = digitIndex == std::string_view::npos ? L : static_cast<long long>(digitIndex);
    // The last character is the digit, so it is left out of the search for the marker.
    std::size_t const lastPlace = std::string_view(text).substr(0, text.size() - 1).rfind(kPlaceMarker);
    long long const place = lastPlace == std::string_view::npos ? 0 : static_cast<long long>(lastPlace) + 1;
    // Undoes Encode: "yA" with L = 60 gives 10 + 60 for the shorter texts + 60 for place 1 = 130.
    return digit + L * n * (n - 1) / 2 + L * place;
}

// The printing system's name hash of "..<qualifier>": 138 for the two dots,
// then each unit weighted by its place counted from 3.
unsigned int Hash(AQVString const& qualifier)
{
    unsigned long long const length = qualifier.GetLength();
    if (length == 0)
        throw AQVInternalException();
    unsigned int hash = 138;
    // The qualifier "0" gives 138 + 48 * 3 = 282.
    for (unsigned long long i = 0; i < length && i < 128; ++i)
        hash += static_cast<unsigned int>(qualifier[i]) * static_cast<unsigned int>(i + 3);
    return hash;
}

class ACupsIccProfileSpecifier : public ICupsIccProfileSpecifier {
public:
    // The ID is not checked here; one out of range makes GetQualifier and GetProfileHash throw.
    // The view stays valid because the factories are given constants that last for the whole
    // program.
    ACupsIccProfileSpecifier(long long id, std::string_view alphabet) : id_(id), alphabet_(alphabet) {}

    AQVString GetQualifier() const override { return AQVString(Encode(id_, alphabet_).c_str()); }
    long long GetProfileID() const override { return id_; }
    unsigned int GetProfileHash() const override { return Hash(GetQualifier()); }

private:
    long long id_;
    std::string_view alphabet_;
};

class ACupsIccProfileSpecifierFactory : public ICupsIccProfileSpecifierFactory {
public:
    explicit ACupsIccProfileSpecifierFactory(std::string_view alphabet) : alphabet_(alphabet) {}

    ICupsIccProfileSpecifier* CreateSpecifier(long long profileID) override
    {
        return ASharedObject<ACupsIccProfileSpecifier>::Create(profileID, alphabet_);
    }

    // Only the decoded ID is kept, not the text passed in.
    ICupsIccProfileSpecifier* CreateSpecifier(AQVString const& qualifier) override
    {
        return CreateSpecifier(Decode(qualifier, alphabet_));
    }

private:
    std::string_view alphabet_;
};

}  // namespace

ICupsIccProfileSpecifier::~ICupsIccProfileSpecifier() = default;
ICupsIccProfileSpecifierFactory::~ICupsIccProfileSpecifierFactory() = default;

ICupsIccProfileSpecifierFactory* ICupsIccProfileSpecifierFactory::CreateFactoryV1()
{
    return ASharedObject<ACupsIccProfileSpecifierFactory>::Create(kAlphabetV1);
}

ICupsIccProfileSpecifierFactory* ICupsIccProfileSpecifierFactory::CreateFactoryV2()
{
    return ASharedObject<ACupsIccProfileSpecifierFactory>::Create(kAlphabetV2);
}

}  // namespace com_trv_cups_disc_printer_util_1_0_0
