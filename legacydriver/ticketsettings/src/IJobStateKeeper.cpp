/*
 * Gives IJobStateKeeper's destructor its one definition, outside the class body.
 */
#include <ticketsettings/IJobStateKeeper.h>

namespace classic {

IJobStateKeeper::~IJobStateKeeper() = default;

}  // namespace classic
