#include <classicentry/ClassicEntry.h>

#include <rasterjob/ARasterFilter.h>

namespace classic {

std::unique_ptr<AProcess> MakeRasterFilterJob(AJob const& job)
{
    return std::make_unique<ARasterFilter>(job);
}

}  // namespace classic
