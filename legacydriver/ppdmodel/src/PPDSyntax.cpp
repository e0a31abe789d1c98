#include "PPDSyntax.h"

namespace PPD {

PPDSyntax const& PPDSyntax::Get()
{
    static PPDSyntax const syntax;
    return syntax;
}

namespace {
// Made before the program's entry, so that no writer pays for it later.
[[maybe_unused]] PPDSyntax const& kMadeAtStart = PPDSyntax::Get();
}  // namespace

}  // namespace PPD
