/*
 * Gives IStatusInterpreter's destructor its one definition, outside the class body.
 */
#include <ticketsettings/IStatusInterpreter.h>

namespace classic {

IStatusInterpreter::~IStatusInterpreter() = default;

}  // namespace classic
