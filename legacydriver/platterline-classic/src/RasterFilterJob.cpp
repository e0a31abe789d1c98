/*
 * Supplies the factory that main passes to RunEntry; the filter it returns is not yet started.
 */
#include <classicentry/ClassicEntry.h>

#include <classicentry/AClassicRasterFilter.h>

namespace classic {

std::unique_ptr<AProcess> MakeRasterFilterJob(AJob const& job)
{
    return std::make_unique<AClassicRasterFilter>(job);
}

}  // namespace classic
