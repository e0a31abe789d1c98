/*
 * Presents a job's option text as a dictionary, parsed only when the dictionary is first
 * requested. Each option is decoded separately, and failures are recorded in dropped_ with name
 * and reason.
 */
#include <frontend/AOption.h>
#include <frontend/AOptionCoding.h>

#include <queueppd/JobOptionList.h>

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
    // The dictionary must exist before decoding starts: AddChild() calls ProvideDictionary()
    // again, and only a non-null value_ stops that call from parsing the text anew.
    AOptionCFDictionary::ProvideDictionary();
    JobOptionList const options(optionText_.GetUTF8String());
    for (JobOption const& option : options.GetOptions()) {
        AOptionDecoder decoder(option.name.c_str(), option.value.c_str());
        try {
            Decode(decoder, nullptr);
        } catch (std::exception const& error) {
            // This option is dropped; the others still decode.
            dropped_.emplace_back(option.name, error.what());
        }
    }
}
