/*
 * Holds the process-wide smart-group editor opener in a function-local static, built empty on
 * first use, so it can be set or read during static initialization.
 */
#include "KLDSmartGroupEditorHook.h"

#include <utility>

namespace kld::utility {

namespace {

KLDSmartGroupEditorOpener& Opener()
{
    static KLDSmartGroupEditorOpener opener;
    return opener;
}

}  // namespace

void KLDSetSmartGroupEditorOpener(KLDSmartGroupEditorOpener opener)
{
    Opener() = std::move(opener);
}

const KLDSmartGroupEditorOpener& KLDSmartGroupEditorOpenerFunction()
{
    return Opener();
}

}  // namespace kld::utility
