#include <frontend/AOption.h>
#include <frontend/AOptionCoding.h>

#include <cups/cups.h>

#include <exception>

using trvutils::AQVString;

INamedEntity* AOptionJobDictionary::Create(AQVString const& optionText)
{
    if (optionText.IsEmpty())
        return nullptr;
    return ASharedObject<AOptionJobDictionary>::Create(optionText);
}

AOptionJobDictionary::AOptionJobDictionary(AQVString const& optionText)
    : AOptionCFDictionary(CFSTR(""), entDictionary), optionText_(optionText)
{
}

void AOptionJobDictionary::ProvideDictionary()
{
    if (value_ != nullptr || optionText_.IsEmpty())
        return;
    AOptionCFDictionary::ProvideDictionary();
    cups_option_t* options = nullptr;
    int count = cupsParseOptions(optionText_.GetUTF8String(), 0, &options);
    try {
        for (int i = 0; i < count; ++i) {
            AOptionDecoder decoder(options[i].name, options[i].value);
            try {
                Decode(decoder, nullptr);
            } catch (std::exception const& error) {
                // This option is dropped; the others still decode.
                dropped_.emplace_back(options[i].name, error.what());
            }
        }
    } catch (...) {
        cupsFreeOptions(count, options);
        throw;
    }
    cupsFreeOptions(count, options);
}
