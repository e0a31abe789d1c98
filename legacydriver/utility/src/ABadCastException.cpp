/*
 * Builds and throws the exception for a held value asked for as another type, with a message
 * naming both types.
 */
#include <legacyutility/ATypeNameHolder.h>

#include <string>

namespace classic {

namespace {

std::string CastText(ATypeInfo held, ATypeInfo wanted)
{
    return std::string("Bad cast from ") + (held.name != nullptr ? held.name : "?") + " to " +
        (wanted.name != nullptr ? wanted.name : "?");
}

}  // namespace

ABadCastException::ABadCastException(ATypeInfo held, ATypeInfo wanted) noexcept
    : AQVException(trvutils::kTamselBadParameterError, nullptr, 0, nullptr), held_(held), wanted_(wanted)
{
    // The constructor is noexcept but building the string may throw, so a fixed text takes over
    // then.
    try {
        SetMessage(CastText(held, wanted).c_str());
    } catch (...) {
        SetMessage("Bad cast");
    }
}

ABadCastException::~ABadCastException() = default;

void ThrowBadCastException(ATypeInfo held, ATypeInfo wanted)
{
    throw ABadCastException(held, wanted);
}

}  // namespace classic
