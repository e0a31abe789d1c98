/*
 * Turns a command key into the bytes to send for it, either by running the generator registered
 * under that key or by filling a template fetched from the printer information. Init must come
 * first, since it registers the generators and supplies the printer information that templates are
 * read from. The ToParameter overloads turn values into the byte strings that replace a template's
 * numbered placeholders.
 */
#include "pdl/APDLServer.h"

#include <trvutils/UTF8Text.h>

#include <printerdb/IJobSettingsServer.h>
#include <printerinfo/IPrinterInformation.h>

#include <cstdio>
#include <cstring>

using trvutils::ABuffer;
using trvutils::AQVString;

namespace {

template <class T>
ABuffer Printed(char const* format, T value)
{
    // No format used here reaches 64 characters (the longest integer takes 20), so n is also the
    // number of bytes written.
    char text[64];
    int n = std::snprintf(text, sizeof text, format, value);
    return ABuffer(text, n > 0 ? static_cast<std::size_t>(n) : 0);
}

}  // namespace

APDLServer::APDLServer()
{
    parameters_.Create();
}

APDLServer::~APDLServer()
{
    if (jobSettings_ != nullptr)
        jobSettings_->Release();
}

void APDLServer::Init(IPrinterInformation* printerInfo, IJobSettingsServer* jobSettings)
{
    RegisterGenerators();
    printerInfo_ = printerInfo;
    // The new settings are retained before the old are released, so passing the same object again
    // cannot drop its last reference.
    if (jobSettings != nullptr)
        jobSettings->Retain();
    if (jobSettings_ != nullptr)
        jobSettings_->Release();
    jobSettings_ = jobSettings;
}

void APDLServer::SetParameters(trvutils::ADictionary const& parameters)
{
    if (parameters.Get() != nullptr)
        parameters_.Merge(parameters, true);
}

ABuffer APDLServer::GetCommand(AQVString const& key)
{
    if (!generators_.Contains(key))
        return ABuffer();
    return generators_.Create(key)();
}

ABuffer APDLServer::GetTemplate(AQVString const& key)
{
    std::string name = UTF8Text(key);
    auto cached = templateCache_.find(name);
    if (cached != templateCache_.end())
        return cached->second;
    if (printerInfo_ == nullptr)
        throw trvutils::AQVInternalException("No printer information in APDLServer::GetTemplate");
    ABuffer bytes = printerInfo_->GetPDLCommand(key);
    templateCache_.emplace(name, bytes);
    return bytes;
}

ABuffer APDLServer::GetPCLString(AQVString const& key, PDLParameters const& parameters)
{
    // With the default delimiters, the template a$%1%$b and the parameter 7 give a7b.
    return ExpandPlaceholders(GetTemplate(key), parameters);
}

ABuffer APDLServer::ToParameter(char const* text)
{
    return text != nullptr ? ABuffer(text, std::strlen(text)) : ABuffer();
}

ABuffer APDLServer::ToParameter(double value)
{
    return Printed("%.10g", value);
}
ABuffer APDLServer::ToParameter(unsigned long long value)
{
    return Printed("%llu", value);
}
ABuffer APDLServer::ToParameter(long long value)
{
    return Printed("%lld", value);
}

// Gives the raw byte, not digits: 7 becomes 0x07 here, but the character 7 as a long long.
ABuffer APDLServer::ToParameter(std::uint8_t value)
{
    return ABuffer(&value, 1);
}

ABuffer APDLServer::ToParameter(std::int8_t value)
{
    return ABuffer(&value, 1);
}

ABuffer APDLServer::ToParameter(AQVString const& value)
{
    std::string text = UTF8Text(value);
    return ABuffer(text.data(), text.size());
}

ABuffer APDLServer::ToWordParameter(long long value)
{
    // High byte first: 600, or 0x0258, becomes 02 58, and bits above the sixteenth are dropped.
    unsigned char const word[2] = {static_cast<unsigned char>((value >> 8) & 0xFF),
                                   static_cast<unsigned char>(value & 0xFF)};
    return ABuffer(word, 2);
}
