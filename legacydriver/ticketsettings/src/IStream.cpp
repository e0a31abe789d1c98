/*
 * Gives IStream's destructor its one definition, outside the class body.
 */
#include <ticketsettings/IStream.h>

namespace classic {

IStream::~IStream() = default;

}  // namespace classic
