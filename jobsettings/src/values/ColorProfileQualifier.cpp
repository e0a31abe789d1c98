/*
 * Answers two questions about a profile ID, its qualifier text and its hash, by asking a specifier
 * object created for that ID. Each call makes a new factory request and a new specifier, and
 * nothing is kept between calls.
 */
#include "values/ColorProfileQualifier.h"

#include <trvutils/ASharedObject.h>
#include <trvutils/ICupsIccProfileSpecifier.h>

#include <new>

namespace com_trv_cups_disc_printer_util_1_0_0 {

namespace {

ASharedObjectPtr<ICupsIccProfileSpecifier> Specifier(long long profileID)
{
    ASharedObjectPtr<ICupsIccProfileSpecifierFactory> const factory(ICupsIccProfileSpecifierFactory::CreateFactoryV2(),
                                                                    false);
    // A null factory or specifier becomes an exception, so the functions below can use the result
    // without a check.
    if (!factory) {
        throw std::bad_alloc();
    }
    ASharedObjectPtr<ICupsIccProfileSpecifier> specifier(factory->CreateSpecifier(profileID), false);
    if (!specifier) {
        throw std::bad_alloc();
    }
    return specifier;
}

}  // namespace

AQVString ProfileQualifier(long long profileID)
{
    return Specifier(profileID)->GetQualifier();
}

std::uint32_t ProfileQualifierHash(long long profileID)
{
    return Specifier(profileID)->GetProfileHash();
}

}  // namespace com_trv_cups_disc_printer_util_1_0_0
