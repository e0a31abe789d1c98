/*
 * Hands out the implementation object, raising AQVNotReadyException while none is set.
 */
#include <io/ABasicIO.h>

#include <trvutils/AQVException.h>

IBasicIOImpl& ABasicIO::GetImpl() const
{
    if (impl_ == nullptr)
        throw trvutils::AQVNotReadyException("fImpl is NULL in ABasicIO::GetImpl");
    return *impl_;
}
